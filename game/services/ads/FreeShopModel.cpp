/*
 * Drives one free shop offer that is paid for by watching an ad, and builds the row of such
 * offers. Init fills in the offer, OnClick hands a claim to the ad service, and once the ad is
 * earned Claim stores the time and the credit before the screen plays its effect. All offers share
 * that stored time, and onUpdate compares it with the clock to switch between countdown and ready.
 * Button state also depends on ad availability, which arrives through Ads::OnRewardLoaded while
 * the offer is enabled.
 */
#include "game/services/ads/FreeShopModel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/Widgets.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/data/time/WorldTime.h"
#include "game/services/ads/Ads.h"
#include "game/services/tracking/LogTrackingEvent.h"
#include "game/services/tracking/TrackingEvents.h"
#include "game/ui/CurrencyFly.h"

namespace stylora {

namespace {

// The currency is compared without regard to case, so "Hard" and "HARD" both mean cash; any other
// text means coins. The unsigned char parameter matters because toupper is undefined for negative
// values.
bool isHard(const FreeData& d) {
  std::string t = d.currency_type;
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return t == "HARD";
}

}  // namespace

// Translates the way the shop was opened into the placement its free offers report. Opening it for
// a cash item has no placement of its own and keeps the current one.
RewardedPlacement freeCoinPlacementFor(ShopPlacement from, RewardedPlacement current) {
  switch (from) {
    case ShopPlacement::ClickHome: return RewardedPlacement::FreeCoinShopHome;
    case ShopPlacement::ClickAddCoin: return RewardedPlacement::FreeCoinAddCoin;
    case ShopPlacement::ClickAddCash: return RewardedPlacement::FreeCoinAddCash;
    case ShopPlacement::ClickBuyMoreJoinEvent: return RewardedPlacement::FreeCoinNotEnoughCoinJoinEvent;
    case ShopPlacement::ClickBuyMorePlayEvent: return RewardedPlacement::FreeCoinNotEnoughCoinPlayEvent;
    case ShopPlacement::ClickBuyMoreBuyItemCoin: return RewardedPlacement::FreeCoinNotEnoughCoinBuyItem;
    case ShopPlacement::ClickBuyItemCash: return current;
  }
  return current;
}

std::optional<FreeData> firstFreeOffer(const PackageDetail& detail) {
  if (detail.free_data.empty()) return std::nullopt;
  return detail.free_data.front();
}

std::string FreeShopModel::RemainingText(int64_t seconds) {
  // Minutes are not folded into hours: 125 seconds give "02m05s" and 3700 give "61m40s".
  if (seconds < 0) seconds = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lldm%02llds", static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
  return buf;
}

int64_t FreeShopModel::Remaining() const {
  // Zero or less means the offer is ready. A claim at 1000 with a cooldown of 300 leaves 200 at
  // time 1100. With no claim stored the time reads as 0, which is long past.
  return int64_t(eng::prefs().getInt(LAST_TIME_CLAIM_FREE_ADS, 0)) + data.cooldown_time - WorldTime::GetLocalUnixTime();
}

// Set freeCoinPlacement before calling this: RefreshButton checks availability for that placement
// and may already log the prompt with it.
void FreeShopModel::Init(const FreeData& offer) {
  data = offer;
  initialised_ = true;
  available_ = Remaining() <= 0;
  if (amount_) amount_->setText(std::to_string(data.value));
  if (icon_) icon_->setSprite(eng::loadUiSprite(isHard(data) ? "ui:icon_hard" : "ui:icon_soft"));
  showState();
  RefreshButton();
}

void FreeShopModel::showState() {
  if (time_) {
    time_->node().setActive(!available_);
    if (!available_) time_->setText(RemainingText(Remaining()));
  }
  if (mark_) mark_->setActive(available_);
}

void FreeShopModel::RefreshButton() {
  // Three outcomes: cooling down, with the button off and no marker; ready without a video, with
  // the button off and the marker shown; ready with a video, with the button on. Each call that
  // ends in the last one logs the prompt event.
  bool video = available_ && Ads::instance() && Ads::instance()->RewardedVideoAvailable(freeCoinPlacement);
  if (button_) button_->setInteractable(video);
  if (look_) look_->setSprite(eng::loadUiSprite(video ? activeSprite : inactiveSprite));
  if (noVideo_) noVideo_->setActive(available_ && !video);
  if (video) LogTrackingEvent::LogEvent(tracking::kAdRewardPrompt, OfferParameters(freeCoinPlacement));
}

std::vector<TrackingParameter> FreeShopModel::OfferParameters(RewardedPlacement placement) {
  std::vector<TrackingParameter> p{{tracking::kPlacement, Ads::GetRewardedPlacementName(placement)}};
  std::string scene = eng::scenes().activeSceneName();
  // The topic comes from the running match, or in the main menu from the event panel for the two
  // event placements. Elsewhere the parameter is omitted.
  if (scene == "GamePlay") {
    if (auto* ld = LoadData::instance()) p.emplace_back(tracking::kTopicValue, ld->topic.name);
  } else if (scene == "MainMenu" && (placement == RewardedPlacement::FreeCoinNotEnoughCoinJoinEvent ||
                                     placement == RewardedPlacement::FreeCoinNotEnoughCoinPlayEvent)) {
    if (auto name = Ads::screens.eventPanelTopicName ? Ads::screens.eventPanelTopicName() : std::nullopt)
      p.emplace_back(tracking::kTopicValue, *name);
  }
  if (placement == RewardedPlacement::FreeCoinNotEnoughCoinBuyItem)
    if (auto id = Ads::screens.currentItemId ? Ads::screens.currentItemId() : std::nullopt)
      p.emplace_back(tracking::kItem, *id);
  return p;
}

// Needs no instance, so it still works after the offer's node is gone. Writing the claim time
// restarts the cooldown for every offer.
void FreeShopModel::Claim(const FreeData& offer, RewardedPlacement placement) {
  eng::prefs().setInt(LAST_TIME_CLAIM_FREE_ADS, int(WorldTime::GetLocalUnixTime()));
  bool hard = isHard(offer);
  CurrencyFly::Credit(hard ? CurrencyFly::kHard : 0, offer.value);
  auto p = OfferParameters(placement);
  p.emplace_back(tracking::kType, hard ? tracking::kCash : tracking::kCoin);
  p.emplace_back(tracking::kAmount, offer.value);
  p.emplace_back(tracking::kLevel, GameManager::winCount());
  LogTrackingEvent::LogEvent(tracking::kSource, p);
}

void FreeShopModel::OnClick() {
  Ads* ads = Ads::instance();
  if (!ads || !available_) return;
  // Copies are taken now because `data` and the placement may change, or the offer may be
  // destroyed, before the ad ends.
  FreeData offer = data;
  RewardedPlacement placement = freeCoinPlacement;
  RewardedReward reward;
  // The claim stores everything by value: it holds even when the shop has closed meanwhile.
  reward.apply = [offer, placement] { Claim(offer, placement); };
  // Using `this` here depends on the owner set below: the service skips `display` once that node
  // is destroyed or inactive.
  reward.display = [this, offer] {
    // The path is resolved only when the effect is first needed, and a `fly` assigned from outside
    // takes precedence.
    if (!fly && !flyPath_.empty())
      if (eng::Node* n = eng::scenes().findNode(flyPath_)) fly = n->getComponent<CurrencyFly>();
    if (fly) {
      fly->type = isHard(offer) ? CurrencyFly::kHard : 0;
      fly->startIcon = icon_ ? &icon_->node() : nullptr;
      fly->Show(offer.value, false, nullptr);
    }
    // `apply` has already stored the new claim time, so showState displays a fresh countdown.
    available_ = false;
    showState();
    RefreshButton();
  };
  reward.owner = &node();
  ads->ShowRewardedAdsToGetItem(freeCoinPlacement, std::move(reward));
}

void FreeShopModel::onAwake() {
  button_ = bind<eng::Button>("Button");
  look_ = bind<eng::UiImage>("Button");
  amount_ = bind<eng::Label>("Amount");
  icon_ = bind<eng::UiImage>("Icon");
  time_ = bind<eng::Label>("Time");
  mark_ = bind<eng::Node>("WatchAdMark");
  noVideo_ = bind<eng::Node>("NoVideoMarker");
  if (button_) button_->setOnClick([this] { OnClick(); });
}

void FreeShopModel::onEnable() {
  // The registration is tied to this node, so a destroyed offer is never called.
  if (!observer_) observer_ = Ads::OnRewardLoaded.add(node(), [this] { RefreshButton(); });
  // Time may have run on while the offer was hidden, so its state is worked out again. Before Init
  // there is no offer to show.
  if (initialised_) {
    available_ = Remaining() <= 0;
    showState();
    RefreshButton();
  }
}

void FreeShopModel::onDisable() {
  // Zero means no registration, as ids start at 1. Clearing it lets the next onEnable register
  // again.
  if (observer_) Ads::OnRewardLoaded.remove(observer_);
  observer_ = 0;
}

void FreeShopModel::onUpdate(float) {
  if (!initialised_) return;
  // Every offer shares the one claim time: a claim on another offer cools this one down too.
  int64_t left = Remaining();
  bool now = left <= 0;
  // Sprites, button and prompt event are touched only when the state flips; during a cooldown only
  // the countdown text changes each frame.
  if (now != available_) {
    available_ = now;
    showState();
    RefreshButton();
  } else if (!now) {
    if (time_) time_->setText(RemainingText(left));
  }
}

std::vector<FreeShopModel*> BuildFreeOffers(eng::Node& container, const PackageDetail& detail, RewardedPlacement placement,
                                            const std::string& prefab) {
  // Earlier offers are recognised by the name prefix given below, so other children of the
  // container stay.
  for (auto& child : container.children())
    if (child->name().rfind("Offer", 0) == 0) child->destroy();
  std::vector<FreeShopModel*> out;
  for (const FreeData& offer : detail.free_data) {
    eng::Node* n = eng::instantiatePrefab(prefab, container);
    // Every offer uses the same prefab, so one failed load ends the loop. The result can then be
    // shorter than the offer list.
    if (!n) break;
    n->setName("Offer" + std::to_string(offer.id));
    auto* model = n->getComponent<FreeShopModel>();
    if (!model) model = &n->addComponent<FreeShopModel>();
    model->freeCoinPlacement = placement;
    model->Init(offer);
    out.push_back(model);
  }
  return out;
}

void FreeShopModel::fields(eng::FieldList& f) {
  // The "fly" field holds a node path, not the component; OnClick's display step resolves it.
  f("fly", flyPath_);
  f("activeSprite", activeSprite);
  f("inactiveSprite", inactiveSprite);
  f.state(freeCoinPlacement);
}

}  // namespace stylora
