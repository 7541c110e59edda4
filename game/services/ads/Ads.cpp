/*
 * Runs the rewarded-ad flow, from network set-up to payout and tracking. ShowRewardedAdsToGetItem
 * stores one pending reward before it asks for a video; OnAdRewarded later consumes that reward,
 * and a close or failure report takes the loading overlay down. Availability reports pass through
 * OnRewardLoaded to the refresh functions screens have registered. rewardedState links a later
 * report to the placement that was shown. The full set of handlers is installed only once
 * mediation reports that it is initialised, and the mediation callbacks share a flag that the
 * destructor clears, so a late report does not reach a dead component.
 */
#include "game/services/ads/Ads.h"

#include <algorithm>

#include "engine/ads/HouseAdNetwork.h"
#include "engine/analytics/Analytics.h"
#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "game/data/loading/LoadData.h"
#include "game/data/settings/FirebaseController.h"
#include "game/data/time/WorldTime.h"
#include "game/services/ads/AdsTestController.h"
#include "game/services/ads/FreeShopModel.h"
#include "game/services/tracking/AdjustManager.h"
#include "game/services/tracking/LogTrackingEvent.h"
#include "game/services/tracking/TrackingEvents.h"

namespace stylora {

RewardLoadedObservers Ads::OnRewardLoaded;
AdScreens Ads::screens;

// ---------------------------------------------------------------- availability observers

int RewardLoadedObservers::add(eng::Node& owner, std::function<void()> refresh) {
  int id = next_++;
  // When the owner is destroyed, this listener drops just the entry. remove() handles the opposite
  // case, where the owner lives on and has to lose the listener as well.
  int listener = owner.destroyListeners.add([this, id](eng::Node&) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  });
  entries_.push_back({id, &owner, listener, std::move(refresh)});
  return id;
}

// An unknown id is ignored, so a caller may pass one that invoke() or the owner's destruction has
// already dropped.
void RewardLoadedObservers::remove(int id) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
  if (it == entries_.end()) return;
  it->owner->destroyListeners.remove(it->destroyListener);
  entries_.erase(it);
}

void RewardLoadedObservers::invoke() {
  // A screen hidden without taking its refresh out is not called, and its registration goes.
  std::vector<int> gone;
  // Ids are gathered first because remove() erases from entries_, which would invalidate the
  // iterators of this loop.
  for (auto& e : entries_)
    if (e.owner->destroyed() || !e.owner->activeInHierarchy()) gone.push_back(e.id);
  for (int id : gone) remove(id);
  // A copy: a refresh may add or remove observers.
  auto entries = entries_;
  for (auto& e : entries) {
    // The copy can hold an observer that an earlier refresh in this same round removed, so each id
    // is looked up in the live list before its call. Observers added during the round wait for the
    // next one.
    bool still = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& x) { return x.id == e.id; });
    if (still && e.refresh) e.refresh();
  }
}

// Goes through remove() so that each owner also loses its destroy listener; emptying the vector
// alone would leave those listeners attached.
void RewardLoadedObservers::clear() {
  while (!entries_.empty()) remove(entries_.front().id);
}

// ---------------------------------------------------------------- names

namespace {

bool inMainMenu() { return eng::scenes().activeSceneName() == "MainMenu"; }
bool inMatch() { return eng::scenes().activeSceneName() == "GamePlay"; }
// Without a LoadData instance the match counts as a normal one.
bool eventMatch() { return LoadData::instance() && LoadData::instance()->isEventMode; }

}  // namespace

// This id is what the network and the attribution service receive. It depends on event mode, so
// the same placement can map to different ids, and a cap is checked against the id that applies at
// that moment.
std::string Ads::GetRewardedID(RewardedPlacement placement) { return rewardedIdFor(placement, eventMatch()); }

// The analytics name depends on the active scene as well as event mode, so it reflects where the
// player is when the event is logged, not when the ad was requested.
std::string Ads::GetRewardedPlacementName(RewardedPlacement placement) {
  return rewardedPlacementNameFor(placement, inMainMenu(), eventMatch());
}

