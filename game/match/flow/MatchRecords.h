#pragma once
// What one match writes into the profile, as plain functions: the match screen calls them at
// start and at the winner, and the balance simulator calls the same ones, so both agree on every
// counter. Nothing here touches a scene object.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/services/tracking/TrackingParameter.h"

namespace stylora {

class WinRateController;

// Adds one to "NUMBER_MATCH_PLAYED_COUNT".
void CountMatchPlayed();

// The special-match flags are read and deleted at once when the match starts, so a kill right
// after can never turn the next normal match special.
struct MatchReward {
  bool isSpecialPlay = false;
  int rewardValue = 0;
};
// `bandReward` is the task's reward group's `reward`, nothing when the group is missing (it then
// pays 0 with a log line).
MatchReward TakeMatchReward(std::optional<int> bandReward, int groupLevelId);

struct WinnerInput {
  bool isPlayer = false;
  int levelUnlockEvent = 0;   // setting level_unlock_event
  bool eventMode = false;
  bool specialPlay = false;
  int currentEventId = 0;
};
struct WinnerRecord {
  int winCount = 0;                    // after the match
  std::optional<std::string> levelEvent;  // "pass_lv1", ... for the analytics service
};
// Every counter of the winner step: the win count, "EVENT_TUTSHOW", "WIN_XXX_MATCHES", the streak
// frozen once it reached "WIN_MATCH_ROW_VALUE", "PREVIOUS_MATCH", "COMPLETE_XXX_MATCHES", and the
// win-rate bookkeeping (`winRate` may be null).
WinnerRecord RecordWinner(const WinnerInput& in, WinRateController* winRate);

// The double-coin bonus: the reward times the multiplier on a win; on a loss the multiplier times
// the whole part of the lost share of the reward.
int DoubleCoinAmount(bool playerWon, int rewardValue, int multiValue, float lostPercentReward);

// "items_submitted": "type_<id>" = worn item for each type of the task's list that has one, in that
// order, then "mode" and "result".
std::vector<TrackingParameter> ItemsSubmittedParameters(const std::vector<int>& taskTypes,
                                                        const std::function<std::optional<int>(int type)>& wornItem,
                                                        bool eventMode, bool playerWon);

}  // namespace stylora
