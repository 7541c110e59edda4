// The rewarded-ad service over the house network: placements, the pending reward, the loading
// overlay, the first-day counter, revenue, the analytics parameters and the availability observers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/store/PrefStore.h"
#include "engine/ui/Widgets.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/services/ads/RewardedPlacement.h"
#include "game/services/tracking/AdjustManager.h"
#include "tests/ads/AdsFixture.h"

using stylora::Ads;
using stylora::RewardedPlacement;
using stylora::RewardedReward;
using Strings = std::vector<std::string>;

namespace {

// Drives the Ads component through requests, shows and direct network reports, and checks what
// comes out: callbacks run, preferences stored, log records written. Tests build the services they
// need on nodes of their own, then move simulated time with run or frame, since nothing loads or
// ends without it. Ads keeps its observers and screen hooks in static members, which the base
// TearDown clears so that no test sees those of another. The cache folder is removed after that.
class AdsServiceTest : public testing_support::AdsTestBase {
protected:
  // The loader's cache folder, one per test process, gone afterwards.
  static std::filesystem::path cacheDir() {
    return std::filesystem::temp_directory_path() / ("stylora-ads-cache-" + std::to_string(::getpid()));
  }
  void TearDown() override {
    AdsTestBase::TearDown();
    // With an error code the removal does not throw; in tests that make no LoadData there may be
    // no folder to remove.
    std::error_code ec;
    std::filesystem::remove_all(cacheDir(), ec);
  }
};

// Ids depend on the event mode alone, names also on whether the player is in the menu. Value 4
// keeps the id shop_free_cash throughout, while its name ends in home in the menu and in normal or
// event in a match.
TEST(RewardedPlacementTest, BothTablesForEveryValueInTheMenuAndInAMatch) {
  struct Row {
    int value;
    const char* idNormal;
    const char* idEvent;
    const char* nameMenuNormal;
    const char* nameMenuEvent;
    const char* nameMatchNormal;
    const char* nameMatchEvent;
  };
  // The last two rows, 18 and -1, lie outside the table and must give empty strings from both
  // functions.
  const Row rows[] = {
      {0, "hire_item_base", "hire_item_event", "hire_item_normal", "hire_item_event", "hire_item_normal", "hire_item_event"},
      {1, "double_coin", "double_coin", "normal_x3_coin", "event_x3_coin", "normal_x3_coin", "event_x3_coin"},
      {2, "chest", "chest", "chest", "chest", "chest", "chest"},
      {3, "more_spin", "more_spin", "spin", "spin", "spin", "spin"},
      {4, "shop_free_cash", "shop_free_cash", "free_coin_add_coin_home", "free_coin_add_coin_home", "free_coin_add_coin_normal",
       "free_coin_add_coin_event"},
      {5, "shop_free_cash", "shop_free_cash", "free_coin_add_cash_home", "free_coin_add_cash_home", "free_coin_add_cash_normal",
       "free_coin_add_cash_event"},
      {6, "shop_free_cash", "shop_free_cash", "free_coin_shop_home", "free_coin_shop_home", "free_coin_shop_home", "free_coin_shop_home"},
      {7, "shop_free_cash", "shop_free_cash", "free_coin_popup", "free_coin_popup", "free_coin_popup", "free_coin_popup"},
      {8, "shop_free_cash", "shop_free_cash", "free_coin_buy_item_not_enough_coin_normal", "free_coin_buy_item_not_enough_coin_event",
       "free_coin_buy_item_not_enough_coin_normal", "free_coin_buy_item_not_enough_coin_event"},
      {9, "shop_free_cash", "shop_free_cash", "free_coin_not_enough_coin_join_event", "free_coin_not_enough_coin_join_event",
       "free_coin_not_enough_coin_join_event", "free_coin_not_enough_coin_join_event"},
      {10, "shop_free_cash", "shop_free_cash", "free_coin_not_enough_coin_play_event", "free_coin_not_enough_coin_play_event",
       "free_coin_not_enough_coin_play_event", "free_coin_not_enough_coin_play_event"},
      {11, "get_free_ads", "get_free_ads", "not_enough_coin_buy_item_normal", "not_enough_coin_buy_item_event",
       "not_enough_coin_buy_item_normal", "not_enough_coin_buy_item_event"},
      {12, "get_free_ads", "get_free_ads", "not_enough_coin_join_event", "not_enough_coin_join_event", "not_enough_coin_join_event",
       "not_enough_coin_join_event"},
      {13, "get_free_ads", "get_free_ads", "not_enough_coin_play_event", "not_enough_coin_play_event", "not_enough_coin_play_event",
       "not_enough_coin_play_event"},
      {14, "gift_reward", "gift_reward", "normal_open_gift", "event_open_gift", "normal_open_gift", "event_open_gift"},
      {15, "change_topic", "change_topic", "change_topic", "change_topic", "change_topic", "change_topic"},
      {16, "join_event", "join_event", "event_join", "event_join", "event_join", "event_join"},
      {17, "play_event", "play_event", "event_play", "event_play", "event_play", "event_play"},
      {18, "", "", "", "", "", ""},
      {-1, "", "", "", "", "", ""},
  };
  for (const Row& r : rows) {
    auto p = RewardedPlacement(r.value);
    EXPECT_EQ(stylora::rewardedIdFor(p, false), r.idNormal) << r.value;
    EXPECT_EQ(stylora::rewardedIdFor(p, true), r.idEvent) << r.value;
    // The second argument is the menu flag and the third the event flag, so the four calls cover
    // the name columns from left to right.
    EXPECT_EQ(stylora::rewardedPlacementNameFor(p, true, false), r.nameMenuNormal) << r.value;
    EXPECT_EQ(stylora::rewardedPlacementNameFor(p, true, true), r.nameMenuEvent) << r.value;
    EXPECT_EQ(stylora::rewardedPlacementNameFor(p, false, false), r.nameMatchNormal) << r.value;
    EXPECT_EQ(stylora::rewardedPlacementNameFor(p, false, true), r.nameMatchEvent) << r.value;
  }
}

// One placement gets three names as the state around it changes: normal at first, event once the
// loader's mode is switched, home once MainMenu is loaded. The menu wins over the event mode for
// FreeCoinAddCoin, but HireItem ignores the menu and stays on its event name.
TEST_F(AdsServiceTest, TheNamesAreWorkedOutAtEachCall) {
  auto& loader = serviceNode("Loader").addComponent<stylora::LoadData>(cacheDir());
  EXPECT_EQ(Ads::GetRewardedPlacementName(RewardedPlacement::FreeCoinAddCoin), "free_coin_add_coin_normal");
  loader.isEventMode = true;
  EXPECT_EQ(Ads::GetRewardedID(RewardedPlacement::HireItem), "hire_item_event");
  EXPECT_EQ(Ads::GetRewardedPlacementName(RewardedPlacement::FreeCoinAddCoin), "free_coin_add_coin_event");
  ASSERT_TRUE(eng::scenes().loadScene("MainMenu"));
  frame(0);
  EXPECT_EQ(Ads::GetRewardedPlacementName(RewardedPlacement::FreeCoinAddCoin), "free_coin_add_coin_home");
  EXPECT_EQ(Ads::GetRewardedPlacementName(RewardedPlacement::HireItem), "hire_item_event");
}

// The spin request finds no video and only leaves its callback pending. When a video has loaded it
// does not start by itself, and the coins request then takes the pending place, so the one video
// that plays pays coins and the spin callback is lost.
TEST_F(AdsServiceTest, ARewardRunsOnceAndTheLatestRequestReplacesThePendingOne) {
  auto& fc = serviceNode("Settings").addComponent<stylora::FirebaseController>();
  fc.dependencyStatus = 0;
  Ads& ads = serviceNode("Ads").addComponent<Ads>();
  Strings ran;
  // Asked before any video is loaded: stored, not shown.
  ads.ShowRewardedAdsToGetItem(RewardedPlacement::MoreSpin, [&] { ran.push_back("spin"); });
  run(3.5);
  ASSERT_EQ(video(), nullptr);
  ads.ShowRewardedAdsToGetItem(RewardedPlacement::DoubleCoin, [&] { ran.push_back("coins"); });
  // The video lasts 3 s, so 3.2 s passes its end and the reward arrives before anyone presses
  // Close.
  run(3.2);
  EXPECT_EQ(ran, Strings{"coins"});
  EXPECT_EQ(ads.rewardedState, RewardedPlacement::DoubleCoin);
  ads.OnAdRewarded({});  // a repeated report runs nothing
  press("Close");
  run(0.5);
  EXPECT_EQ(ran, Strings{"coins"});
}

// Both cases must end in the same state: no reward, no video node, the loading panel hidden again
// and the game clock running.
TEST_F(AdsServiceTest, SkipAndShowFailedGiveNoRewardAndCloseTheOverlays) {
  struct Case {
    const char* name;
    bool breakCreative;
  };
  for (const auto& c : {Case{"skip", false}, Case{"show failed", true}}) {
    // Called by hand to give each case a fresh world. The framework has already called it once and
    // calls TearDown once more after the loop, so SetUp must bear running twice in a row, and
    // TearDown too.
    SetUp();
    eng::Node& panel = eng::scenes().activeScene()->root().createChild("Canvas").createChild("LoadingAdPanel");
    // Hidden at the start, so that finding it active after the request proves that the request
    // turned it on.
    panel.setActive(false);
    Ads& ads = startAds();
    // The video loaded by startAds still has its good picture, and new settings do not change it.
    // It is watched and closed first, and the next load then picks up the missing picture.
    if (c.breakCreative) {
      auto s = settings();
      s.creatives[0].layers[0].picture = "uploads/ads/missing.png.bytes";
      net->applySettings(s);
      ads.ShowRewardedAdsToGetItem(RewardedPlacement::OpenChest, [] {});  // consumes the good video
      run(3.2);
      press("Close");
      // One second covers the 0.5 s load, so the request below meets a loaded video whose picture
      // is missing, not an empty slot.
      run(1);
    }
    bool rewarded = false;
    ads.ShowRewardedAdsToGetItem(RewardedPlacement::OpenChest, [&] { rewarded = true; });
    EXPECT_TRUE(panel.activeSelf()) << c.name;
    // 1.2 s is past the 1 s after which Skip appears and well before the 3 s at which the reward
    // would be earned.
    run(1.2);
    if (!c.breakCreative) press("Skip");
    run(0.5);
    EXPECT_FALSE(rewarded) << c.name;
    EXPECT_EQ(video(), nullptr) << c.name;
    EXPECT_FALSE(panel.activeSelf()) << c.name;
    EXPECT_FALSE(eng::gameTime().paused()) << c.name;
    TearDown();
  }
}

// A RewardedReward splits the payment from its display and ties the display to a node. With the
// pop-up destroyed, the payment still runs (coins 50) and the display does not (shown 0). With a
// living screen both run, giving 100 and 1.
TEST_F(AdsServiceTest, AnEarnedRewardIsStoredEvenWhenItsScreenHasClosed) {
  Ads& ads = startAds();
  eng::Node& popup = eng::scenes().activeScene()->root().createChild("PopupBuyAds");
  int coins = 0, shown = 0;
  ads.ShowRewardedAdsToGetItem(RewardedPlacement::HireItem, RewardedReward{[&] { coins += 50; }, [&] { ++shown; }, &popup});
  popup.destroy();  // the pop-up closes before its ad
  run(3.2);
  EXPECT_EQ(coins, 50);
  EXPECT_EQ(shown, 0) << "the display of a destroyed screen ran";

  // The first video has to be closed, and the next one given its 0.5 s to load, before a second
  // request can show anything.
  press("Close");
  run(1);
  eng::Node& open = eng::scenes().activeScene()->root().createChild("Open");
  ads.ShowRewardedAdsToGetItem(RewardedPlacement::HireItem, RewardedReward{[&] { coins += 50; }, [&] { ++shown; }, &open});
  run(3.2);
  EXPECT_EQ(coins, 100);
  EXPECT_EQ(shown, 1);
}

// Each observer is registered with the node that owns it, and add returns an id for removing it by
// hand. Of the three, one owner is destroyed and one only hidden; both are skipped by invoke and
// no longer counted afterwards. A screen that is shown again therefore has to register again.
TEST_F(AdsServiceTest, AvailabilityObserversNeverOutliveTheirScreen) {
  eng::Node& a = eng::scenes().activeScene()->root().createChild("ShopPanel");
  eng::Node& b = eng::scenes().activeScene()->root().createChild("ChestPanel");
  eng::Node& c = eng::scenes().activeScene()->root().createChild("SpinPanel");
  Strings told;
  Ads::OnRewardLoaded.add(a, [&] { told.push_back("shop"); });
  Ads::OnRewardLoaded.add(b, [&] { told.push_back("chest"); });
  int spin = Ads::OnRewardLoaded.add(c, [&] { told.push_back("spin"); });
  a.destroy();
  frame(0);  // destroyed at the end of the frame
  b.setActive(false);
  Ads::OnRewardLoaded.invoke();
  EXPECT_EQ(told, Strings{"spin"});
  EXPECT_EQ(Ads::OnRewardLoaded.size(), 1u);
  Ads::OnRewardLoaded.remove(spin);
  // After the removal a second invoke adds nothing, so the list still holds the single entry from
  // the first.
  Ads::OnRewardLoaded.invoke();
  EXPECT_EQ(told, Strings{"spin"});
}

// Each opened report adds one to a stored counter while the first day lasts, and certain counts
// also write an event. The join time is set to the clock's start, so all eleven openings of the
// loop fall into that day.
TEST_F(AdsServiceTest, TheFirstDayCounterCountsOpensAndLogsItsMilestones) {
  auto& fc = serviceNode("Settings").addComponent<stylora::FirebaseController>();
  fc.dependencyStatus = 0;
  auto& ads = serviceNode("Ads").addComponent<Ads>();
  eng::prefs().setInt(Ads::FIRST_TIME_JOIN_GAME, int(kStart));
  // Indexed by n - 1: openings 1 to 5 and 10 write a record, and a null pointer stands for a count
  // that must write none.
  const char* expected[] = {"1", "2", "3", "4", "5", nullptr, nullptr, nullptr, nullptr, "10", nullptr};
  for (int n = 1; n <= 11; ++n) {
    // A new capture for each opening, so that only the records of this one are compared.
    eng::LogCapture log;
    ads.OnAdOpened({});
    EXPECT_EQ(eng::prefs().getInt(Ads::D0_AD_REWARD), n);
    auto d0 = testing_support::records(log, "d0_ad_reward");
    if (expected[n - 1]) {
      std::string name = std::string("d0_ad_reward_") + expected[n - 1] + "imps";
      EXPECT_EQ(d0, (Strings{"social: app_event " + name, "analytics: event " + name})) << n;
    } else {
      EXPECT_TRUE(d0.empty()) << n;
    }
  }
  struct Case {
    int64_t since;
    int after;
  };
  // The limit is inclusive. At exactly 86400 s after joining the opening still counts and 11
  // becomes 12; one second later it does not, and the counter stays at 12.
  for (const auto& c : {Case{86400, 12}, Case{86401, 12}}) {
    clock->setUtcSeconds(double(kStart + c.since));
    ads.OnAdOpened({});
    EXPECT_EQ(eng::prefs().getInt(Ads::D0_AD_REWARD), c.after) << c.since;
  }
}

// 0.0004 alone is too little to report and is kept in the preferences. The next impression brings
// 0.0007, and the sum of 0.0011 goes out as one event and one purchase, after which the cache is
// back at zero. Attribution does not wait for the sum and gets a record for each of the two.
TEST_F(AdsServiceTest, RevenueBelowTheThresholdWaitsInTheCacheUntilItAddsUp) {
  auto& fc = serviceNode("Settings").addComponent<stylora::FirebaseController>();
  fc.dependencyStatus = 0;
  serviceNode("Attribution").addComponent<stylora::AdjustManager>();
  auto& ads = serviceNode("Ads").addComponent<Ads>();
  eng::ads::ImpressionData d{"house", {"TestHouse", "paid", "rewarded_video", "chest", 0.0004}};
  eng::LogCapture log;
  ads.OnImpression(d);
  EXPECT_TRUE(testing_support::records(log, "Impression_Ads_Revenue").empty());
  EXPECT_NEAR(eng::prefs().getFloat(Ads::TroasCache), 0.0004, 1e-7);
  d.ad.revenue = 0.0007;
  ads.OnImpression(d);
  auto sent = testing_support::records(log, "Impression_Ads_Revenue");
  ASSERT_EQ(sent.size(), 1u);
  auto at = sent[0].find("value=");
  ASSERT_NE(at, std::string::npos) << sent[0];
  // The 6 skips the characters of "value="; stod then stops at the first character that is not
  // part of the number.
  EXPECT_NEAR(std::stod(sent[0].substr(at + 6)), 0.0011, 1e-8) << sent[0];
  EXPECT_EQ(testing_support::records(log, "social: purchase").size(), 1u);
  // The default of 1 tells a stored zero from a missing key, which would read as 1 and fail.
  EXPECT_EQ(eng::prefs().getFloat(Ads::TroasCache, 1.f), 0.f);
  EXPECT_EQ(testing_support::records(log, "ad_revenue").size(), 2u) << "every impression reaches attribution";

  log.clear();
  d.ad.revenue.reset();
  ads.OnImpression(d);
  EXPECT_TRUE(testing_support::records(log).empty()) << "no revenue data, nothing reported";
}

// The list opens with six parameters describing the ad, followed by the placement and whatever
// that placement needs: an item for a hire, a watch count for a chest, a topic where there is one.
// Joining the pairs into one string makes a wrong order fail as well as a wrong value.
TEST_F(AdsServiceTest, RewardedReportsCarryTheirParametersInOrder) {
  auto& ads = serviceNode("Ads").addComponent<Ads>();
  auto& loader = serviceNode("Loader").addComponent<stylora::LoadData>(cacheDir());
  loader.topic.name = "Summer Beach";
  // The hooks stand in for open screens, so no real screen has to be built; the base TearDown
  // resets them.
  Ads::screens.currentItemId = [] { return std::optional<int>(10203); };
  Ads::screens.chestWatchCount = [] { return std::optional<int>(2); };
  Ads::screens.eventPanelTopicName = [] { return std::optional<std::string>("Halloween"); };
  eng::ads::AdInfo info{"TestHouse", "paid", "rewarded_video", "x", 0.002};
  auto keys = [&](RewardedPlacement p) {
    // AdParameters takes no placement as an argument. It works from the state left by the latest
    // request, which is set directly here.
    ads.rewardedState = p;
    std::string out;
    for (auto& t : ads.AdParameters(info, true)) out += t.key + "=" + t.value + " ";
    return out;
  };
  const std::string head = "ad_platform=house ad_source=TestHouse ad_unit_name=paid ad_format=rewarded_video currency=USD value=0.002 ";
  struct Case {
    const char* scene;
    RewardedPlacement p;
    std::string rest;
  };
  eng::scenes().setBuildList({"Empty", "MainMenu", "GamePlay"});
  // The topic has two sources: the matches report the loader's Summer Beach, while joining an
  // event from the menu reports the event panel's Halloween. A spin carries no topic at all.
  for (const auto& c : {Case{"GamePlay", RewardedPlacement::HireItem, "placement=hire_item_normal topic_value=Summer Beach item=10203 "},
                        Case{"GamePlay", RewardedPlacement::OpenChest, "placement=chest topic_value=Summer Beach time=2 "},
                        Case{"MainMenu", RewardedPlacement::JoinEvent, "placement=event_join topic_value=Halloween "},
                        Case{"MainMenu", RewardedPlacement::MoreSpin, "placement=spin "}}) {
    ASSERT_TRUE(eng::scenes().loadScene(c.scene));
    frame(0);
    EXPECT_EQ(keys(c.p), head + c.rest) << c.scene;
  }
  // The six are platform, source, unit name, format, currency and value, the same ones as in head.
  EXPECT_EQ(ads.AdParameters(info, false).size(), 6u) << "an impression of another unit stops at the value";
}

}  // namespace