// ---------------------------------------------------------------- life cycle

Ads::~Ads() { *alive_ = false; }

// Settings are applied at once and again whenever the remote settings are read, so the house
// network can start on built-in values. Both loaders look LoadData up at call time and still call
// `done` when it is absent, with a null picture or an empty text.
void Ads::onInstanceAwake() {
  applyNetworkSettings();
  settingsListener_ = FirebaseController::settingsRead().add([this](const FirebaseController&) { applyNetworkSettings(); });
  if (auto* house = eng::ads::houseNetwork()) {
    house->setPictureLoader([](const std::string& path, bool, std::function<void(std::shared_ptr<eng::Sprite>)> done) {
      auto* loader = LoadData::instance();
      if (!loader) return done(nullptr);
      loader->LoadTextureDynamic(path, [path, done](std::shared_ptr<eng::Texture> tex) {
        auto sprite = tex ? eng::Sprite::create(std::move(tex), 100.f) : nullptr;
        if (sprite) sprite->name = path;
        done(sprite);
      });
    });
    house->setManifestLoader([](const std::string& file, std::function<void(const std::string&)> done) {
      auto* loader = LoadData::instance();
      if (!loader) return done("");
      // The server's copy when it answers (kept in the cache), else the copy of an earlier run.
      loader->LoadTextOnServer(
          file,
          [file, done](const std::string& text) {
            // An empty answer counts as a failed download. If the cache has no copy either, `done`
            // receives an empty string.
            if (!text.empty()) return done(text);
            auto* l = LoadData::instance();
            auto cached = l ? l->cache().readText(file) : std::nullopt;
            done(cached ? *cached : std::string());
          },
          true);
    });
  }
}

// The text comes from the remote settings, or from the built-in copy when that is empty or the
// controller is absent.
void Ads::applyNetworkSettings() {
  auto* house = eng::ads::houseNetwork();
  if (!house) return;
  auto* fc = FirebaseController::instance();
  std::string text = fc ? fc->houseAds : std::string();
  if (text.empty()) text = FirebaseController::builtInText(FirebaseController::kHouseAds);
  // Without any setting text the network keeps what it has.
  if (text.empty()) return;
  // Parsing fills a local object, so text that fails to parse cannot leave the network with
  // half-applied settings.
  eng::ads::HouseAdsSettings s;
  std::string error;
  if (!eng::ads::parseHouseAdsSettings(text, s, &error)) {
    eng::logWarning("ads: the house_ads setting is not valid (", error, "); the network keeps its settings");
    return;
  }
  house->applySettings(std::move(s));
}

void Ads::onStart() { eng::startRoutine(StartUp(), &node()); }

void Ads::onDestroy() {
  if (instance() != this) return;  // a later scene's copy going away leaves the service's network listener alone
  FirebaseController::settingsRead().remove(settingsListener_);
  settingsListener_ = 0;
  // The service's own teardown detaches everything that points back at it: the settings listener,
  // the mediation handlers and the watch on the pending owner's node. The owner is touched only
  // while its flag says it still exists.
  eng::ads::mediation().setListener({});
  if (pendingOwnerAlive_ && *pendingOwnerAlive_ && pendingOwner_) pendingOwner_->destroyListeners.remove(pendingOwnerListener_);
  pendingOwnerAlive_.reset();
}

