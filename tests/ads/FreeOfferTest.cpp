// The shop's free offers and the flying-currency effect they pay through.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/SceneLoader.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/data/profile/GameManager.h"
#include "game/services/ServiceComponents.h"
#include "game/services/ads/FreeShopModel.h"
#include "game/ui/Counting.h"
#include "game/ui/CurrencyFly.h"
#include "tests/ads/AdsFixture.h"

using stylora::CurrencyFly;
using stylora::FreeShopModel;
using stylora::GameManager;
using stylora::RewardedPlacement;

namespace {

// Builds shop offers from their prefab, claims them, and follows the credited currency through the
// flight effect to the counter on screen. The rule behind these tests is that the profile is
// credited at once, while cooldown labels, coins and counters only show it afterwards. Cooldowns
// are checked by setting the device clock, flights by running frames. SetUp provides the
// registered component types and a new profile, which the tests reach through the profile pointer.
class FreeOfferTest : public testing_support::AdsTestBase {
protected:
  void SetUp() override {
    AdsTestBase::SetUp();
    eng::registerUiComponents();
    stylora::registerAdsComponents();
    stylora::registerGameUiComponents();
    auto& fc = serviceNode("Settings").addComponent<stylora::FirebaseController>();
    fc.dependencyStatus = 0;
    profile = &serviceNode("Profile").addComponent<GameManager>();
    profile->GetValue();
  }
  GameManager* profile = nullptr;
};

// A claim is shared by all offers, but each measures it against its own cooldown. After claiming
// the first, with 1800 s, its label reads 29m59s at 1 s and 00m01s at 1799 s, and at 1800 s it is
// free again. The second, with 600 s, is free by then too.
TEST_F(FreeOfferTest, AClaimCoolsEveryOfferDownAndCountsTheRemainingTime) {
  eng::Node& shop = eng::scenes().activeScene()->root().createChild("FreeOffers");
  auto offers = stylora::BuildFreeOffers(shop, {{{1, 100, "SOFT", 1800}, {2, 5, "hard", 600}}},
                                         RewardedPlacement::FreeCoinShopHome, "scenes/prefabs/Offer");
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_EQ(offers[0]->node().name(), "Offer1");
  EXPECT_TRUE(offers[0]->available());
  // The currency is written "SOFT" in one offer and "hard" in the other; the sprite name is in
  // lower case.
  EXPECT_EQ(offers[1]->node().find("Icon")->getComponent<eng::UiImage>()->spriteName(), "icon_hard");
  int soft = profile->softCurrency;

  eng::LogCapture log;
  FreeShopModel::Claim(offers[0]->data, offers[0]->freeCoinPlacement);
  EXPECT_EQ(profile->softCurrency, soft + 100) << "credited at the claim, not when the coins land";
  EXPECT_EQ(testing_support::records(log, "event source"),
            std::vector<std::string>{"analytics: event source placement=free_coin_shop_home type=coin amount=100 level=0"});

  struct Step {
    int64_t after;
    bool available;
    const char* text;  // of Offer1
  };
  for (const auto& s : {Step{1, false, "29m59s"}, Step{1799, false, "00m01s"}, Step{1800, true, nullptr}}) {
    clock->setUtcSeconds(double(kStart + s.after));
    frame(0.1);
    for (auto* o : offers) o->node().setActive(false), o->node().setActive(true);  // shown again: refreshed once
    EXPECT_EQ(offers[0]->available(), s.available) << s.after;
    EXPECT_EQ(offers[0]->node().find("WatchAdMark")->activeSelf(), s.available) << s.after;
    EXPECT_EQ(offers[0]->node().find("Time")->activeSelf(), !s.available) << s.after;
    if (s.text) EXPECT_EQ(offers[0]->node().find("Time")->getComponent<eng::Label>()->text(), s.text);
    // The network is never started in this test, so there is no video to watch and the button
    // stays off even at 1800 s, when the cooldown is over.
    EXPECT_FALSE(offers[0]->node().find("Button")->getComponent<eng::Button>()->interactable());
  }
  EXPECT_TRUE(offers[1]->available()) << "a shorter cooldown of the shared claim is over";
}

TEST_F(FreeOfferTest, AnEmptyOfferListMeansNoOffer) {
  eng::Node& shop = eng::scenes().activeScene()->root().createChild("FreeOffers");
  stylora::BuildFreeOffers(shop, {{{1, 100, "SOFT", 60}}}, RewardedPlacement::FreeCoinShopHome, "scenes/prefabs/Offer");
  auto none = stylora::BuildFreeOffers(shop, {}, RewardedPlacement::FreeCoinShopHome, "scenes/prefabs/Offer");
  // Nodes are destroyed at the end of a frame, so the old offers are only gone from the child
  // count after this one.
  frame(0);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(shop.childCount(), 0u) << "the old offers go";
  EXPECT_FALSE(stylora::firstFreeOffer({}).has_value());
  // The second number of an offer is its amount, here 40; the last is the cooldown in seconds.
  EXPECT_EQ(stylora::firstFreeOffer({{{3, 40, "SOFT", 9}}})->value, 40);
}

TEST(ShopPlacementTest, TheShopsEntryDecidesTheOffersPlacement) {
  using S = stylora::ShopPlacement;
  using P = RewardedPlacement;
  const std::pair<S, P> rows[] = {{S::ClickHome, P::FreeCoinShopHome},
                                  {S::ClickAddCoin, P::FreeCoinAddCoin},
                                  {S::ClickAddCash, P::FreeCoinAddCash},
                                  {S::ClickBuyMoreJoinEvent, P::FreeCoinNotEnoughCoinJoinEvent},
                                  {S::ClickBuyMorePlayEvent, P::FreeCoinNotEnoughCoinPlayEvent},
                                  {S::ClickBuyMoreBuyItemCoin, P::FreeCoinNotEnoughCoinBuyItem},
                                  {S::ClickBuyItemCash, P::FreeCoinPopup}};
  for (auto [from, placement] : rows) EXPECT_EQ(stylora::freeCoinPlacementFor(from, P::FreeCoinPopup), placement);
}

// The path has eleven points, so index 5 is its middle. There the curve stands h away from the
// middle of the straight line, along the perpendicular that points up.
TEST(CurrencyFlyCurveTest, TheArcLiftsAlongTheUpwardNormal) {
  struct Case {
    eng::Vec2 s, e, mid;
  };
  const float h = 1.5f;
  // From (0,0) to (3,4) the length is 5 and the upward normal (-0.8, 0.6), so with h = 1.5 the
  // middle moves from (1.5, 2) to (0.3, 2.9). The falling line mirrors this to (2.7, 2.9). The
  // first row rises by 0.05 yet is lifted straight up: a nearly level line counts as level.
  for (const auto& c : {Case{{0, 0}, {4, 0.05f}, {2, 0.025f + h}},           // level: straight up
                        Case{{0, 0}, {0, 3}, {0, 1.5f}},                      // one above the other: no lift
                        Case{{0, 0}, {3, 4}, {1.5f - 0.8f * h, 2 + 0.6f * h}},  // rising to the right
                        Case{{0, 4}, {3, 0}, {1.5f + 0.8f * h, 2 + 0.6f * h}}}) {  // falling to the right
    auto points = CurrencyFly::ListPoint(c.s, c.e, h);
    ASSERT_EQ(points.size(), 11u);
    EXPECT_NEAR(points[0].x, c.s.x, 1e-5);
    EXPECT_NEAR(points[0].y, c.s.y, 1e-5);
    EXPECT_NEAR(points[10].x, c.e.x, 1e-4);
    EXPECT_NEAR(points[10].y, c.e.y, 1e-4);
    EXPECT_NEAR(points[5].x, c.mid.x, 1e-4) << c.e.x << "," << c.e.y;
    EXPECT_NEAR(points[5].y, c.mid.y, 1e-4) << c.e.x << "," << c.e.y;
  }
}

// Fly credits the profile inside the call, before any frame has run, and the counter keeps the old
// balance until the coins arrive. Destroying the effect in flight loses the landing callback but
// none of the 250.
TEST_F(FreeOfferTest, TheFlightOnlyShowsWhatWasAlreadyCredited) {
  struct Case {
    const char* name;
    bool closedMidFlight;
  };
  for (const auto& c : {Case{"lands", false}, Case{"screen closed in flight", true}}) {
    // This replaces the scene and the profile, so the root and the starting balance must be read
    // after it in each turn.
    SetUp();
    eng::Node& root = eng::scenes().activeScene()->root();
    eng::Node& label = root.createChild("Balance");
    label.addComponent<eng::Label>();
    auto& counter = label.addComponent<stylora::Counting>();
    eng::Node& effect = root.createChild("Fly");
    auto& fly = effect.addComponent<CurrencyFly>();
    fly.destinationText = &counter;
    int before = profile->softCurrency;
    bool landed = false;
    fly.Fly(250, true, [&] { landed = true; });
    EXPECT_EQ(profile->softCurrency, before + 250) << c.name;
    EXPECT_EQ(counter.value(), before) << "the counter catches up on arrival";
    // The CurrencyFly component goes with its node, so nothing is left to call back during the 2 s
    // that follow.
    if (c.closedMidFlight) effect.destroy();
    run(2);
    EXPECT_EQ(landed, !c.closedMidFlight) << c.name;
    EXPECT_EQ(profile->softCurrency, before + 250) << c.name;
    if (!c.closedMidFlight) EXPECT_EQ(label.getComponent<eng::Label>()->text(), std::to_string(before + 250));
    TearDown();
  }
}

}  // namespace
