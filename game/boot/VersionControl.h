#pragma once
// The update check (the record of setting "version_control" is VersionControl in Records.h) and
// the version order.
// Versions compare numerically part by part, so "1.10" is newer than "1.9"; a missing part counts
// as 0 ("1.2" equals "1.2.0"). A text that is not dot-separated whole numbers is malformed: the
// check then shows nothing rather than nagging the player on a typo in the settings.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/catalog/Records.h"

namespace stylora {

// Parses "1.10.2" into {1, 10, 2}; nothing for an empty or malformed text.
std::optional<std::vector<long>> parseVersion(std::string_view text);
// -1, 0 or 1 as a orders before, equal to or after b; nothing when either is malformed.
std::optional<int> compareVersions(std::string_view a, std::string_view b);

// What the update pop-up shows for the app's version against the setting's record.
enum class UpdateVerdict { Hidden, Optional, Forced };
struct UpdateCheck {
  UpdateVerdict verdict = UpdateVerdict::Hidden;
  // The string-table key of the info text when shown.
  std::string infoKey;
  bool showClose = false;
};
// `settingJson` is the raw setting text; an empty text, a record that does not parse, an empty
// `lastestVersion` or a malformed version hides the pop-up (the last two with one log line).
UpdateCheck checkForUpdate(std::string_view appVersion, std::string_view settingJson);

}  // namespace stylora