// Initialisation is staged: a short delay, a wait for the app key, init, then another delay before
// the integration check.
eng::Routine Ads::StartUp() {
  co_await eng::waitSeconds(2);
  // The key may come with the remote settings: wait for it until they have been read.
  bool told = false;
  // The wait ends when there is no controller, when a key is present, or when the settings have
  // been read even though they brought no key. `told` limits the log line to one, since the
  // condition is tested repeatedly.
  co_await eng::waitUntil([&told] {
    auto* fc = FirebaseController::instance();
    if (!fc || !fc->appKey.empty() || fc->isInitialize) return true;
    if (!told) eng::logInfo("ads: waiting for the ad app key from the settings");
    told = true;
    return false;
  });
  auto* fc = FirebaseController::instance();
  std::string key = fc ? fc->appKey : FirebaseController::builtInText(FirebaseController::kAppKey);
  auto& ads = eng::ads::mediation();
  eng::ads::AdListener first;
  // The first listener handles nothing but completion; registerHandlers then replaces it with the
  // full set. It has to be set before init(), or a quick completion could be missed.
  first.onInitComplete = [this, alive = alive_] {
    if (*alive) registerHandlers();
  };
  ads.setListener(std::move(first));
  ads.init(key);
  co_await eng::waitSeconds(2);
  ads.validateIntegration();
  ads.setPauseGameWhileShowing(true);
}

void Ads::registerHandlers() {
  // Each handler keeps its own reference to the flag, so the flag can still be read after this
  // component is gone.
  auto alive = alive_;
  eng::ads::AdListener l;
  l.onInitComplete = nullptr;
  l.onImpression = [this, alive](const eng::ads::ImpressionData& d) {
    if (*alive) OnImpression(d);
  };
  l.onAvailable = [this, alive](const eng::ads::AdInfo&) {
    if (*alive) OnAvailabilityChanged();
  };
  l.onUnavailable = [this, alive] {
    if (*alive) OnAvailabilityChanged();
  };
  l.onRewarded = [this, alive](const eng::ads::AdInfo& i) {
    if (*alive) OnAdRewarded(i);
  };
  l.onClosed = [this, alive](const eng::ads::AdInfo& i) {
    if (*alive) OnAdClosed(i);
  };
  l.onShowFailed = [this, alive](const std::string& e, const eng::ads::AdInfo& i) {
    if (*alive) OnAdShowFailed(e, i);
  };
  l.onOpened = [this, alive](const eng::ads::AdInfo& i) {
    if (*alive) OnAdOpened(i);
  };
  eng::ads::mediation().setListener(std::move(l));
}

// ---------------------------------------------------------------- requests

bool Ads::RewardedVideoAvailable(RewardedPlacement placement) const {
  // Two conditions must hold: the network has some video ready, and this placement has not reached
  // its cap.
  auto& ads = eng::ads::mediation();
  return ads.isRewardedVideoAvailable() && !ads.isPlacementCapped(GetRewardedID(placement));
}

void Ads::ShowRewardedAdsToGetItem(RewardedPlacement placement, std::function<void()> action) {
  ShowRewardedAdsToGetItem(placement, RewardedReward{std::move(action), nullptr, nullptr});
}

// The reward is stored even when no video is ready, in which case nothing is shown and
// rewardedState keeps its earlier value. Callers should check RewardedVideoAvailable first.
void Ads::ShowRewardedAdsToGetItem(RewardedPlacement placement, RewardedReward reward) {
  // The new request replaces the pending one, and with it the watch on the old owner.
  if (pendingOwnerAlive_ && *pendingOwnerAlive_ && pendingOwner_) pendingOwner_->destroyListeners.remove(pendingOwnerListener_);
  pendingOwnerAlive_.reset();
  pendingOwner_ = reward.owner;
  if (reward.owner) {
    // The flag is shared with the destroy listener, so the service can learn that the owner is
    // gone without touching the node pointer.
    auto flag = std::make_shared<bool>(true);
    pendingOwnerListener_ = reward.owner->destroyListeners.add([flag](eng::Node&) { *flag = false; });
    pendingOwnerAlive_ = flag;
  }
  onUserRewarded = std::move(reward);
  if (!eng::ads::mediation().isRewardedVideoAvailable()) return;
  // The overlay goes up before the show call, so that a close or failure report, which takes it
  // down, always comes after it.
  setLoadingOverlay(true);
  rewardedState = placement;
  eng::ads::mediation().showRewardedVideo(GetRewardedID(placement));
}

