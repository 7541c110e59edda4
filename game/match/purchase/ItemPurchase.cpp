/*
 * Sells and hires wardrobe items, and ends hires whose time is over. An item's price doubles as
 * its state: above 0 it is for sale, 0 means bought and -1 means hired. A purchase changes
 * currency, profile, wardrobe and strip in one go, while a hire is recorded only when the rewarded
 * ad calls back. Hires live in three parallel profile lists (id, expiry, old price) that must grow
 * and shrink together. Painted make-up types take an extra delayed step that selects the item
 * again, with parts of the screen locked until it has run.
 */
#include "game/match/purchase/ItemPurchase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/Widgets.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/data/profile/PrefKeys.h"
#include "game/data/settings/FirebaseController.h"
#include "game/data/time/WorldTime.h"
#include "game/match/browser/ItemScrollView.h"
#include "game/match/browser/TypeTabs.h"
#include "game/match/flow/MatchSeams.h"
#include "game/match/purchase/PopupBuyAds.h"
#include "game/match/wardrobe/ItemController.h"
#include "game/services/ads/Ads.h"
#include "game/services/sound/SoundController.h"
#include "game/services/tracking/AdjustManager.h"
#include "game/services/tracking/LogTrackingEvent.h"
#include "game/services/tracking/TrackingEvents.h"

