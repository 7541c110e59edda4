/*
 * Runs the buy pop-up of a match from opening to closing. InitPopup stores the offer, makes it the
 * wardrobe's current item, takes the item strip out of play and wires the two buttons. A buy tap
 * then compares the live balance with the price and goes either to purchase::BuyItem or to the
 * coin pop-up or shop, while a hire tap asks for the ad and closes. Balance changes rebuild the
 * buy button, and loaded ads refresh the hire button. ClosePopup gives the strip back, and
 * closing_ keeps late taps and events out until the next InitPopup.
 */
#include "game/match/purchase/PopupBuyAds.h"

#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/data/loading/LoadData.h"
#include "game/data/settings/FirebaseController.h"
#include "game/match/browser/ItemScrollView.h"
#include "game/match/flow/MatchSeams.h"
#include "game/match/purchase/ItemPurchase.h"
#include "game/match/wardrobe/ItemController.h"
#include "game/services/ads/Ads.h"
#include "game/services/tracking/AdjustManager.h"
#include "game/services/tracking/LogTrackingEvent.h"
#include "game/services/tracking/TrackingEvents.h"
#include "game/ui/CurrencyFly.h"
#include "game/ui/NotEnoughCoinPopup.h"
#include "game/ui/PanelTransition.h"
#include "game/ui/RewardedHooks.h"

