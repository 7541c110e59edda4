/*
 * Runs a pop-up that gives free coins for a rewarded ad once a cooldown is over, and can also lead
 * to the shop. onEnable() lays it out, then either checks the watch button or starts a one-second
 * countdown that ends in the same check. A finished ad leads to Claim(), which stores the claim
 * time and the coins; remaining() counts from that stored time.
 */
#include "game/ui/NotEnoughCoinPopup.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/motion/Tween.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/data/profile/GameManager.h"
#include "game/data/settings/FirebaseController.h"
#include "game/data/texts/LanguageData.h"
#include "game/data/time/WorldTime.h"
#include "game/services/tracking/LogTrackingEvent.h"
#include "game/ui/PanelTransition.h"
#include "game/ui/RewardedHooks.h"

namespace stylora {

// Minutes are not split into hours: 75 gives "01:15" and 6000 gives "100:00". Negative input shows
// as "00:00".
std::string minutesSeconds(long long seconds) {
  if (seconds < 0) seconds = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", seconds / 60, seconds % 60);
  return buf;
}

namespace {
const FreeData* firstFree() {
  FirebaseController* fc = FirebaseController::instance();
  if (!fc || fc->packageDetail.free_data.empty()) return nullptr;
  return &fc->packageDetail.free_data.front();
}
}  // namespace

int NotEnoughCoinPopup::freeValue() const {
  const FreeData* f = firstFree();
  return f ? f->value : 0;
}

int NotEnoughCoinPopup::cooldown() const {
  const FreeData* f = firstFree();
  return f ? f->cooldown_time : 0;
}

// Seconds until the next free claim; zero or less means the cooldown is over. With a claim at
// 1000, a cooldown of 300 and the time now 1120, 180 are left.
long long NotEnoughCoinPopup::remaining() const {
  long long last = eng::prefs().getInt(LAST_TIME_CLAIM_FREE_ADS, 0);
  return last + cooldown() - WorldTime::GetLocalUnixTime();
}

void NotEnoughCoinPopup::onAwake() {
  box_ = bind<eng::Node>("Box");
  title_ = bind<eng::Label>("Box/Title");
  value_ = bind<eng::Label>("Box/Value");
  remain_ = bind<eng::Label>("Box/Remain");
  watch_ = bind<eng::Button>("Box/WatchButton");
  shop_ = bind<eng::Button>("Box/ShopButton");
  close_ = bind<eng::Button>("Box/CloseButton");
  or_ = bind<eng::Node>("Box/Or");
  rewardImage_ = bind<eng::Node>("Box/RewardImage");
  if (watch_) watch_->setOnClick([this] { WatchAds(); });
  if (shop_) shop_->setOnClick([this] { ShowShopPanel(); });
  if (close_) close_->setOnClick([this] { ClosePanel(); });
}

// isAuto picks between two forms: out of coins, with the shop button, or just the free offer, each
// with its own height and watch button position. The "Or" node shows only when both choices do.
void NotEnoughCoinPopup::layout() {
  if (title_)
    if (auto* lt = title_->node().getComponent<eng::LocalizedText>()) lt->setEntry(isAuto ? "not_enough_coin" : "free_coin");
  if (box_)
    if (auto* rt = eng::RectTransform::of(*box_)) rt->setSizeDelta({rt->sizeDelta().x, isAuto ? autoHeight : offerHeight});
  if (watch_)
    if (auto* rt = eng::RectTransform::of(watch_->node())) rt->setAnchoredY(isAuto ? autoWatchY : offerWatchY);
  // Without a free offer in the settings there is nothing to watch for: the pop-up is only the
  // way to the shop (or a plain notice).
  const bool offer = firstFree() != nullptr;
  if (shop_) shop_->node().setActive(isAuto);
  if (or_) or_->setActive(isAuto && offer);
  for (eng::Node* n : {watch_ ? &watch_->node() : nullptr, value_ ? &value_->node() : nullptr,
                       remain_ ? &remain_->node() : nullptr, rewardImage_})
    if (n) n->setActive(offer);
}

// Undoes what the last claim left behind, as GetFreeAds() sets claiming_ and locks both buttons.
// isAuto must be set before this runs, because layout() reads it.
void NotEnoughCoinPopup::onEnable() {
  claiming_ = false;
  if (shop_) shop_->setInteractable(true);
  if (close_) close_->setInteractable(true);
  layout();
  if (!firstFree()) eng::logWarning("NotEnoughCoinPopup: the setting has no free offer; nothing to watch for");
  if (value_) value_->setText("x" + std::to_string(freeValue()));
  tick_.stop();
  if (remaining() <= 0) {
    CheckButton();
  } else {
    GetRemainTime();
    tick_ = eng::every(1.0, [this] { GetRemainTime(); }, &node(), eng::TimeBase::Real);
  }
  // An ad may finish loading after the pop-up opens. During a cooldown CheckButton() is held back,
  // as it would replace the countdown text.
  whenRewardLoaded(node(), [this] {
    if (remaining() <= 0) CheckButton();
  });
}

void NotEnoughCoinPopup::onDisable() {
  // The offer form lasts for one opening: isAuto has to be set to false again before the next.
  isAuto = true;
  tick_.stop();
}

void NotEnoughCoinPopup::GetRemainTime() {
  long long left = remaining();
  if (left <= 0) {
    tick_.stop();
    CheckButton();
    return;
  }
  if (remain_) remain_->setText(minutesSeconds(left));
  setWatch(false);
}

bool NotEnoughCoinPopup::watchReady() const {
  return firstFree() && remaining() <= 0 && rewardedAvailable(actionSource);
}

// Logs the prompt event whenever it finds the button ready, so a call does more than refresh the
// display.
void NotEnoughCoinPopup::CheckButton() {
  if (remain_) remain_->setText(LanguageData::notEnoughCoinRemainText);
  bool ready = watchReady();
  if (ready) {
    std::vector<TrackingParameter> p{{"placement", rewardedPlacementName(actionSource)}};
    if (topicValue) p.emplace_back("topic_value", topicValue());
    if (auto item = itemValue ? itemValue() : std::nullopt) p.emplace_back("item", *item);
    LogTrackingEvent::LogEvent("ad_reward_prompt", p);
  }
  setWatch(ready);
}

void NotEnoughCoinPopup::setWatch(bool ready) {
  if (!watch_) return;
  if (auto* img = watch_->node().getComponent<eng::UiImage>())
    if (auto s = eng::loadUiSprite(ready ? buttonActive : buttonInactive)) img->setSprite(s);
  watch_->setInteractable(ready);
  // The mark is found by position, as the button's third child, so the order of the children
  // matters.
  if (eng::Node* mark = watch_->node().child(2)) mark->setActive(!ready);
}

// Turns the button off first, so another tap cannot start a second ad. The amount, source, topic
// and item are copied now because the pop-up may be gone when the reward arrives; the callback
// checks alive before it uses any member.
void NotEnoughCoinPopup::WatchAds() {
  setWatch(false);
  int amount = freeValue();
  int source = actionSource;
  std::string topic = topicValue ? topicValue() : std::string();
  std::optional<int> item = itemValue ? itemValue() : std::nullopt;
  showRewarded(actionSource, [this, alive = alive_, amount, source, topic, item] {
    if (*alive) {
      GetFreeAds();
      return;
    }
    // The pop-up has gone: what was earned is stored all the same.
    Claim(amount, source, topic, item);
  }, &node());
}

// Works from its arguments alone, so it does not need the pop-up's state. Saving the time starts
// the next cooldown.
void NotEnoughCoinPopup::Claim(int amount, int source, const std::string& topic, std::optional<int> item) {
  eng::prefs().setInt(LAST_TIME_CLAIM_FREE_ADS, int(WorldTime::GetLocalUnixTime()));
  if (GameManager* gm = GameManager::instance()) gm->softCurrencyChanged(gm->softCurrency + amount);
  std::vector<TrackingParameter> p{{"type", "coin"},
                                   {"amount", amount},
                                   {"level", GameManager::winCount()},
                                   {"placement", rewardedPlacementName(source)}};
  if (!topic.empty()) p.emplace_back("topic_value", topic);
  if (item) p.emplace_back("item", *item);
  LogTrackingEvent::LogEvent("source", p);
}

// claiming_ limits this to one claim per opening. The coins are stored before they fly, and the
// buttons stay locked until the landing closes the panel.
void NotEnoughCoinPopup::GetFreeAds() {
  if (claiming_) return;
  claiming_ = true;
  int amount = freeValue();
  Claim(amount, actionSource, topicValue ? topicValue() : std::string(), itemValue ? itemValue() : std::nullopt);
  if (onClaimed) onClaimed();
  if (shop_) shop_->setInteractable(false);
  if (close_) close_->setInteractable(false);
  eng::Node* self = &node();
  // Holds the node and the alive flag instead of this, and closes only a pop-up that still exists
  // and is active. The stylora:: prefix is needed because the member ClosePanel() hides the free
  // function.
  auto landed = [self, alive = alive_] {
    if (*alive && self->activeSelf()) stylora::ClosePanel(*self, 0.4f);
  };
  if (flyCoins) flyCoins(amount, rewardImage_ ? *rewardImage_ : node(), landed);
  else landed();
}

void NotEnoughCoinPopup::ShowShopPanel() {
  ClosePanel();
  if (openShop) openShop();
  else eng::logDebug("NotEnoughCoinPopup: no shop on this screen");
}

// A closePanel hook, when set, replaces the default closing.
void NotEnoughCoinPopup::ClosePanel() {
  if (closePanel) closePanel(node());
  else stylora::ClosePanel(node());
}

void NotEnoughCoinPopup::fields(eng::FieldList& f) {
  f("buttonActive", buttonActive), f("buttonInactive", buttonInactive);
  f("autoHeight", autoHeight), f("offerHeight", offerHeight);
  f("autoWatchY", autoWatchY), f("offerWatchY", offerWatchY), f("actionSource", actionSource);
}

}  // namespace stylora