namespace stylora::purchase {

namespace {

bool eventMatch() { return LoadData::instance() && LoadData::instance()->isEventMode; }
std::string topicName() { return LoadData::instance() ? LoadData::instance()->topic.name : std::string(); }
// Without a FirebaseController a hire lasts 12 hours.
float hireSetting() { return FirebaseController::instance() ? FirebaseController::instance()->hireTime : 12.f; }

bool paintedType(int type) {
  using namespace TypeID;
  return type == Blush || type == Eyebrows || type == Eyeshadow || type == Lips || type == Mascara;
}

// Dress-up items and hair or lenses are worn as pictures; painted types still need their tool armed.
bool wornAsPicture(const ItemController& ic, int type) {
  return ic.mode == Mode::DressUp || type == TypeID::Hair || type == TypeID::Lens;
}

// The key under which the strip remembers the last selected cell. An accessory uses its child type
// when it has one above 0; other items use their own type.
int keyFor(const ItemController& ic, int type, int itemId) {
  if (type != TypeID::Accessory) return type;
  int sub = ic.GetAccessoryChildType(itemId);
  return sub > 0 ? sub : type;
}

void addCounter(const char* key) { eng::prefs().setInt(key, eng::prefs().getInt(key, 0) + 1); }

std::vector<Item>* listOf(ItemController& ic, int type) {
  auto it = ic.itemData.find(type);
  return it == ic.itemData.end() ? nullptr : &it->second;
}

}  // namespace

double hireHours(float setting) {
  double h = setting;
  // Written as !(h > 0.0) so that NaN is caught as well. Zero and negative settings become 1/60
  // hour, too large ones the maximum, and NaN or infinity 12 hours.
  if (!(h > 0.0) || h > kMaxHireHours) {
    double clamped = h > kMaxHireHours ? kMaxHireHours : 1.0 / 60.0;
    if (!std::isfinite(h)) clamped = 12.0;
    eng::logWarning("hire_time ", setting, " h is outside (0, ", kMaxHireHours, "]; a hire lasts ", clamped, " h");
    return clamped;
  }
  return h;
}

// Rounds down to whole seconds but never below one: 0.5 h gives 1800, while 0.0001 h is 0.36 s and
// becomes 1. A hire thus always ends later than it starts.
int64_t hireSeconds(float setting) {
  int64_t s = int64_t(std::floor(hireHours(setting) * 3600.0));
  return std::max<int64_t>(s, 1);
}

// Seconds are cut off, not rounded: 3725 gives "01:02" and 59 gives "00:00". Negative values show
// as "00:00".
std::string HireTimeLeft(int64_t remaining) {
  if (remaining < 0) remaining = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", (long long)(remaining / 3600), (long long)(remaining % 3600 / 60));
  return buf;
}

// Looks in the open type only, as itemIndex is a place in that type's list. Returns the first hire
// found for the item's id, or 0 for a bad index or an item that is not hired; callers treat 0 as
// no hire.
int64_t GetDateTimeItem(const ItemController& ic, const GameManager& gm, int itemIndex) {
  auto it = ic.itemData.find(ic.typeID);
  if (it == ic.itemData.end() || itemIndex < 0 || size_t(itemIndex) >= it->second.size()) return 0;
  int id = it->second[size_t(itemIndex)].id;
  for (size_t p = 0; p < gm.saveHireID.size() && p < gm.saveHireTime.size(); ++p)
    if (gm.saveHireID[p] == id) return gm.saveHireTime[p];
  return 0;
}

int64_t GetDateTimeItem(int itemIndex) {
  ItemController* ic = ItemController::instance();
  GameManager* gm = GameManager::instance();
  return ic && gm ? GetDateTimeItem(*ic, *gm, itemIndex) : 0;
}

// Without a wardrobe the hires still end in the profile; only the prices on the items are left
// out. Returns how many hires ended.
int EndExpiredHires(ItemController* ic, GameManager& gm, int64_t now) {
  // The shortest list sets the limit, so lists of unequal length are never read past their end.
  size_t n = std::min({gm.saveHireID.size(), gm.saveHireTime.size(), gm.saveOldPrice.size()});
  std::vector<size_t> expired;
  for (size_t p = 0; p < n; ++p)
    if (gm.saveHireTime[p] < now) expired.push_back(p);
  if (ic)
    for (size_t p : expired)
      for (auto& [type, items] : ic->itemData)
        for (Item& i : items)
          if (i.id == gm.saveHireID[p]) {
            i.price = gm.saveOldPrice[p];
            // Leaves this type's list only; the search goes on through the other types, so an item
            // listed under several gets its price back in each.
            break;
          }
  // Erases from the back so that the places still to come stay valid: with 1 and 3 expired,
  // removing 1 first would move the entry at 3 to 2.
  for (auto p = expired.rbegin(); p != expired.rend(); ++p) {
    gm.saveHireID.erase(gm.saveHireID.begin() + long(*p));
    gm.saveHireTime.erase(gm.saveHireTime.begin() + long(*p));
    gm.saveOldPrice.erase(gm.saveOldPrice.begin() + long(*p));
  }
  // Saved after all three lists were shortened, so the stored hires match in length. This also
  // runs when nothing expired.
  gm.SetHireItem();
  if (ic) ic->SetPrice(false);
  return int(expired.size());
}

int SetPriceHireItem() {
  GameManager* gm = GameManager::instance();
  if (!gm) return 0;
  return EndExpiredHires(ItemController::instance(), *gm, WorldTime::GetLocalUnixTime());
}

// Points into the wardrobe's own list. Copy the item if it is needed after the list may have
// changed, as WatchAds does.
const Item* GetItemData() {
  ItemController* ic = ItemController::instance();
  if (!ic) return nullptr;
  std::vector<Item>* list = listOf(*ic, ic->typeID);
  if (!list || ic->currentItemIndex < 0 || size_t(ic->currentItemIndex) >= list->size()) return nullptr;
  return &(*list)[size_t(ic->currentItemIndex)];
}

// Everything that can refuse the purchase is tested first, before a button is locked or currency
// is taken. A priceUnit of 1 pays with soft currency, any other value with hard currency.
BuyOutcome BuyItem(int itemIndex, int price, int priceUnit, ItemCellView*) {
  ItemController* ic = ItemController::instance();
  GameManager* gm = GameManager::instance();
  std::vector<Item>* list = ic ? listOf(*ic, ic->typeID) : nullptr;
  if (!ic || !gm || !list || itemIndex < 0 || size_t(itemIndex) >= list->size()) {
    eng::logWarning("BuyItem: no item ", itemIndex, " in the open type");
    return BuyOutcome::NoItem;
  }
  const bool coins = priceUnit == 1;
  if ((coins ? gm->softCurrency : gm->hardCurrency) < price || price < 0)
    return coins ? BuyOutcome::NotEnoughCoins : BuyOutcome::NotEnoughCash;

  Item& item = (*list)[size_t(itemIndex)];
  if (item.price <= 0) return BuyOutcome::NoItem;  // owned or hired already: nothing to sell twice
  const int type = ic->typeID;
  const int key = keyFor(*ic, type, item.id);
  ItemScrollView* strip = ItemScrollView::instance();
  PopupBuyAds* popup = PopupBuyAds::instance();
  // The tabs are locked from here on, so each way out below has to unlock them again.
  TypeTabs::setAllInteractable(false);
  // Outside the tutorial match the strip position is one more than the list index: item 4 sits at
  // position 5. In the tutorial match it is 4.
  const int position = ItemController::isTutorialMatch() ? itemIndex : itemIndex + 1;
  if (strip) strip->scrollToPosition(position);
  if (popup && popup->buyButton()) popup->buyButton()->setInteractable(false);
  if (strip) {
    // The particles play on the cell last selected for this key; if none is recorded, on the cell
    // at the item's position.
    auto it = strip->recentSelectedID.find(key);
    strip->playBuyParticles(it == strip->recentSelectedID.end() ? strip->cellAt(position) : it->second);
  }
  playSfx("claim_key");

  const Item* offered = GetItemData();
  const int offeredId = offered ? offered->id : item.id;
  if (coins) {
    gm->softCurrencyChanged(gm->softCurrency - price);
  } else {
    gm->hardCurrencyChanged(gm->hardCurrency - price);
  }
  LogTrackingEvent::LogEvent(tracking::kSinks, {{tracking::kType, coins ? tracking::kCoin : tracking::kCash},
                                                {tracking::kPlacement, eventMatch() ? "event_buy_item" : "normal_buy_item"},
                                                {tracking::kAmount, price},
                                                {tracking::kLevel, GameManager::winCount()},
                                                {tracking::kTopicValue, topicName()},
                                                {tracking::kItem, offeredId}});
  if (coins) addCounter(PrefKeys::BUY_XXX_ITEM_SOFT);

  gm->saveID.push_back(item.id);
  // Price 0 marks the item as bought, which is what the test near the top relies on to refuse a
  // second sale.
  ic->SetPriceItem(itemIndex, 0);
  GameManager::SetSaveItem(gm->saveID);

  setPreviewButtonEnabled(true);
  if (strip) strip->refreshPosition(position);
  if (popup) popup->ClosePopup();
  // Worn items unlock the tabs at once. A painted type keeps them locked until GetSprite has
  // selected the item, because switching tabs before that would make it skip the selection.
  if (wornAsPicture(*ic, type))
    TypeTabs::setAllInteractable(true);
  else if (paintedType(type))
    GetSprite(itemIndex, [] { TypeTabs::setAllInteractable(true); });
  else
    TypeTabs::setAllInteractable(true);
  return BuyOutcome::Bought;
}

// Runs when the ad's reward arrives, so the open type may no longer be the one the item came from.
// That is why type and item are passed in and the item is searched for again by id.
void HireItem(int type, const Item& requested) {
  GameManager* gm = GameManager::instance();
  if (!gm) {
    eng::logWarning("HireItem: no profile; the hire of item ", requested.id, " is lost");
    return;
  }
  // The profile first: the reward is the player's even when the match has ended meanwhile.
  gm->saveHireID.push_back(requested.id);
  // Stored as the moment the hire ends: with a setting of 12 that is now plus 43200 seconds.
  gm->saveHireTime.push_back(int(WorldTime::GetLocalUnixTime() + hireSeconds(hireSetting())));
  // The price comes from the copy made before the ad, so it is the real one and not the -1 set
  // below. EndExpiredHires puts it back later.
  gm->saveOldPrice.push_back(requested.price);
  gm->SetHireItem();
  addCounter(PrefKeys::BUY_XXX_ITEM_AD);
  if (AdjustManager* adjust = AdjustManager::instance()) {
    if (eventMatch())
      adjust->PushEvent_Event_buy_item_ad(topicName(), requested.id);
    else
      adjust->PushEvent_Normal_buy_item_ad(topicName(), requested.id);
  }

  ItemController* ic = ItemController::instance();
  std::vector<Item>* list = ic ? listOf(*ic, type) : nullptr;
  // With no wardrobe or no such type the hire stays in the profile and only the display steps are
  // skipped.
  if (!list) return;
  int index = -1;
  for (size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].id == requested.id) index = int(i);
  if (index < 0) return;
  (*list)[size_t(index)].price = -1;
  const int key = keyFor(*ic, type, requested.id);
  if (ItemScrollView* strip = ItemScrollView::instance()) {
    // Refreshes the remembered cell directly when there is one; otherwise the strip is asked to
    // refresh the item by its id.
    auto it = strip->recentSelectedID.find(key);
    if (it != strip->recentSelectedID.end() && it->second)
      strip->UpdateHolder(*it->second, false);
    else
      strip->refreshItem(requested.id);
  }
  ic->CheckRequireItem();
  const bool stillOpen = ic->typeID == type;
  // Only a painted type that is still open goes on to select its item. In the other cases the
  // preview button is enabled here, and just when the type is still on screen.
  if (!stillOpen || wornAsPicture(*ic, type) || !paintedType(type)) {
    if (stillOpen) setPreviewButtonEnabled(true);
    return;
  }
  // Item cells stay locked during the delay in GetSprite; its callback unlocks them and enables
  // the preview button.
  ic->itemElementInteractable = false;
  GetSprite(index, [] {
    setPreviewButtonEnabled(true);
    if (ItemController* now = ItemController::instance()) now->itemElementInteractable = true;
  });
}