namespace stylora {

namespace {
std::string topicName() { return LoadData::instance() ? LoadData::instance()->topic.name : std::string(); }
bool eventMatch() { return LoadData::instance() && LoadData::instance()->isEventMode; }

// Whole hours print without a decimal, others with one: 12 gives "12" and 1.5 gives "1.5".
// hireHours clamps the setting to a year at most, so the cast to int64_t cannot overflow.
std::string hoursText(float setting) {
  double h = purchase::hireHours(setting);
  char buf[32];
  if (h == double(int64_t(h)))
    std::snprintf(buf, sizeof buf, "%lld", (long long)h);
  else
    std::snprintf(buf, sizeof buf, "%.1f", h);
  return buf;
}

// Scene paths may start with a slash, which is cut before the search from the root:
// "/Canvas/ShopPanel" is looked up as "Canvas/ShopPanel". An empty path or a lone slash gives
// nullptr.
eng::Node* findFromRoot(const eng::Node& from, const std::string& path) {
  eng::Node* root = const_cast<eng::Node&>(from).root();
  std::string p = !path.empty() && path[0] == '/' ? path.substr(1) : path;
  return root && !p.empty() ? root->find(p) : nullptr;
}
}  // namespace

// The quoted names are the keys used by the scene data and differ from the members: "shopPanel"
// fills shopPanelPath.
void PopupBuyAds::fields(eng::FieldList& f) {
  f("notEnoughCoinPopup", notEnoughCoinPopupPath), f("shopPanel", shopPanelPath);
}

void PopupBuyAds::onInstanceAwake() {
  buyButton_ = bind<eng::Button>("Box/BuyButton");
  hireButton_ = bind<eng::Button>("Box/HireButton");
  closeButton_ = bind<eng::Button>("Box/CloseButton");
  currencyText_ = bind<eng::Label>("Box/BuyButton/Text");
  currencyIcon_ = bind<eng::UiImage>("Box/BuyButton/Icon");
  description_ = bind<eng::Label>("Box/Description");
  hireDescription_ = bind<eng::Label>("Box/HireButton/Description");
  if (closeButton_) closeButton_->setOnClick([this] { ClosePopup(); });
  // Before the match flow starts: its first step ends the hires that ran out.
  matchSeams().endExpiredHires = [] { purchase::SetPriceHireItem(); };
  if (!isOpen()) node().setActive(false);
}

void PopupBuyAds::onStart() {
  // observing_ records that the observer was really added, so onDestroy removes it only in that
  // case.
  if (GameManager* gm = GameManager::instance()) {
    gm->addObserver(this);
    observing_ = true;
  }
  // The ad service reports which item a hire or a coin offer was about.
  if (!Ads::screens.currentItemId)
    Ads::screens.currentItemId = []() -> std::optional<int> {
      // Looked up at each call, so the answer follows the item open at that moment. The lambda
      // captures nothing of the pop-up and can outlive it.
      const Item* i = purchase::GetItemData();
      return i ? std::optional<int>(i->id) : std::nullopt;
    };
}

void PopupBuyAds::onDestroy() {
  stopFollowingAds();
  matchSeams().endExpiredHires = nullptr;
  if (observing_)
    if (GameManager* gm = GameManager::instance()) gm->removeObserver(this);
}

bool PopupBuyAds::isOpen() const { return panelOpen(node()); }

void PopupBuyAds::InitPopup(int _id, int _price, int _priceUnit, ItemCellView* _itemViewsHolder) {
  id = _id, price = _price, priceUnit = _priceUnit, itemViewsHolder = _itemViewsHolder;
  // Read before closing_ is reset: a pop-up still in its closing motion may count as open, and it
  // has to be shown again all the same.
  const bool wasClosing = closing_;
  closing_ = false;
  // GetItemData reads this index, so it must be set before the hire button's tracking and any tap
  // ask for the item.
  if (ItemController* ic = ItemController::instance()) ic->currentItemIndex = _id;
  if (!isOpen() || wasClosing) ShowPanel(node());
  // Drops the subscription of an earlier opening first; otherwise each reopening would add one
  // more listener.
  stopFollowingAds();
  rewardLoaded_ = Ads::OnRewardLoaded.add(node(), [this] { SetHireButtonActive(); });
  if (ItemScrollView* strip = ItemScrollView::instance()) {
    strip->setViewportShown(false);
    strip->setTakesTaps(false);
  }
  // Without the settings controller the text falls back to 12 hours.
  const float hire = FirebaseController::instance() ? FirebaseController::instance()->hireTime : 12.f;
  if (hireDescription_)
    if (auto* lt = hireDescription_->node().getComponent<eng::LocalizedText>()) lt->setArgument(hoursText(hire));
  if (currencyText_) currencyText_->setText(std::to_string(price));
  ReInitBuyButton();
  if (hireButton_) {
    // Exactly one handler, however often the pop-up opens: one tap asks for one ad.
    hireButton_->clearHandlers();
    // The button goes dead and ClosePopup ends the ad subscription, so a freshly loaded ad cannot
    // enable it again during the closing motion.
    hireButton_->setOnClick([this] {
      purchase::WatchAds();
      if (hireButton_) hireButton_->setInteractable(false);
      ClosePopup();
    });
  }
  SetHireButtonActive();
}

// Also runs on balance changes, which is how a buy button disabled by shortage() comes back to
// life.
void PopupBuyAds::ReInitBuyButton() {
  const bool coins = priceUnit == 1;
  if (currencyIcon_) {
    currencyIcon_->setSprite(eng::loadUiSprite(coins ? "ui:icon_soft" : "ui:icon_hard"));
    if (auto* rt = eng::RectTransform::of(currencyIcon_->node())) rt->setSizeDelta(coins ? eng::Vec2{34, 39} : eng::Vec2{50, 36});
  }
  // Only coin offers can be hired; a cash offer hides the button.
  if (hireButton_) hireButton_->node().setActive(coins);
  if (buyButton_) buyButton_->node().setActive(true);
  if (description_)
    if (auto* lt = description_->node().getComponent<eng::LocalizedText>()) {
      lt->setEntry(coins ? "popup_confirm_description_coin" : "popup_confirm_description_cash");
      lt->setArgument(std::to_string(price));
    }
  if (!buyButton_) return;
  buyButton_->clearHandlers();
  buyButton_->setInteractable(true);
  buyButton_->setOnClick([this] { BuyTapped(); });
}

void PopupBuyAds::BuyTapped() {
  // A tap that lands during the closing motion is dropped, so one offer cannot be sold twice.
  if (closing_ || !isOpen()) return;
  GameManager* gm = GameManager::instance();
  const bool coins = priceUnit == 1;
  // With no profile the balance counts as 0, so a positive price ends in the shortage path.
  const int balance = gm ? (coins ? gm->softCurrency : gm->hardCurrency) : 0;
  // The balance as it is now: coins spent elsewhere while the pop-up was open do not buy.
  if (balance < price) {
    shortage();
    return;
  }
  const Item* item = purchase::GetItemData();
  const int itemId = item ? item->id : 0;
  if (AdjustManager* adjust = AdjustManager::instance()) {
    if (coins)
      eventMatch() ? adjust->PushEvent_Event_buy_item_soft(topicName(), itemId) : adjust->PushEvent_Normal_buy_item_soft(topicName(), itemId);
    else
      eventMatch() ? adjust->PushEvent_Event_buy_item_hard(topicName(), itemId) : adjust->PushEvent_Normal_buy_item_hard(topicName(), itemId);
  }
  // BuyItem checks the balance itself as well, so its answer decides, not the check above.
  if (purchase::BuyItem(id, price, priceUnit, itemViewsHolder) != purchase::BuyOutcome::Bought) shortage();
}

// The pop-up stays open behind the coin pop-up or shop. The buy button stays disabled until the
// offer's own currency changes and ReInitBuyButton runs.
void PopupBuyAds::shortage() {
  if (buyButton_) buyButton_->setInteractable(false);
  if (priceUnit == 1) {
    eng::Node* n = findFromRoot(node(), notEnoughCoinPopupPath);
    auto* coinPopup = n ? n->getComponent<NotEnoughCoinPopup>() : nullptr;
    if (!coinPopup) {
      eng::logWarning("PopupBuyAds: too few coins and no coin pop-up on this screen");
      return;
    }
    coinPopup->SetActionSource(placement::NotEnoughCoinBuyItem);
    coinPopup->SetAuto(true);
    // Both value hooks are filled only when empty, so a source set elsewhere stays in charge.
    if (!coinPopup->topicValue) coinPopup->topicValue = [] { return topicName(); };
    if (!coinPopup->itemValue)
      coinPopup->itemValue = []() -> std::optional<int> {
        const Item* i = purchase::GetItemData();
        return i ? std::optional<int>(i->id) : std::nullopt;
      };
    ShowPanel(coinPopup->node());
    return;
  }
  eng::Node* shop = findFromRoot(node(), shopPanelPath);
  if (!shop) {
    eng::logWarning("PopupBuyAds: too little cash and no shop on this screen");
    return;
  }
  ShowPanel(*shop);
}

// Called on opening and again on each loaded reward while the pop-up follows the ads. Button and
// "Unavailable" mark show opposite states.
void PopupBuyAds::SetHireButtonActive() {
  if (!hireButton_) return;
  Ads* ads = Ads::instance();
  const bool ready = ads && ads->RewardedVideoAvailable(RewardedPlacement::HireItem);
  hireButton_->setInteractable(ready);
  if (eng::Node* mark = hireButton_->node().find("Unavailable")) mark->setActive(!ready);
  if (!ready) return;
  std::vector<TrackingParameter> p{{tracking::kPlacement, Ads::GetRewardedPlacementName(RewardedPlacement::HireItem)},
                                   {tracking::kTopicValue, topicName()}};
  if (const Item* i = purchase::GetItemData()) p.emplace_back(tracking::kItem, i->id);
  LogTrackingEvent::LogEvent(tracking::kAdRewardPrompt, p);
}

// 0 means no subscription, so a repeated call does nothing.
void PopupBuyAds::stopFollowingAds() {
  if (rewardLoaded_) Ads::OnRewardLoaded.remove(rewardLoaded_);
  rewardLoaded_ = 0;
}

void PopupBuyAds::ClosePopup() {
  // Comes before the early return, so even a call on a closed pop-up gives the strip back.
  if (ItemScrollView* strip = ItemScrollView::instance()) {
    strip->setViewportShown(true);
    strip->setTakesTaps(true);
  }
  stopFollowingAds();
  if (!isOpen() || closing_) return;
  closing_ = true;
  ClosePanel(node());
}

void PopupBuyAds::onSoftCurrencyChanged(int) {
  // A coin change matters only to a coin offer. During closing it is ignored, because
  // ReInitBuyButton would enable the buy button again.
  if (isOpen() && !closing_ && priceUnit == 1) ReInitBuyButton();
}
void PopupBuyAds::onHardCurrencyChanged(int) {
  if (isOpen() && !closing_ && priceUnit != 1) ReInitBuyButton();
}

}  // namespace stylora
