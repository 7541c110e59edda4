#pragma once
// Every rewarded offer of the game names one placement. The placement decides the ad network's
// placement id (which the network caps and paces) and the name analytics report it under. Both
// depend on where the player is, so they are worked out at the moment of each call.
#include <string>

namespace stylora {

enum class RewardedPlacement {
  HireItem = 0,
  DoubleCoin = 1,
  OpenChest = 2,
  MoreSpin = 3,
  FreeCoinAddCoin = 4,
  FreeCoinAddCash = 5,
  FreeCoinShopHome = 6,
  FreeCoinPopup = 7,
  FreeCoinNotEnoughCoinBuyItem = 8,
  FreeCoinNotEnoughCoinJoinEvent = 9,
  FreeCoinNotEnoughCoinPlayEvent = 10,
  NotEnoughCoinBuyItem = 11,
  NotEnoughCoinJoinEvent = 12,
  NotEnoughCoinPlayEvent = 13,
  GiftReward = 14,
  ChangeTopic = 15,
  JoinEvent = 16,
  PlayEvent = 17,
};

// The ad network's placement id. `eventMatch`: the current match is an event match. A value
// outside the list has the empty id.
std::string rewardedIdFor(RewardedPlacement placement, bool eventMatch);
// The analytics placement name; `mainMenu`: the active scene is the main menu. Empty outside the list.
std::string rewardedPlacementNameFor(RewardedPlacement placement, bool mainMenu, bool eventMatch);

}  // namespace stylora
