/*
 * Checks when a locale selection takes effect and which text a lookup then returns. selectLocale()
 * merely accepts or refuses a request; the change is applied when runMainThreadTasks() drains the
 * queue, and not before there are tables. That is why the tests drain the queue between a
 * selection and the checks on it. The localization object is shared, so the fixture resets it
 * around each test. Small hand-made tables serve the rules, and the shipped tables are loaded once
 * to check their content.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/locale/Localization.h"

using namespace eng;

namespace {

class LocalizationTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Drained before the reset, so that a task left over from earlier cannot run against the fresh
    // state.
    runMainThreadTasks();
    loc().reset();
  }
  void TearDown() override {
    runMainThreadTasks();
    loc().reset();
  }
  Localization& loc() { return localization(); }
  // The gaps matter to the fallback test: "bye" is missing in CN and empty in FR, and "only_cn"
  // exists in neither EN nor FR.
  void setSmallTables() {
    loc().setTables({"CN", "EN", "FR"}, {{{"hello", "你好"}, {"only_cn", "仅"}},
                                         {{"hello", "Hello"}, {"bye", "Bye"}},
                                         {{"hello", "Bonjour"}, {"bye", ""}}});
  }
};

}  // namespace

TEST_F(LocalizationTest, SelectionBeforeTheTablesAreReadyWaitsForThem) {
  int refreshed = 0;
  int id = loc().languageChanged.add([&] { ++refreshed; });
  bool done = false;
  EXPECT_TRUE(loc().selectLocale(2, [&] { done = true; }));
  EXPECT_TRUE(loc().selectionInProgress());
  // Draining the queue without tables must not complete the request: the callback stays uncalled
  // and the index stays at -1, which means nothing is selected.
  runMainThreadTasks();
  EXPECT_FALSE(done) << "no tables yet";
  EXPECT_EQ(loc().selectedIndex(), -1);
  setSmallTables();
  runMainThreadTasks();
  EXPECT_TRUE(done);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(loc().selectedCode(), "FR");
  EXPECT_EQ(loc().text("hello"), "Bonjour");
  // The listener captures a local by reference, so it must be gone before the test returns and
  // TearDown drains the queue again.
  loc().languageChanged.remove(id);
}

TEST_F(LocalizationTest, SecondSelectionWhileOneIsInProgressIsIgnored) {
  setSmallTables();
  EXPECT_TRUE(loc().selectLocale(0));
  // The second request is dropped, not queued: after the drain the index is 0, not 2.
  EXPECT_FALSE(loc().selectLocale(2)) << "a double tap on the language panel";
  runMainThreadTasks();
  EXPECT_EQ(loc().selectedIndex(), 0);
  EXPECT_FALSE(loc().selectionInProgress());
  EXPECT_TRUE(loc().selectLocale(2)) << "accepted again once the first is applied";
  runMainThreadTasks();
  EXPECT_EQ(loc().selectedIndex(), 2);
}

TEST_F(LocalizationTest, OutOfRangeIndexSelectsNothing) {
  setSmallTables();
  // With three locales the valid indices are 0 to 2. A refused index must not leave a selection in
  // progress either, since that would block the valid ones after it.
  EXPECT_FALSE(loc().selectLocale(3));
  EXPECT_FALSE(loc().selectLocale(-1));
  EXPECT_FALSE(loc().selectionInProgress());
}

TEST_F(LocalizationTest, MissingOrEmptyEntriesFallBackToEnglishThenTheName) {
  setSmallTables();
  loc().selectLocale(2);
  runMainThreadTasks();
  // With FR selected, "bye" is empty there and comes from EN. "only_cn" is in neither, and CN is
  // not consulted, so the entry's name is returned.
  struct Case { const char* entry; const char* text; } cases[] = {
      {"hello", "Bonjour"}, {"bye", "Bye"}, {"only_cn", "only_cn"}, {"nothing", "nothing"}};
  for (auto& c : cases) EXPECT_EQ(loc().text(c.entry), c.text) << c.entry;
}

TEST_F(LocalizationTest, BuiltInTablesHaveEveryEntryInAllSixLocales) {
  setResourceRoot(STYLORA_BINARY_DIR "/resources");
  loc().initialize();
  // The tables load on a worker thread; poll the main-thread queue until they arrive (bounded).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!loc().ready() && std::chrono::steady_clock::now() < deadline) {
    runMainThreadTasks();
    std::this_thread::yield();
  }
  ASSERT_TRUE(loc().ready());
  // The order counts as well as the content, because the loop below selects by index and takes
  // index 1 as English.
  ASSERT_EQ(loc().locales(), (std::vector<std::string>{"CN", "EN", "FR", "PT", "ES", "VN"}));
  const char* entries[] = {"new_update_description_force", "new_update_description_no_force",
                           "popup_confirm_description_coin", "popup_confirm_description_cash", "not_enough_coin",
                           "free_coin", "locked", "available", "screenshot_description_success", "WIN_XXX_MATCHES",
                           "WIN_XXX_MATCHES_IN_A_ROW", "COMPLETE_XXX_MATCHES", "BUY_XXX_ITEM_SOFT",
                           "BUY_XXX_ITEM_AD", "EARN_XXX_SOFTS", "OPEN_XXX_CHESTS", "COLLECT_XXX_POINTS",
                           "USE_LIPSTICK_IN_XXX_MATCH", "SHARE_XXX_TIME", "TAKE_XXX_PHOTO"};
  std::vector<std::string> english;
  for (int locale = 0; locale < 6; ++locale) {
    loc().selectLocale(locale);
    // Has to run before the next pass, as a selection still in progress would make selectLocale()
    // refuse the next locale.
    runMainThreadTasks();
    for (auto* e : entries) {
      std::string t = loc().text(e);
      EXPECT_NE(t, e) << loc().selectedCode() << " lacks " << e;
      // The second search catches popup_confirm_description_coin and
      // popup_confirm_description_cash, whose texts need the slot although their names lack XXX.
      // It does not match screenshot_description_success.
      if (std::string(e).find("XXX") != std::string::npos || std::string(e).find("description_c") != std::string::npos) {
        EXPECT_NE(t.find("XXX"), std::string::npos) << loc().selectedCode() << " " << e << " needs the XXX slot";
      }
      if (locale == 1) english.push_back(t);
    }
  }
}
