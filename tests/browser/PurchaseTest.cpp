// Buying and hiring from the buy pop-up: balances, the profile's lists and counters, the events,
// hires that run out (also while the game was closed), and rewards that land late.
#include "tests/browser/BrowserFixture.h"

#include "game/data/profile/PrefCodec.h"

namespace browser_test {
namespace {

class Purchase : public BrowserTest {
protected:
  // Shoes on offer: a free pair, then a coin pair and a cash pair at the given prices.
  void offerShoes(int coinPrice, int cashPrice = 7) {
    auto& items = wardrobe->itemData[T::Shoes];
    ASSERT_GE(items.size(), 3u);
    items.resize(3);
    items[0].price = 0;
    items[1].price = coinPrice, items[1].price_unit = 1;
    items[2].price = cashPrice, items[2].price_unit = 2;
    coinItem = items[1].id, cashItem = items[2].id;
    open(T::Shoes);
  }
  void tryOn(int id) { tap(cell(id)); }
  void buy() {
    ASSERT_TRUE(popup->isOpen());
    popup->buyButton()->click();
    settleAll();
  }
  eng::Node* coinPopup() const { return node("Canvas/NotEnoughCoinPopup"); }
  std::vector<int> stored(const char* key) { return stylora::getIntList(key); }
  int coinItem = 0, cashItem = 0;
};

TEST_F(Purchase, CoinsBuyTheItemWhenTheyCoverThePrice) {
  struct Case {
    int balance, price;
    bool bought;
  };
  for (const Case c : {Case{100, 100, true}, Case{99, 100, false}}) {
    SCOPED_TRACE(std::to_string(c.balance) + " coins for " + std::to_string(c.price));
    eng::prefs().setInt(stylora::GameManager::SOFT_CURRENCY, c.balance);
    eng::prefs().deleteKey(stylora::GameManager::SAVE_BOUGHT_ITEM);
    eng::prefs().deleteKey("BUY_XXX_ITEM_SOFT");
    startWithScreen(101);
    offerShoes(c.price);
    tryOn(coinItem);
    eng::LogCapture log;
    buy();
    if (c.bought) {
      EXPECT_EQ(profile->softCurrency, 0);
      EXPECT_EQ(eng::prefs().getInt(stylora::GameManager::SOFT_CURRENCY, -1), 0);
      EXPECT_EQ(stored(stylora::GameManager::SAVE_BOUGHT_ITEM), std::vector<int>{coinItem});
      EXPECT_EQ(eng::prefs().getInt("BUY_XXX_ITEM_SOFT", 0), 1);
      EXPECT_EQ(item(coinItem).price, 0);
      EXPECT_TRUE(log.contains("analytics: event sinks type=coin placement=normal_buy_item amount=" + std::to_string(c.price) +
                               " level=60 topic_value=" + loader->topic.name + " item=" + std::to_string(coinItem)))
          << "the sinks event";
      advance(0.6);
      EXPECT_FALSE(popup->isOpen());
      // The cell is an owned item's now, worn.
      ItemCell* now = cell(coinItem);
      ASSERT_TRUE(now);
      EXPECT_FALSE(shown(now->priceObject()));
      EXPECT_EQ(now->background()->spriteName(), "ui/tab_on.png");
      // Leaving the tab keeps a bought item on (the try-on rule takes off only locked ones).
      open(T::DressSet);
      EXPECT_EQ(wardrobe->idItemSelected[T::Shoes], coinItem);
    } else {
      EXPECT_EQ(profile->softCurrency, c.balance);
      EXPECT_TRUE(stored(stylora::GameManager::SAVE_BOUGHT_ITEM).empty());
      EXPECT_EQ(item(coinItem).price, c.price);
      EXPECT_TRUE(coinPopup()->activeSelf()) << "the coin pop-up offers free coins";
      auto* offer = coinPopup()->getComponent<stylora::NotEnoughCoinPopup>();
      EXPECT_EQ(offer->actionSource, 11);
      EXPECT_TRUE(offer->isAuto);
      EXPECT_FALSE(popup->buyButton()->interactable());
    }
  }
}

TEST_F(Purchase, ABalanceThatFellWhileThePopUpWasOpenBuysNothing) {
  startWithScreen(101);
  offerShoes(100);
  tryOn(coinItem);
  ASSERT_TRUE(popup->buyButton()->interactable());
  profile->softCurrencyChanged(60);  // spent elsewhere meanwhile
  buy();
  EXPECT_EQ(profile->softCurrency, 60);
  EXPECT_EQ(item(coinItem).price, 100);
  EXPECT_TRUE(coinPopup()->activeSelf());
  // Nor can the buy path be talked into a negative balance directly.
  EXPECT_EQ(stylora::purchase::BuyItem(1, 100, 1, nullptr), stylora::purchase::BuyOutcome::NotEnoughCoins);
  EXPECT_EQ(profile->softCurrency, 60);
}

TEST_F(Purchase, TwoBuyTapsBuyOnce) {
  startWithScreen(101);
  offerShoes(100);
  tryOn(coinItem);
  popup->buyButton()->click();
  popup->buyButton()->click();
  settleAll();
  EXPECT_EQ(profile->softCurrency, 400);
  EXPECT_EQ(stored(stylora::GameManager::SAVE_BOUGHT_ITEM), std::vector<int>{coinItem});
}

TEST_F(Purchase, CashItemsAreBoughtWithCashAndCannotBeHired) {
  startWithScreen(101);
  offerShoes(100, 7);
  tryOn(cashItem);
  EXPECT_FALSE(popup->hireButton()->node().activeSelf());
  EXPECT_EQ(popup->buyButton()->node().find("Icon")->getComponent<eng::UiImage>()->spriteName(), "icon_hard");
  eng::LogCapture log;
  buy();
  EXPECT_EQ(profile->hardCurrency, 13);
  EXPECT_EQ(profile->softCurrency, 500);
  EXPECT_EQ(eng::prefs().getInt("BUY_XXX_ITEM_SOFT", 0), 0);
  EXPECT_EQ(stored(stylora::GameManager::SAVE_BOUGHT_ITEM), std::vector<int>{cashItem});
  EXPECT_TRUE(log.contains("analytics: event sinks type=cash placement=normal_buy_item amount=7"));

  // Too little cash: the shop would open; this screen has none, so the button just stops.
  startWithScreen(101);
  offerShoes(100, 50);
  tryOn(cashItem);
  buy();
  EXPECT_EQ(profile->hardCurrency, 13);
  EXPECT_FALSE(popup->buyButton()->interactable());
  EXPECT_FALSE(coinPopup()->activeSelf());
}

TEST_F(Purchase, TheHireButtonFollowsTheAdNetwork) {
  startWithScreen(101);
  offerShoes(100);
  ads->ready = false;
  tryOn(coinItem);
  auto* hire = popup->hireButton();
  EXPECT_FALSE(hire->interactable());
  EXPECT_TRUE(hire->node().find("Unavailable")->activeSelf());
  eng::LogCapture log;
  ads->ready = true;
  stylora::Ads::instance()->OnAvailabilityChanged();
  EXPECT_TRUE(hire->interactable());
  EXPECT_FALSE(hire->node().find("Unavailable")->activeSelf());
  EXPECT_TRUE(log.contains("analytics: event ad_reward_prompt placement="));
  EXPECT_EQ(hire->node().find("Description")->getComponent<eng::LocalizedText>()->entry(), "hire_description");
}

TEST_F(Purchase, AHireAppliesToTheItemAskedForWhateverIsOpenWhenTheRewardLands) {
  startWithScreen(101);
  offerShoes(100);
  // The pop-up opened again and again: one hire tap asks for one ad.
  for (int i = 0; i < 3; ++i) {
    tryOn(coinItem);
    if (i < 2) popup->ClosePopup(), advance(0.5);
  }
  popup->hireButton()->click();
  popup->hireButton()->click();
  EXPECT_EQ(ads->shown, 1);
  // The player moves on to the dresses before the video ends.
  open(T::DressSet);
  const int dressAtSameIndex = wardrobe->itemData[T::DressSet][1].id;
  const int dressPrice = wardrobe->itemData[T::DressSet][1].price;
  stylora::Ads::instance()->OnAdRewarded({});
  settleAll();
  EXPECT_EQ(profile->saveHireID, std::vector<int>{coinItem});
  EXPECT_EQ(profile->saveHireTime, std::vector<int>{int(kStart) + 12 * 3600});
  EXPECT_EQ(profile->saveOldPrice, std::vector<int>{100});
  EXPECT_EQ(stored(stylora::GameManager::HIRE_ID), std::vector<int>{coinItem});
  EXPECT_EQ(eng::prefs().getInt("BUY_XXX_ITEM_AD", 0), 1);
  EXPECT_EQ(item(coinItem).price, -1);
  EXPECT_EQ(item(dressAtSameIndex).price, dressPrice) << "the open type's item is not the one hired";
  // Back on the shoes the hired pair counts down.
  open(T::Shoes);
  ASSERT_TRUE(cell(coinItem));
  EXPECT_EQ(cell(coinItem)->hireTime()->text(), "12:00");
}

TEST_F(Purchase, HireHoursStayWithinAYear) {
  struct Case {
    float setting;
    int64_t seconds;
    bool logged;
  };
  const Case cases[] = {{12.f, 43200, false}, {0.5f, 1800, false}, {8760.f, 8760 * 3600, false},
                        {0.f, 60, true},      {-3.f, 60, true},    {100000.f, 8760 * 3600, true}};
  for (const Case& c : cases) {
    eng::LogCapture log;
    EXPECT_EQ(stylora::purchase::hireSeconds(c.setting), c.seconds) << c.setting;
    EXPECT_EQ(log.contains("hire_time"), c.logged) << c.setting;
  }
  EXPECT_EQ(stylora::purchase::HireTimeLeft(11 * 3600 + 59 * 60 + 59), "11:59");
  EXPECT_EQ(stylora::purchase::HireTimeLeft(30), "00:00");
  EXPECT_EQ(stylora::purchase::HireTimeLeft(-5), "00:00");
  EXPECT_EQ(stylora::purchase::HireTimeLeft(150 * 3600), "150:00");
}

TEST_F(Purchase, AHireThatRanOutWhileTheGameWasClosedEndsAtTheNextMatch) {
  startWithScreen(101);
  offerShoes(100);
  const int other = 999999;  // a second hire, for an item of another topic, still running
  profile->saveHireID = {other};
  profile->saveHireTime = {int(kStart) + 48 * 3600};
  profile->saveOldPrice = {35};
  profile->SetHireItem();
  tryOn(coinItem);
  popup->hireButton()->click();
  stylora::Ads::instance()->OnAdRewarded({});
  settleAll();
  ASSERT_EQ(profile->saveHireID, (std::vector<int>{other, coinItem}));

  // Closed for 13 hours; the next start reads the profile from the store.
  clock->advance(13 * 3600);
  profile->saveHireID.clear(), profile->saveHireTime.clear(), profile->saveOldPrice.clear();
  startWithScreen(101);
  EXPECT_EQ(item(coinItem).price, -1) << "before the match start's expiry the item still reads as hired";
  EXPECT_EQ(stylora::purchase::SetPriceHireItem(), 1);
  EXPECT_EQ(item(coinItem).price, 100);
  EXPECT_EQ(profile->saveHireID, std::vector<int>{other});
  EXPECT_EQ(stored(stylora::GameManager::HIRE_ID), std::vector<int>{other});
  EXPECT_EQ(stored(stylora::GameManager::HIRE_TIME), std::vector<int>{int(kStart) + 48 * 3600});
  EXPECT_EQ(stored(stylora::GameManager::OLD_PRICE), std::vector<int>{35});
}

TEST_F(Purchase, ACountdownThatReachesZeroLocksTheCellAgain) {
  startWithScreen(101);
  auto& items = wardrobe->itemData[T::Shoes];
  items.resize(3);
  const int hired = items[1].id;
  items[1].price = -1;
  profile->saveHireID = {hired};
  profile->saveHireTime = {int(kStart) + 30};
  profile->saveOldPrice = {80};
  open(T::Shoes);
  ASSERT_TRUE(cell(hired));
  EXPECT_EQ(cell(hired)->hireTime()->text(), "00:00");
  // On the expiry's own second the hire still runs, and the strip is not drawn again and again.
  clock->advance(30);
  ItemCell* before = cell(hired);
  const uint64_t token = before->drawToken;
  advance(0.8);
  EXPECT_EQ(item(hired).price, -1);
  EXPECT_EQ(cell(hired)->drawToken, token);
  clock->advance(1);
  advance(0.8);
  settleAll();
  EXPECT_EQ(item(hired).price, 80);
  EXPECT_TRUE(profile->saveHireID.empty());
  ItemCell* now = cell(hired);
  ASSERT_TRUE(now);
  EXPECT_TRUE(shown(now->priceObject()));
  EXPECT_FALSE(shown(now->hireTime() ? &now->hireTime()->node() : nullptr));
}

TEST_F(Purchase, ARewardThatLandsAfterTheMatchEndedIsStillStored) {
  startWithScreen(101);
  advance(2.5);  // the ad service starts and takes the network's reports
  offerShoes(100);
  const int asked = coinItem;
  tryOn(asked);
  popup->hireButton()->click();
  // The match ends (a new match scene takes its place, with its own copy of the services that
  // goes away again) before the video reports the reward.
  startWithScreen(101);
  ads->reward();
  settleAll();
  EXPECT_EQ(profile->saveHireID, std::vector<int>{asked});
  EXPECT_EQ(eng::prefs().getInt("BUY_XXX_ITEM_AD", 0), 1);
  ASSERT_TRUE(find(asked).item);
  EXPECT_EQ(find(asked).item->price, -1) << "the match now on the scene sees the hire too";
}

}  // namespace
}  // namespace browser_test

namespace browser_test {
namespace {

TEST_F(Purchase, WithoutAFreeOfferTheCoinPopUpOnlyLeadsToTheShop) {
  startWithScreen(101);
  auto* fc = stylora::FirebaseController::instance();
  ASSERT_FALSE(fc->packageDetail.free_data.empty()) << "the built-in settings hold a free offer";
  struct Case {
    bool offer;
  };
  const auto saved = fc->packageDetail.free_data;
  for (const Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.offer ? "with an offer" : "without one");
    fc->packageDetail.free_data = c.offer ? saved : decltype(saved){};
    eng::prefs().setInt(stylora::GameManager::SOFT_CURRENCY, 10);
    startWithScreen(101);
    offerShoes(100);
    tryOn(coinItem);
    buy();
    ASSERT_TRUE(coinPopup()->activeSelf());
    for (const char* part : {"Box/WatchButton", "Box/Value", "Box/RewardImage", "Box/Or"})
      EXPECT_EQ(shown(coinPopup()->find(part)), c.offer) << part;
    EXPECT_TRUE(shown(coinPopup()->find("Box/ShopButton")));
  }
  fc->packageDetail.free_data = saved;
}

}  // namespace
}  // namespace browser_test