// The active scene is read on each call, and any scene other than the main menu uses the match
// screen's hook. A hook takes precedence over the panel lookup.
void Ads::setLoadingOverlay(bool show) {
  bool menu = inMainMenu();
  auto& hook = menu ? screens.menuLoadingAd : screens.matchLoadingAd;
  if (hook) return hook(show);
  eng::Scene* scene = eng::scenes().activeScene();
  eng::Node* panel = scene ? scene->find("Canvas/LoadingAdPanel") : nullptr;
  if (!panel) {
    eng::logInfo("ads: the ", menu ? "main menu" : "match screen", " has no loading overlay (scene ",
                 eng::scenes().activeSceneName(), ")");
    return;
  }
  panel->setActive(show);
}

// ---------------------------------------------------------------- reports

void Ads::OnAdOpened(const eng::ads::AdInfo&) {
  int64_t now = WorldTime::GetLocalUnixTime();
  int64_t first = eng::prefs().getInt(FIRST_TIME_JOIN_GAME, 0);
  // A missing join time reads as 0, which puts the player far outside the first day. The limit is
  // inclusive: exactly 86400 seconds still counts.
  if (now - first <= kFirstDaySeconds) {
    int count = eng::prefs().getInt(D0_AD_REWARD, 0) + 1;
    eng::prefs().setInt(D0_AD_REWARD, count);
    // Every first-day ad raises the stored count, but an event goes out only at these values: the
    // 5th ad is logged, the 6th to 9th are only counted, and the 10th is logged again.
    static constexpr int kMilestones[] = {1, 2, 3, 4, 5, 10, 15, 20};
    if (std::find(std::begin(kMilestones), std::end(kMilestones), count) != std::end(kMilestones))
      LogTrackingEvent::LogEvent(tracking::d0AdRewardImpressions(count), true);
  }
  if (auto* adjust = AdjustManager::instance())
    adjust->PushEvent_Ad_reward_impression(GetRewardedID(rewardedState));
  else
    eng::logInfo("ads: no attribution service to report the impression to");
}

void Ads::OnAdRewarded(const eng::ads::AdInfo& info) {
  if (onUserRewarded) {
    // The reward is moved out and the pending slot emptied before any callback runs. A repeated
    // report then pays nothing twice, and a request made inside `apply` is not wiped afterwards.
    RewardedReward reward = std::move(*onUserRewarded);
    onUserRewarded.reset();
    // Worked out before the flag is reset below, since the flag is the only evidence that the
    // owner still exists.
    bool ownerLive = !reward.owner || (pendingOwnerAlive_ && *pendingOwnerAlive_);
    if (pendingOwnerAlive_ && *pendingOwnerAlive_ && pendingOwner_) pendingOwner_->destroyListeners.remove(pendingOwnerListener_);
    pendingOwnerAlive_.reset();
    pendingOwner_ = nullptr;
    // What the player earned is stored whatever became of the screen that asked.
    if (reward.apply) reward.apply();
    if (reward.display) {
      if (ownerLive && reward.owner && reward.owner->activeInHierarchy())
        reward.display();
      else if (ownerLive && !reward.owner)
        reward.display();
      else
        eng::logInfo("ads: the reward is stored; its screen has closed, so nothing is shown");
    }
  }
  LogTrackingEvent::LogEvent(tracking::kAdRewardCompleted, AdParameters(info, true));
}

void Ads::OnAdClosed(const eng::ads::AdInfo&) { setLoadingOverlay(false); }

void Ads::OnAdShowFailed(const std::string& error, const eng::ads::AdInfo&) {
  eng::logInfo("ads: the rewarded video failed: ", error);
  setLoadingOverlay(false);
  // The chest screen is told only in a match, with both hooks set and its button really waiting.
  // The null checks come first because calling an empty std::function throws.
  if (inMatch() && screens.chestWaitsForAd && screens.chestShowFailedAds && screens.chestWaitsForAd())
    screens.chestShowFailedAds();
}

void Ads::OnAvailabilityChanged() { OnRewardLoaded.invoke(); }

