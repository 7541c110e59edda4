/*
 * Forwards rewarded-video calls to the callbacks in one shared static object, and answers for an
 * empty callback with false, an empty name or no action.
 */
#include "game/ui/RewardedHooks.h"

#include "engine/core/Log.h"

namespace stylora {

RewardedHooks& rewardedHooks() {
  static RewardedHooks hooks;
  return hooks;
}

bool rewardedAvailable(int placement) {
  auto& h = rewardedHooks();
  return h.available && h.available(placement);
}

bool showRewarded(int placement, std::function<void()> onRewarded, eng::Node* owner) {
  auto& h = rewardedHooks();
  if (!h.show) {
    eng::logWarning("Rewarded ad for placement ", placement, ": no ad service; nothing shown");
    return false;
  }
  // True means only that the request was handed over; the reward itself is reported through
  // onRewarded.
  h.show(placement, std::move(onRewarded), owner);
  return true;
}

std::string rewardedPlacementName(int placement) {
  auto& h = rewardedHooks();
  return h.placementName ? h.placementName(placement) : std::string();
}

void whenRewardLoaded(eng::Node& owner, std::function<void()> refresh) {
  auto& h = rewardedHooks();
  // Without a hook the refresh is dropped, not kept for a hook set later.
  if (h.onRewardLoaded) h.onRewardLoaded(owner, std::move(refresh));
}

}  // namespace stylora
