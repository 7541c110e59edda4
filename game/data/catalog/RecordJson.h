#pragma once
// Reading and writing the catalog records as JSON.
//
// Every reader follows the same contract: keys a record does not know are ignored, a missing key
// leaves the field at its initial value, and a document that does not parse, has the wrong
// top-level shape, nests too deeply or holds a value of the wrong type (a number outside the
// 32-bit range counts as one) is a failure: the reader answers nothing, logs exactly one line
// naming `source` and what was wrong, and the caller keeps whatever it held. No exception leaves
// these functions.
#include <optional>
#include <string>
#include <string_view>

#include "game/data/catalog/RecordFields.h"
#include "game/data/catalog/Records.h"

namespace stylora {

// Nesting deeper than this is refused before parsing: the parser recurses, and no catalog file
// comes close (a topic file nests six levels).
inline constexpr int kMaxJsonDepth = 64;

// The strict field-by-field reader. The top level must be an object.
template <StrictRecord T>
std::optional<T> parseRecord(std::string_view text, std::string_view source);

// For settings whose value is a JSON array of records: the array becomes the single member
// `member` of the root record ("topics_data" -> TopicData.topics). A value that is already an
// object is read as the root record itself.
template <StrictRecord T>
std::optional<T> parseWrappedRecord(std::string_view text, std::string_view member, std::string_view source);

// The outfit file: the general reader, whose outfit maps have type ids written as decimal keys.
std::optional<ListOutfitData> parseListOutfitData(std::string_view text, std::string_view source);

// Compact JSON with the field names as keys, in field order; reads back to an equal record.
template <StrictRecord T>
std::string toJson(const T& record);
std::string toJson(const ListOutfitData& record);

// Deepest bracket nesting of a JSON text, brackets inside strings not counted. Stops counting
// once `limit` is passed.
int jsonNestingDepth(std::string_view text, int limit = kMaxJsonDepth);

}  // namespace stylora
