/*
 * Decides whether an update pop-up is shown and whether it can be closed. checkForUpdate reads the
 * two versions from the setting's JSON and compares the app's version with them; compareVersions
 * relies on parseVersion to turn the texts into number lists. Input that cannot be read leads to
 * the hidden result or, for the minimum alone, to the optional one.
 */
#include "game/boot/VersionControl.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace stylora {

std::optional<std::vector<long>> parseVersion(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::vector<long> parts;
  long value = 0;
  int digits = 0;
  // Runs one step past the last character so the last part is stored too: "1.10" stores 1 at the
  // dot and 10 at the end.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      if (digits == 0) return std::nullopt;  // "1..2", ".1", "1."
      parts.push_back(value);
      value = 0;
      digits = 0;
      continue;
    }
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    // Leading zeros count as digits too.
    if (++digits > 9) return std::nullopt;  // keeps the value inside long on every platform
    value = value * 10 + (c - '0');
  }
  return parts;
}

std::optional<int> compareVersions(std::string_view a, std::string_view b) {
  auto pa = parseVersion(a), pb = parseVersion(b);
  if (!pa || !pb) return std::nullopt;
  size_t n = std::max(pa->size(), pb->size());
  for (size_t i = 0; i < n; ++i) {
    long x = i < pa->size() ? (*pa)[i] : 0;
    long y = i < pb->size() ? (*pb)[i] : 0;
    // The first differing part decides: "1.10" against "1.9" gives 1, as 10 is more than 9.
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

UpdateCheck checkForUpdate(std::string_view appVersion, std::string_view settingJson) {
  UpdateCheck hidden;
  if (settingJson.empty()) return hidden;
  VersionControl vc;
  try {
    auto j = nlohmann::json::parse(settingJson);
    if (!j.is_object()) {
      eng::logWarning("Update check: version_control is not a record; no update pop-up");
      return hidden;
    }
    // A field that is absent or not a string leaves the record's own default.
    if (auto it = j.find("lastestVersion"); it != j.end() && it->is_string()) vc.lastestVersion = it->get<std::string>();
    if (auto it = j.find("minVersion"); it != j.end() && it->is_string()) vc.minVersion = it->get<std::string>();
  } catch (const nlohmann::json::exception&) {
    eng::logWarning("Update check: version_control does not parse; no update pop-up");
    return hidden;
  }
  if (vc.lastestVersion.empty()) return hidden;
  auto newer = compareVersions(appVersion, vc.lastestVersion);
  if (!newer) {
    eng::logWarning("Update check: malformed version (app \"", appVersion, "\", latest \"", vc.lastestVersion,
                    "\"); no update pop-up");
    return hidden;
  }
  // An app equal to or ahead of the latest version has nothing to be told.
  if (*newer >= 0) return hidden;
  // An empty or malformed minimum never forces: the optional text still lets the player go on.
  bool forced = false;
  if (!vc.minVersion.empty()) {
    auto belowMin = compareVersions(appVersion, vc.minVersion);
    if (!belowMin) eng::logWarning("Update check: malformed minVersion \"", vc.minVersion, "\"; treated as optional");
    // With minimum 1.3 and latest 1.4, app 1.2 is forced, while app 1.3 compares as 0 and stays
    // optional.
    forced = belowMin && *belowMin < 0;
  }
  UpdateCheck out;
  out.verdict = forced ? UpdateVerdict::Forced : UpdateVerdict::Optional;
  out.infoKey = forced ? "new_update_description_force" : "new_update_description_no_force";
  out.showClose = !forced;
  return out;
}

}  // namespace stylora
