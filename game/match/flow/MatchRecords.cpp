/*
 * Turns a match's start and end into profile writes. Counters are read from the preference store,
 * changed and written straight back, so no state is kept here between calls. TakeMatchReward
 * consumes the special-match keys, which makes it a once-per-match call, while RecordWinner
 * advances the win, streak and completion counters together. The last two functions only compute
 * results from their arguments.
 */
#include "game/match/flow/MatchRecords.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/store/PrefStore.h"
#include "game/data/profile/GameManager.h"
#include "game/data/profile/PrefCodec.h"
#include "game/data/profile/PrefKeys.h"
#include "game/judging/scoring/WinRateController.h"

namespace stylora {

namespace {
void addTo(const char* key, int amount) { eng::prefs().setInt(key, eng::prefs().getInt(key, 0) + amount); }
}  // namespace

void CountMatchPlayed() { addTo(PrefKeys::NUMBER_MATCH_PLAYED_COUNT, 1); }

MatchReward TakeMatchReward(std::optional<int> bandReward, int groupLevelId) {
  MatchReward out;
  auto& p = eng::prefs();
  // The special reward wins over the band reward, and a missing group is logged only when it would
  // have been used.
  if (p.getInt(PrefKeys::isSpecialPlay, 0) == 1) {
    out.isSpecialPlay = true;
    out.rewardValue = p.getInt(PrefKeys::SpecialRewardValue, 0);
  } else if (bandReward) {
    out.rewardValue = *bandReward;
  } else {
    eng::logWarning("Match reward: no reward group ", groupLevelId, " in the settings; the match pays 0");
  }
  // Deleted on every path, so a second call in the same match falls through to the band reward.
  p.deleteKey(PrefKeys::isSpecialPlay);
  p.deleteKey(PrefKeys::SpecialRewardValue);
  return out;
}

WinnerRecord RecordWinner(const WinnerInput& in, WinRateController* winRate) {
  WinnerRecord out;
  auto& p = eng::prefs();
  int rowTarget = p.getInt(PrefKeys::WIN_MATCH_ROW_VALUE, 0);
  int row = p.getInt(PrefKeys::WIN_XXX_MATCHES_IN_A_ROW, 0);
  if (in.isPlayer) {
    int wins = GameManager::winCount() + 1;
    GameManager::winCount(wins);
    // Equality makes this fire on one exact win; a setting of 0 turns it off.
    if (in.levelUnlockEvent > 0 && wins == in.levelUnlockEvent) setBool(PrefKeys::EVENT_TUTSHOW, true);
    for (int level : {1, 2, 3, 5, 10, 20})
      if (wins == level) out.levelEvent = "pass_lv" + std::to_string(level);
    if (winRate) winRate->OnUserWin();
    addTo(PrefKeys::WIN_XXX_MATCHES, 1);
    // With a target of 3, wins take the row from 0 to 3; after that neither a win nor a loss
    // changes it. A target of 0 keeps it from starting.
    if (row < rowTarget) p.setInt(PrefKeys::WIN_XXX_MATCHES_IN_A_ROW, row + 1);
    // Written on a player win only; 0 stands for a match outside an event or a special one.
    p.setInt(PrefKeys::PREVIOUS_MATCH, in.eventMode && !in.specialPlay ? in.currentEventId : 0);
  } else {
    if (winRate) winRate->OnUserLose();
    if (row < rowTarget) p.setInt(PrefKeys::WIN_XXX_MATCHES_IN_A_ROW, 0);
  }
  addTo(PrefKeys::COMPLETE_XXX_MATCHES, 1);
  out.winCount = GameManager::winCount();
  return out;
}

int DoubleCoinAmount(bool playerWon, int rewardValue, int multiValue, float lostPercentReward) {
  if (playerWon) return rewardValue * multiValue;
  // The floor comes before the multiplier: reward 50, share 0.25 and multiplier 3 give 12, then
  // 36, not 37.
  return multiValue * int(std::floor(double(lostPercentReward) * rewardValue));
}

std::vector<TrackingParameter> ItemsSubmittedParameters(const std::vector<int>& taskTypes,
                                                        const std::function<std::optional<int>(int)>& wornItem,
                                                        bool eventMode, bool playerWon) {
  std::vector<TrackingParameter> out;
  // An empty `wornItem` function adds no item entries, and a type with nothing worn is skipped.
  for (int type : taskTypes)
    if (auto item = wornItem ? wornItem(type) : std::nullopt) out.emplace_back("type_" + std::to_string(type), *item);
  out.emplace_back("mode", eventMode ? "event" : "normal");
  out.emplace_back("result", playerWon ? "win" : "lose");
  return out;
}

}  // namespace stylora
