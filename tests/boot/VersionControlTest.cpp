/*
 * Checks how version strings are ordered and how that order, applied to a JSON setting, decides
 * whether an update prompt is hidden, optional or forced. Each test walks a table of cases and
 * prints the failing inputs. compareVersions gives no value for malformed text, and checkForUpdate
 * must turn such input into a milder verdict, never a forced one.
 */
#include "game/boot/VersionControl.h"

#include <gtest/gtest.h>

namespace stylora {
namespace {

TEST(VersionOrder, ComparesNumericallyPartByPart) {
  struct Case { const char* a; const char* b; int want; };
  const Case cases[] = {
      {"1.10", "1.9", 1},     // text order would say the opposite
      {"1.9", "1.10", -1},
      {"1.2", "1.2.0", 0},    // a missing part is 0
      {"1.2.0", "1.3.0", -1},
      {"2", "1.99.99", 1},
      {" 1.2.5 ", "1.2.5", 0},
  };
  for (const auto& c : cases) {
    auto got = compareVersions(c.a, c.b);
    // Stops the test before *got is read, as an empty optional has no value to compare.
    ASSERT_TRUE(got.has_value()) << c.a << " vs " << c.b;
    EXPECT_EQ(*got, c.want) << c.a << " vs " << c.b;
  }
}

TEST(VersionOrder, MalformedVersionsHaveNoOrder) {
  // The last entry is all digits and would fit a signed 32-bit integer, yet it is refused, so a
  // part is limited in length as well.
  for (const char* bad : {"", "1..2", "1.", ".1", "1.2a", "v1.2", "1.-2", "1234567890.1"})
    EXPECT_FALSE(compareVersions(bad, "1.0").has_value()) << '"' << bad << '"';
}

TEST(UpdateCheck, ChoosesTextAndCloseButtonFromBothVersions) {
  // key is empty for a hidden prompt, and close is true only for an optional one. App 1.9 is
  // forced by a minimum of 1.10 because 9 is below 10 as a number. An empty latest version hides
  // the prompt even when the minimum is above the app's version.
  struct Case { const char* app; const char* setting; UpdateVerdict verdict; const char* key; bool close; };
  const Case cases[] = {
      {"1.2.0", R"({"lastestVersion":"1.3.0","minVersion":"1.1.0"})", UpdateVerdict::Optional,
       "new_update_description_no_force", true},
      {"1.2.0", R"({"lastestVersion":"1.3.0","minVersion":"1.2.5"})", UpdateVerdict::Forced,
       "new_update_description_force", false},
      {"1.9", R"({"lastestVersion":"1.10","minVersion":"1.10"})", UpdateVerdict::Forced,
       "new_update_description_force", false},
      {"1.10", R"({"lastestVersion":"1.9","minVersion":"1.9"})", UpdateVerdict::Hidden, "", false},
      {"1.3.0", R"({"lastestVersion":"1.3","minVersion":"1.0"})", UpdateVerdict::Hidden, "", false},
      {"1.2.0", R"({"lastestVersion":"","minVersion":"9.0"})", UpdateVerdict::Hidden, "", false},
      {"1.2.0", "", UpdateVerdict::Hidden, "", false},
      {"1.2.0", "not json", UpdateVerdict::Hidden, "", false},
      {"1.2.0", R"({"lastestVersion":"1.x","minVersion":"1.0"})", UpdateVerdict::Hidden, "", false},
      // A broken minimum never locks the player out.
      {"1.2.0", R"({"lastestVersion":"1.3","minVersion":"oops"})", UpdateVerdict::Optional,
       "new_update_description_no_force", true},
  };
  for (const auto& c : cases) {
    auto got = checkForUpdate(c.app, c.setting);
    EXPECT_EQ(got.verdict, c.verdict) << c.app << " " << c.setting;
    EXPECT_EQ(got.infoKey, c.key) << c.app << " " << c.setting;
    EXPECT_EQ(got.showClose, c.close) << c.app << " " << c.setting;
  }
}

}  // namespace
}  // namespace stylora
