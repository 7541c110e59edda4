#pragma once
// The rewarded-ad service: starts the ad network, answers whether a rewarded video is ready for a
// placement, shows one and grants the reward when the network says it was earned, keeps the
// current screen's loading overlay in step with the ad, and reports the ad's life cycle and
// revenue. One instance, kept across scene changes (Ads::instance()).
//
// To offer a rewarded ad, a screen
//   - enables its button only while Ads::instance()->RewardedVideoAvailable(placement) holds (and
//     then logs "ad_reward_prompt"), and refreshes it through Ads::OnRewardLoaded.add(ownerNode, fn);
//   - calls ShowRewardedAdsToGetItem(placement, RewardedReward{apply, display, &ownerNode}).
// `apply` stores what the player earned (coins, cash, a hire, keys, a topic) and always runs once
// the reward is earned, even when the screen that asked has closed meanwhile; `display` (labels,
// flights, particles) runs only while its owner node is still alive and active.
//
// Main thread only; the network's reports arrive on later main-thread turns.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/AdMediation.h"
#include "engine/routine/Routine.h"
#include "engine/scene/SingleInstance.h"
#include "game/services/ads/RewardedPlacement.h"
#include "game/services/tracking/TrackingParameter.h"

namespace stylora {

// What a rewarded ad pays and how its screen shows it.
struct RewardedReward {
  std::function<void()> apply;
  std::function<void()> display;
  eng::Node* owner = nullptr;
};

// Observers of the network's rewarded availability. A registration belongs to its owner node and
// goes when the owner is destroyed or found inactive, so a closed screen is never called.
class RewardLoadedObservers {
public:
  int add(eng::Node& owner, std::function<void()> refresh);
  void remove(int id);
  void invoke();
  size_t size() const { return entries_.size(); }
  void clear();

private:
  struct Entry {
    int id;
    eng::Node* owner;
    int destroyListener;
    std::function<void()> refresh;
  };
  std::vector<Entry> entries_;
  int next_ = 1;
};

// What the service needs from screens that may not exist yet (the main menu, the match screen,
// the chest screen, the event panel, match setup). Each screen fills its entries when it starts;
// an empty entry means the screen is not there and the step is skipped (with a log line where the
// player would have seen something).
struct AdScreens {
  // The loading overlay of the main menu and of the match screen: shown from the request until
  // the network's closed or show-failed report. Unset, "Canvas/LoadingAdPanel" of the active scene.
  std::function<void(bool show)> menuLoadingAd;
  std::function<void(bool show)> matchLoadingAd;
  // The chest screen, told that an ad failed while its get-more-keys button waits (match scene).
  std::function<bool()> chestWaitsForAd;
  std::function<void()> chestShowFailedAds;
  std::function<std::optional<int>()> chestWatchCount;
  // The item the wardrobe offers (GameController.GetItemData()).
  std::function<std::optional<int>()> currentItemId;
  // The event panel's topic name and match setup's selected topic name (main menu).
  std::function<std::optional<std::string>()> eventPanelTopicName;
  std::function<std::optional<std::string>()> selectedTopicName;
};

class Ads : public eng::SingleInstance<Ads, true> {
public:
  static constexpr const char* D0_AD_REWARD = "D0_AD_REWARD";
  static constexpr const char* TroasCache = "TroasCache";
  static constexpr const char* FIRST_TIME_JOIN_GAME = "FIRST_TIME_JOIN_GAME";
  static constexpr int64_t kFirstDaySeconds = 86400;

  // The placement of the ad most recently requested.
  RewardedPlacement rewardedState = RewardedPlacement::HireItem;
  // The pending reward of the last request (replaced by the next request).
  std::optional<RewardedReward> onUserRewarded;

  static RewardLoadedObservers OnRewardLoaded;
  static AdScreens screens;

  bool RewardedVideoAvailable(RewardedPlacement placement) const;
  // Stores the reward as the pending one, then shows an ad when one is ready.
  void ShowRewardedAdsToGetItem(RewardedPlacement placement, RewardedReward reward);
  // The plain form: `onUserRewarded` runs as it is, so it must not reach into a screen.
  void ShowRewardedAdsToGetItem(RewardedPlacement placement, std::function<void()> onUserRewarded);
  static std::string GetRewardedID(RewardedPlacement placement);
  static std::string GetRewardedPlacementName(RewardedPlacement placement);

  // The network's reports (public so a test can drive them without a network).
  void OnAdOpened(const eng::ads::AdInfo& info);
  void OnAdRewarded(const eng::ads::AdInfo& info);
  void OnAdClosed(const eng::ads::AdInfo& info);
  void OnAdShowFailed(const std::string& error, const eng::ads::AdInfo& info);
  void OnAvailabilityChanged();
  void OnImpression(const eng::ads::ImpressionData& data);

  // "ad_reward_completed" / rewarded "ad_impression" parameters, in their order.
  std::vector<TrackingParameter> AdParameters(const eng::ads::AdInfo& info, bool withPlacement) const;

  void onInstanceAwake() override;
  void onStart() override;
  void onDestroy() override;
  ~Ads() override;

private:
  eng::Routine StartUp();
  void applyNetworkSettings();
  void registerHandlers();
  void setLoadingOverlay(bool show);

  int settingsListener_ = 0;
  std::shared_ptr<bool> pendingOwnerAlive_;
  eng::Node* pendingOwner_ = nullptr;
  int pendingOwnerListener_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Scene-file types of the ads screens ("FreeShopModel", "AdsTestController"); Ads itself is a service.
void registerAdsComponents();

}  // namespace stylora
