/*
 * Exercises the player's profile: how its values are read from the preference store, changed and
 * written back, and what the screens and analytics are told about it. Tests using the Profile
 * fixture start from an empty in-memory store, put stored values in it, host a GameManager and
 * then drive it through Start(), GetValue() or a single change. A Recorder registered as observer
 * turns each notification into a string, so a test can check either that an event occurred or the
 * exact sequence. The static helpers for rounding, shuffling and delayed actions are tested
 * without a hosted profile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <regex>

#include "engine/app/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/scene/SceneManager.h"
#include "game/data/profile/GameManager.h"
#include "game/data/profile/PrefCodec.h"
#include "tests/Hosted.h"

using namespace stylora;

namespace {

// Appends one string per notification, in arrival order. Comparing the whole list also proves that
// nothing else was sent, while saw() checks only that an event occurred somewhere.
struct Recorder : ProfileObserver {
  std::vector<std::string> events;
  void onSoftCurrencyChanged(int v) override { events.push_back("soft " + std::to_string(v)); }
  void onHardCurrencyChanged(int v) override { events.push_back("hard " + std::to_string(v)); }
  void onWinCountChanged(int v) override { events.push_back("wins " + std::to_string(v)); }
  void onKeyText(const std::string& t) override { events.push_back("keytext " + t); }
  void onMatchKeys(int k) override { events.push_back("matchkeys " + std::to_string(k)); }
  void onAvatarChanged(int i) override { events.push_back("avatar " + std::to_string(i)); }
  void onUpdateCheckRequested() override { events.push_back("update check"); }
  // User properties carry no fixed word in front, only name=value, so "cur_soft=650" cannot be
  // confused with the screen event "soft 650".
  void onUserProperty(const std::string& n, const std::string& v) override { events.push_back(n + "=" + v); }
  bool saw(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
};

class Profile : public ::testing::Test {
protected:
  // A new store for each test keeps saved values from leaking into the next one, and the fixed
  // seed makes random names and picks repeatable. Values a test wants read back must be set after
  // this and before the profile loads them.
  void SetUp() override {
    eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
    eng::random().seed(42);
  }
  eng::PrefStore& store() { return eng::prefs(); }
};

// The default price of 0 makes an item free, which is what the forced shuffle looks for.
Item item(int id, int price = 0) { return Item{.id = id, .price = price}; }

// Serves one topic text the way the content loader does (a callback with the text).
std::string topicText() {
  // Three items spread over two types, so a search for unowned items has to look beyond the first
  // type's list.
  return R"({"types": [{"type": 1, "items": [{"id": 11}, {"id": 12}]}, {"type": 19, "items": [{"id": 13}]}]})";
}

}  // namespace

TEST_F(Profile, FreshStoreGivesTheStartingProfile) {
  Hosted<GameManager> gmHost;
  GameManager& gm = *gmHost;
  Recorder screens;
  // Registered before Start() so that whatever Start() sends is recorded.
  gm.addObserver(&screens);
  gm.Start();
  EXPECT_EQ(gm.softCurrency, 1000);
  EXPECT_EQ(gm.hardCurrency, 20);
  EXPECT_EQ(GameManager::winCount(), 0);
  EXPECT_EQ(store().getInt("KEY", -1), -1);  // keys are only written when they change
  EXPECT_TRUE(screens.saw("keytext 0/3"));
  // The generated name is "Player" and six digits without a leading zero, so the number lies
  // between 100000 and 999999.
  EXPECT_TRUE(std::regex_match(gm.playerName, std::regex("Player[1-9][0-9]{5}"))) << gm.playerName;
  EXPECT_EQ(store().getString("PLAYER_NAME"), gm.playerName);
  EXPECT_EQ(gm.defaultName, gm.playerName);
  EXPECT_EQ(gm.playerAvatar, 0);
  EXPECT_TRUE(gm.isVibrationOn && gm.isMusicOn && gm.isSoundOn);
  EXPECT_EQ(gm.levelUnlock.size(), 31u);
  EXPECT_EQ(gm.levelUnlock[4], 12);
  EXPECT_EQ(gm.levelUnlock.back(), 138);
  // Reading with a default of -1 tells a value that was really written from one that is merely
  // absent.
  EXPECT_EQ(store().getInt("SOFT_CURRENCY", -1), 1000);
  EXPECT_EQ(store().getInt("HARD_CURRENCY", -1), 20);
  EXPECT_FALSE(screens.saw("update check"));
  EXPECT_FALSE(screens.saw("cur_soft=1000"));  // settings not read yet
  EXPECT_FALSE(gm.bestRewardItem);
}

TEST_F(Profile, StoredProfileIsReadBack) {
  store().setInt("SOFT_CURRENCY", 55);
  store().setInt("HARD_CURRENCY", 3);
  store().setInt("WIN_COUNTED", 9);
  store().setString("PLAYER_NAME", "Mai");
  store().setInt("AVATAR_ID", 4);
  store().setInt("MUSIC", 0);
  // With this flag stored as 1 the test expects an update check; the fresh-store test, which lacks
  // it, expects none.
  store().setInt("FIRST_TIME_PLAYGAME", 1);
  setIntList("SAVE_BOUGHT_ITEM", {7, 8});
  setIntList("SAVE_COLLECTED_REWARD", {5});
  // The list is split at commas: the blank before 3 is tolerated, the unreadable x becomes the
  // largest int, and the comma at the end adds no entry. Keeping a place for x matters because
  // dropping it would move 7 to another avatar's index.
  Hosted<GameManager> gmHost(ProfileSettings{.avatarLevelUnlock = "0, 3,x,7,"});
  GameManager& gm = *gmHost;
  Recorder screens;
  gm.addObserver(&screens);
  gm.Start();
  EXPECT_EQ(gm.softCurrency, 55);
  EXPECT_EQ(gm.hardCurrency, 3);
  EXPECT_EQ(gm.playerName, "Mai");
  EXPECT_EQ(gm.playerAvatar, 4);
  EXPECT_FALSE(gm.isMusicOn);
  // No sound setting was stored, so it keeps its default of on while the stored 0 turns music off.
  EXPECT_TRUE(gm.isSoundOn);
  EXPECT_EQ(gm.saveID, (std::vector<int>{7, 8}));
  EXPECT_TRUE(gm.FindCollectedReward(5));
  EXPECT_FALSE(gm.FindCollectedReward(6));
  EXPECT_EQ(gm.levelUnlock, (std::vector<int>{0, 3, std::numeric_limits<int>::max(), 7}));
  EXPECT_TRUE(screens.saw("update check"));
  EXPECT_TRUE(screens.saw("avatar 4"));
  EXPECT_TRUE(screens.saw("wins 9"));
}

TEST_F(Profile, ChangesReachTheStoreScreensAndAnalyticsOnceSettingsAreRead) {
  Hosted<GameManager> gmHost;
  GameManager& gm = *gmHost;
  gm.softCurrencyChanged(700);  // no screen at all
  EXPECT_EQ(store().getInt("SOFT_CURRENCY", 0), 700);

  Recorder screens;
  gm.addObserver(&screens);
  gm.hardCurrencyChanged(8);
  // The exact comparison shows that no user property is sent while the settings are not
  // initialized, although the screen is already told.
  EXPECT_EQ(screens.events, (std::vector<std::string>{"hard 8"}));
  gm.settings.isInitialize = true;
  screens.events.clear();
  // From here each change gives two events, first the screen's and then the analytics property.
  // The static winCount(4) must reach the same observer as the member calls.
  gm.softCurrencyChanged(650);
  GameManager::winCount(4);
  gm.hardCurrencyChanged(9);
  EXPECT_EQ(screens.events, (std::vector<std::string>{"soft 650", "cur_soft=650", "wins 4", "cur_trophy=4", "hard 9",
                                                      "cur_ticket=9"}));
  EXPECT_EQ(store().getInt("WIN_COUNTED", 0), 4);
  gm.removeObserver(&screens);
  gm.softCurrencyChanged(1);
  // Still the six events from before, so a removed observer hears nothing of the last change.
  EXPECT_EQ(screens.events.size(), 6u);
}

// The match screen's key images in the match, the menu's key text elsewhere; never both, so a
// screen of another scene is never told.
TEST_F(Profile, SetKeyUpdatesOnlyTheScreenOfTheCurrentScene) {
  // A key of -1 still reaches the match screen but produces no text in the menu. With no scene
  // loaded, the menu's text is used.
  const struct {
    const char* scene;  // nullptr: no scene yet
    int key;
    std::vector<std::string> told;
  } cases[] = {
      {"GamePlay", 2, {"matchkeys 2"}},
      {"GamePlay", -1, {"matchkeys -1"}},
      {"MainMenu", 2, {"keytext 2/3"}},
      {"MainMenu", -1, {}},
      {nullptr, 3, {"keytext 3/3"}},
  };
  for (const auto& c : cases) {
    // Drops the scene left by the previous row; without this the nullptr row would still run in
    // MainMenu.
    eng::resetEngineForTests();
    eng::setResourceRoot(STYLORA_TEST_DATA_DIR);
    if (c.scene) {
      eng::scenes().setBuildList({"GamePlay", "MainMenu"});
      ASSERT_TRUE(eng::scenes().loadScene(c.scene));
      eng::frameLoop().frame(0);
    }
    Hosted<GameManager> gm;
    Recorder screens;
    gm->addObserver(&screens);
    gm->SetKey(c.key);
    EXPECT_EQ(screens.events, c.told) << (c.scene ? c.scene : "no scene") << " " << c.key;
    // Every row's key differs from the default 0, so a match proves it was written, even when no
    // screen was told.
    EXPECT_EQ(store().getInt("KEY", 0), c.key);
  }
  eng::resetEngineForTests();
}

TEST_F(Profile, HireLists) {
  Hosted<GameManager> gmHost;
  GameManager& gm = *gmHost;
  // An empty expiry list clears the other two lists and all three keys.
  setIntList("HIRE_ID", {4, 5});
  setIntList("OLD_PRICE", {100, 200});
  // HIRE_TIME was never stored, so it reads as an empty list although the other two hold two
  // entries each.
  gm.GetHireItem();
  EXPECT_TRUE(gm.saveHireID.empty());
  EXPECT_TRUE(gm.saveOldPrice.empty());
  EXPECT_FALSE(store().hasKey("HIRE_ID") || store().hasKey("OLD_PRICE") || store().hasKey("HIRE_TIME"));

  gm.saveHireID = {4, 5};
  gm.saveHireTime = {1000, 2000};
  gm.saveOldPrice = {100, 200};
  gm.SetHireItem();
  // Emptied so that finding 4 and 5 again proves they came from the store.
  gm.saveHireID.clear();
  gm.GetHireItem();
  EXPECT_EQ(gm.saveHireID, (std::vector<int>{4, 5}));
  EXPECT_EQ(gm.saveHireTime, (std::vector<int>{1000, 2000}));
  EXPECT_EQ(gm.saveOldPrice, (std::vector<int>{100, 200}));

  // Lists of different lengths keep only the hires all three describe.
  setIntList("OLD_PRICE", {100});
  // Has to exist before the call whose log line it should catch. The stored lengths are now 2, 2
  // and 1, so only index 0 survives: id 4, time 1000, price 100.
  eng::LogCapture log;
  gm.GetHireItem();
  EXPECT_EQ(gm.saveHireID, (std::vector<int>{4}));
  EXPECT_EQ(gm.saveHireTime, (std::vector<int>{1000}));
  EXPECT_EQ(gm.saveOldPrice, (std::vector<int>{100}));
  EXPECT_TRUE(log.contains("Hire lists"));
}

TEST_F(Profile, ThirdKeyChoosesTheChestItemAmongTheLastTopicsUnownedItems) {
  store().setInt("KEY", 3);
  store().setInt("LAST_TOPIC", 6);
  setIntList("SAVE_BOUGHT_ITEM", {11, 13});
  Hosted<GameManager> gmHost;
  GameManager& gm = *gmHost;
  std::vector<std::string> asked;
  // Calls back at once, so the item is already chosen when GetValue() returns.
  gm.getText = [&](const std::string& file, std::function<void(const std::string&)> done) {
    asked.push_back(file);
    done(topicText());
  };
  gm.GetValue();
  EXPECT_EQ(asked, (std::vector<std::string>{"topic_6.json"}));
  ASSERT_TRUE(gm.bestRewardItem);
  // The topic offers 11, 12 and 13, and 11 and 13 are owned, which leaves 12 whatever the random
  // pick.
  EXPECT_EQ(gm.bestRewardItem->id, 12);

  GameManager::SetSaveItem({11, 12, 13});
  gm.GetRewardItem();
  EXPECT_FALSE(gm.bestRewardItem);

  // No text (nothing on the device or the server) or a broken one: no item either.
  GameManager::SetSaveItem({});
  // The second text is valid JSON whose types is a number instead of a list. Nothing is owned at
  // this point, so ownership cannot be the reason for finding no item.
  for (std::string text : {std::string(), std::string("{\"types\": 5}")}) {
    // A leftover item makes the clearing visible; otherwise the check would pass even if
    // GetRewardItem() did nothing.
    gm.bestRewardItem = item(99);
    gm.getText = [text](const std::string&, std::function<void(const std::string&)> done) { done(text); };
    gm.GetRewardItem();
    EXPECT_FALSE(gm.bestRewardItem);
  }
}

TEST_F(Profile, TopicTextArrivingAfterTheProfileIsGoneIsDropped) {
  std::function<void(const std::string&)> pending;
  {
    // The inner scope destroys the profile while pending, declared outside, keeps the callback
    // alive.
    Hosted<GameManager> gmHost;
    GameManager& gm = *gmHost;
    gm.getText = [&](const std::string&, std::function<void(const std::string&)> done) { pending = done; };
    gm.GetRewardItem();
  }
  // Calling an empty std::function throws, so the test stops here if no request was made.
  ASSERT_TRUE(pending);
  pending(topicText());  // must not touch the destroyed profile
  EXPECT_EQ(GameManager::instance(), nullptr);
}

TEST_F(Profile, ASecondCopyRemovesItselfAndStaysInactive) {
  Hosted<GameManager> firstHost;
  GameManager& first = *firstHost;
  Hosted<GameManager> secondHost;
  GameManager& second = *secondHost;
  EXPECT_EQ(GameManager::instance(), &first);
  EXPECT_TRUE(second.isDuplicate());
  EXPECT_TRUE(secondHost.node().destroyed());
  store().setInt("SOFT_CURRENCY", 5);
  // The store holds 5, yet the duplicate's currency stays 0 because it does not load the profile.
  second.GetValue();
  EXPECT_EQ(second.softCurrency, 0);
}

TEST_F(Profile, RoadMapIsParsedFromItsSetting) {
  Hosted<GameManager> gmHost(ProfileSettings{.roadMapJson = R"({"roadMapPrize": [{"level": 3, "rewardValue": 50, "rewardType": "SOFT"}]})"});
  GameManager& gm = *gmHost;
  // Neither Start() nor GetValue() has been called: the road map is filled as soon as the profile
  // is hosted.
  ASSERT_EQ(gm.roadMapData.roadMapPrize.size(), 1u);
  EXPECT_EQ(gm.roadMapData.roadMapPrize[0].level, 3);
}

TEST(ProfileHelpers, RoundToDivisible5) {
  // The rows fit rounding a fraction up to a whole number first: 12.2 counts as 13 and gives 15,
  // though 10 is nearer. Then 7 goes down to 5 and 8 up to 10. Small positive values give 5 rather
  // than 0, negative ones move toward zero (-9 gives -5), and a huge input stays within int.
  const std::pair<float, int> cases[] = {{0.5f, 5}, {4.99f, 5}, {5.f, 5},  {7.f, 5},   {8.f, 10},  {12.2f, 15},
                                         {13.f, 15}, {0.f, 0},  {10.f, 10}, {-7.f, -5}, {-8.f, -5}, {-9.f, -5}, {-3.f, 0},
                                         {1e20f, 2147483640}};
  for (auto [in, out] : cases) EXPECT_EQ(GameManager::RoundToDivisible5(in), out) << in;
}

TEST(ProfileHelpers, ShufferArrayIsAPermutation) {
  eng::random().seed(7);
  std::vector<int> list{1, 2, 3, 4, 5, 6, 7, 8};
  // One shuffle may by chance return the original order, so only one of the twenty has to differ.
  bool moved = false;
  for (int run = 0; run < 20; ++run) {
    auto out = GameManager::ShufferArray(list);
    moved |= out != list;
    std::sort(out.begin(), out.end());
    EXPECT_EQ(out, list);
  }
  EXPECT_TRUE(moved);
  EXPECT_TRUE(GameManager::ShufferArray(std::vector<int>{}).empty());
}

TEST(ProfileHelpers, ForceShufferArrayPutsUpToItemCountFreeItemsFirst) {
  eng::random().seed(3);
  std::vector<Item> list{item(1, 50), item(2, 0), item(3, 80), item(4, 0), item(5, 0), item(6, 10)};
  // The list has three free items: 2, 4 and 5. Asking for 10 can therefore guarantee only three in
  // front, and asking for 0 guarantees none. Places after freeFirst are left unchecked, since a
  // remaining free item may land anywhere.
  const struct {
    int itemCount;
    int freeFirst;
  } cases[] = {{2, 2}, {3, 3}, {10, 3}, {0, 0}};
  for (auto c : cases) {
    for (int run = 0; run < 30; ++run) {
      auto out = GameManager::ForceShufferArray(list, c.itemCount);
      ASSERT_EQ(out.size(), list.size());
      for (int i = 0; i < c.freeFirst; ++i) EXPECT_EQ(out[size_t(i)].price, 0) << c.itemCount;
      std::vector<int> ids;
      for (auto& it : out) ids.push_back(it.id);
      std::sort(ids.begin(), ids.end());
      EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    }
  }
}

TEST(ProfileHelpers, WaitToChangeTextRunsTheActionAfterATenthOfASecond) {
  eng::resetEngineForTests();
  int runs = 0;
  eng::startGlobalRoutine(GameManager::WaitToChangeText([&] { ++runs; }));
  // Four frames add up to 0.08 seconds, short of the delay; the fifth brings it to 0.1 and the
  // action runs once.
  for (int i = 0; i < 4; ++i) eng::frameLoop().frame(0.02);
  EXPECT_EQ(runs, 0);
  eng::frameLoop().frame(0.02);
  EXPECT_EQ(runs, 1);
  eng::resetEngineForTests();
}
