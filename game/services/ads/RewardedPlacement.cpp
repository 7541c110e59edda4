/*
 * Two lookups turn a rewarded placement into text: one gives the id for the ad network, the other
 * the name for analytics. Neither keeps state or asks the game where the player is; the caller
 * passes that in as flags, so equal arguments give equal text. Several placements may share one
 * network id, while each listed placement keeps its own reported name.
 */
#include "game/services/ads/RewardedPlacement.h"

namespace stylora {

// The seven FreeCoin placements share one id and the three NotEnoughCoin ones another, so a limit
// the network sets on an id covers its whole group. Only HireItem looks at eventMatch.
std::string rewardedIdFor(RewardedPlacement placement, bool eventMatch) {
  using P = RewardedPlacement;
  // With no default label, a compiler that warns about unhandled enumerators can point out a newly
  // added placement; a value cast from outside the list drops to the empty return.
  switch (placement) {
    case P::HireItem: return eventMatch ? "hire_item_event" : "hire_item_base";
    case P::DoubleCoin: return "double_coin";
    case P::OpenChest: return "chest";
    case P::MoreSpin: return "more_spin";
    case P::FreeCoinAddCoin:
    case P::FreeCoinAddCash:
    case P::FreeCoinShopHome:
    case P::FreeCoinPopup:
    case P::FreeCoinNotEnoughCoinBuyItem:
    case P::FreeCoinNotEnoughCoinJoinEvent:
    case P::FreeCoinNotEnoughCoinPlayEvent: return "shop_free_cash";
    case P::NotEnoughCoinBuyItem:
    case P::NotEnoughCoinJoinEvent:
    case P::NotEnoughCoinPlayEvent: return "get_free_ads";
    case P::GiftReward: return "gift_reward";
    case P::ChangeTopic: return "change_topic";
    case P::JoinEvent: return "join_event";
    case P::PlayEvent: return "play_event";
  }
  return "";
}

std::string rewardedPlacementNameFor(RewardedPlacement placement, bool mainMenu, bool eventMatch) {
  using P = RewardedPlacement;
  auto byMode = [eventMatch](const char* event, const char* normal) { return std::string(eventMatch ? event : normal); };
  switch (placement) {
    case P::HireItem: return byMode("hire_item_event", "hire_item_normal");
    case P::DoubleCoin: return byMode("event_x3_coin", "normal_x3_coin");
    case P::OpenChest: return "chest";
    case P::MoreSpin: return "spin";
    case P::FreeCoinAddCoin:
      // The main menu is tested first: with mainMenu and eventMatch both true the name still ends
      // in "_home".
      return mainMenu ? "free_coin_add_coin_home" : byMode("free_coin_add_coin_event", "free_coin_add_coin_normal");
    case P::FreeCoinAddCash:
      return mainMenu ? "free_coin_add_cash_home" : byMode("free_coin_add_cash_event", "free_coin_add_cash_normal");
    case P::FreeCoinShopHome: return "free_coin_shop_home";
    case P::FreeCoinPopup: return "free_coin_popup";
    case P::FreeCoinNotEnoughCoinBuyItem:
      return byMode("free_coin_buy_item_not_enough_coin_event", "free_coin_buy_item_not_enough_coin_normal");
    case P::FreeCoinNotEnoughCoinJoinEvent: return "free_coin_not_enough_coin_join_event";
    case P::FreeCoinNotEnoughCoinPlayEvent: return "free_coin_not_enough_coin_play_event";
    case P::NotEnoughCoinBuyItem: return byMode("not_enough_coin_buy_item_event", "not_enough_coin_buy_item_normal");
    case P::NotEnoughCoinJoinEvent: return "not_enough_coin_join_event";
    case P::NotEnoughCoinPlayEvent: return "not_enough_coin_play_event";
    case P::GiftReward: return byMode("event_open_gift", "normal_open_gift");
    case P::ChangeTopic: return "change_topic";
    case P::JoinEvent: return "event_join";
    case P::PlayEvent: return "event_play";
  }
  return "";
}

}  // namespace stylora
