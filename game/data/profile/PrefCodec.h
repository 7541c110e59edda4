#pragma once
// How profile values sit in the preference store: booleans as the integers 1 and 0, lists of
// whole numbers as standard Base64 of a marker byte 1 followed by each element as 4 bytes, least
// significant first, and records as JSON text. Stored profiles depend on these bytes exactly.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/PrefStore.h"
#include "game/data/catalog/RecordJson.h"

namespace stylora {

std::string base64Encode(std::string_view bytes);
// Standard alphabet with '=' padding; answers nothing for any other text.
std::optional<std::string> base64Decode(std::string_view text);

std::string encodeIntList(const std::vector<int>& values);
// Nothing for bad Base64, a wrong marker byte or a length that is not 1 + 4k.
std::optional<std::vector<int>> decodeIntList(std::string_view text);

// A missing key reads as false.
bool getBool(std::string_view key);
// A missing key reads as `defaultValue`; any stored integer other than 1 reads as false.
bool getBool(std::string_view key, bool defaultValue);
void setBool(std::string_view key, bool value);

// A missing key reads as an empty list; a corrupt one too, with a log line naming the key.
std::vector<int> getIntList(std::string_view key);
void setIntList(std::string_view key, const std::vector<int>& values);

template <StrictRecord T>
std::optional<T> getRecord(std::string_view key) {
  auto text = eng::prefs().getString(key);
  if (text.empty()) return std::nullopt;
  return parseRecord<T>(text, key);
}
template <StrictRecord T>
void setRecord(std::string_view key, const T& record) {
  eng::prefs().setString(key, toJson(record));
}

}  // namespace stylora
