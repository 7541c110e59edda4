#pragma once
// How screens outside the ad service offer a rewarded video: whether one is ready for a placement
// (the numbers of the rewarded placements), showing it with the reward to grant, and the
// placement's analytics name. The ad service fills these when it starts; while they are empty no
// ad is ever ready, so every offer shows its "no video" look and nothing is granted.
#include <functional>
#include <string>

namespace eng {
class Node;
}

namespace stylora {

namespace placement {
constexpr int FreeCoinAddCoin = 4, FreeCoinAddCash = 5, FreeCoinShopHome = 6, FreeCoinPopup = 7,
              FreeCoinNotEnoughCoinBuyItem = 8, FreeCoinNotEnoughCoinJoinEvent = 9,
              FreeCoinNotEnoughCoinPlayEvent = 10, NotEnoughCoinBuyItem = 11, NotEnoughCoinJoinEvent = 12,
              NotEnoughCoinPlayEvent = 13, ChangeTopic = 15;
}

struct RewardedHooks {
  std::function<bool(int placement)> available;
  // `onRewarded` runs once the player has earned the reward; `owner` is the asking screen's node.
  std::function<void(int placement, std::function<void()> onRewarded, eng::Node* owner)> show;
  std::function<std::string(int placement)> placementName;
  // Refresh callbacks for "a rewarded video has just loaded", tied to their owner node.
  std::function<void(eng::Node& owner, std::function<void()> refresh)> onRewardLoaded;
};

RewardedHooks& rewardedHooks();

bool rewardedAvailable(int placement);
// False (one log line) when there is no ad service to show one.
bool showRewarded(int placement, std::function<void()> onRewarded, eng::Node* owner);
std::string rewardedPlacementName(int placement);
void whenRewardLoaded(eng::Node& owner, std::function<void()> refresh);

}  // namespace stylora