void WatchAds() {
  ItemController* ic = ItemController::instance();
  const Item* item = GetItemData();
  if (!ic || !item) {
    eng::logWarning("WatchAds: no item on offer");
    return;
  }
  Ads* ads = Ads::instance();
  if (!ads) {
    eng::logInfo("WatchAds: no ad service on this run; nothing is hired");
    return;
  }
  // What is on offer now is what the reward pays, whatever tab is open when it lands.
  const int type = ic->typeID;
  // A copy, because the pointer leads into the wardrobe's list and the reward may land after that
  // list has changed or gone.
  const Item requested = *item;
  ads->ShowRewardedAdsToGetItem(RewardedPlacement::HireItem,
                                RewardedReward{[type, requested] { HireItem(type, requested); }, nullptr, nullptr});
}

// Selects the item again half a second later, as if it had been clicked, and then calls
// onCompleted. With no wardrobe it returns without that call, so a caller that has locked
// something must make sure there is one.
void GetSprite(int itemIndex, std::function<void()> onCompleted) {
  ItemController* ic = ItemController::instance();
  if (!ic) return;
  const int type = ic->typeID;
  // The lambda captures nothing and takes its values as parameters, which the coroutine keeps in
  // its own frame. Captures would belong to the lambda object, which is gone once GetSprite
  // returns, while the routine is still waiting.
  auto run = [](int type, int itemIndex, std::function<void()> done) -> eng::Routine {
    co_await eng::waitSeconds(0.5);
    ItemController* now = ItemController::instance();
    // itemIndex only has meaning in the type that was open at the call; after a tab change it
    // would select some other item.
    if (now && now->typeID == type) {
      now->SelectOnClick(itemIndex, {}, nullptr);
      if (matchSeams().showMakeupHint) matchSeams().showMakeupHint();
    }
    // Runs even when the selection was skipped, so the tabs or cells locked by the caller are
    // released either way.
    if (done) done();
  };
  eng::startRoutine(run(type, itemIndex, std::move(onCompleted)), &ic->node());
}

}  // namespace stylora::purchase