std::vector<TrackingParameter> Ads::AdParameters(const eng::ads::AdInfo& info, bool withPlacement) const {
  std::vector<TrackingParameter> p{{"ad_platform", eng::ads::mediation().platformName()},
                                   {"ad_source", info.adNetwork},
                                   {"ad_unit_name", info.instanceName},
                                   {"ad_format", info.adUnit},
                                   {"currency", "USD"},
                                   {"value", info.revenue.value_or(0.0)}};
  // Impressions of other ad formats stop here, because rewardedState describes rewarded videos
  // only.
  if (!withPlacement) return p;
  p.emplace_back(tracking::kPlacement, GetRewardedPlacementName(rewardedState));
  using P = RewardedPlacement;
  auto is = [this](std::initializer_list<P> list) {
    return std::find(list.begin(), list.end(), rewardedState) != list.end();
  };
  // The scene decides where the topic comes from: the running match, the event panel or the topic
  // selection. When a hook is unset or returns nothing, the parameter is left out rather than sent
  // empty.
  if (inMatch()) {
    if (auto* ld = LoadData::instance()) p.emplace_back(tracking::kTopicValue, ld->topic.name);
    if (is({P::HireItem, P::FreeCoinNotEnoughCoinBuyItem, P::NotEnoughCoinBuyItem})) {
      if (auto id = screens.currentItemId ? screens.currentItemId() : std::nullopt)
        p.emplace_back(tracking::kItem, *id);
    }
  } else if (inMainMenu()) {
    if (is({P::FreeCoinNotEnoughCoinJoinEvent, P::FreeCoinNotEnoughCoinPlayEvent, P::NotEnoughCoinJoinEvent,
            P::NotEnoughCoinPlayEvent, P::JoinEvent, P::PlayEvent})) {
      if (auto name = screens.eventPanelTopicName ? screens.eventPanelTopicName() : std::nullopt)
        p.emplace_back(tracking::kTopicValue, *name);
    } else if (rewardedState == P::ChangeTopic) {
      if (auto name = screens.selectedTopicName ? screens.selectedTopicName() : std::nullopt)
        p.emplace_back(tracking::kTopicValue, *name);
    }
  }
  if (rewardedState == P::OpenChest)
    if (auto n = screens.chestWatchCount ? screens.chestWatchCount() : std::nullopt) p.emplace_back(tracking::kTime, *n);
  return p;
}

void Ads::OnImpression(const eng::ads::ImpressionData& data) {
  if (!data.ad.revenue) return;  // no revenue data: nothing to report
  double r = *data.ad.revenue;
  double c = eng::prefs().getFloat(TroasCache, 0.f);
  double threshold = FirebaseController::instance() ? FirebaseController::instance()->valueExceeds : 0.001;
  // Small revenues are pooled across impressions and runs. With a threshold of 0.001, a cached
  // 0.0004 plus 0.0003 is stored as 0.0007; a further 0.0005 makes 0.0012, which is sent as one
  // value before the cache returns to zero.
  if (r + c >= threshold) {
    // Straight to the analytics service: the readiness gate and the user id do not apply.
    eng::analytics().analytics().logEvent(
        tracking::kImpressionAdsRevenue,
        {eng::AnalyticsParam::ofText("currency", "USD"), eng::AnalyticsParam::ofDouble("value", r + c)});
    eng::analytics().social().logPurchase(r + c, "USD");
    eng::prefs().setFloat(TroasCache, 0.f);
  } else {
    eng::prefs().setFloat(TroasCache, float(r + c));
  }
  // Attribution gets this impression's own revenue, not the pooled sum, so it is reported every
  // time whatever the threshold.
  if (auto* adjust = AdjustManager::instance())
    adjust->OnImpression(data.ad.adNetwork, r, data.ad.adUnit, data.ad.placement);
  LogTrackingEvent::LogEvent(tracking::kAdImpression, AdParameters(data.ad, data.ad.adUnit == eng::ads::kRewardedVideoUnit));
}

void registerAdsComponents() {
  eng::registerComponentType<FreeShopModel>("FreeShopModel");
  eng::registerComponentType<AdsTestController>("AdsTestController");
}

}  // namespace stylora
