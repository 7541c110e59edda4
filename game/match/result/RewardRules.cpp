/*
 * Works out what a match pays and stores it. The rules are plain arithmetic on the win flag, the
 * reward value and the key or win count; the two credit functions alone write, to the preference
 * store or through the profile when one is running.
 */
#include "game/match/result/RewardRules.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/store/PrefStore.h"
#include "game/data/profile/GameManager.h"
#include "game/data/profile/PrefKeys.h"
#include "game/match/flow/MatchRecords.h"
#include "game/services/tracking/TrackingEvents.h"

namespace stylora::reward {

int BaseReward(bool playerWon, int rewardValue, float lostPercentReward) {
  if (playerWon) return rewardValue;
  // A share such as 0.7 is stored as 0.69999999: without the nudge 0.7 x 10 would pay 6.
  return int(std::trunc(double(lostPercentReward) * rewardValue + 1e-6));
}

int ZoneMultiplier(int index) {
  static constexpr int kZones[] = {2, 3, 4, 5, 4, 3};
  if (index < 0 || index >= int(std::size(kZones))) return 2;
  return kZones[index];
}

int BonusReward(bool playerWon, int rewardValue, int multiValue, float lostPercentReward) {
  if (playerWon) return DoubleCoinAmount(true, rewardValue, multiValue, lostPercentReward);
  // A loss multiplies the coins after truncation: a share of 0.7 of 10 is 7, and a multiplier of 3
  // makes it 21.
  return multiValue * BaseReward(false, rewardValue, lostPercentReward);
}

int KeySlot(int keysHeld) { return std::clamp(keysHeld, 0, 2); }

TrophyStrip TrophyStripFor(int winCount) {
  TrophyStrip s;
  // Pages overlap by one node: 9 wins give 17 / 9 * 9 + 1 = 10, so page 1 to 10 and index 8, while
  // 10 wins give 19, page 10 to 19 and index 0.
  s.endNode = winCount <= 0 ? 10 : (winCount + 8) / 9 * 9 + 1;
  s.beginNode = s.endNode - 9;
  if (winCount >= s.beginNode && winCount <= s.endNode) s.destinationIndex = winCount - s.beginNode;
  return s;
}

bool UnlocksDailySpin(int winCount, int levelUnlockDailySpin) { return winCount == levelUnlockDailySpin; }

void CreditCoins(const Payout& payout) {
  if (payout.amount == 0) return;
  auto& p = eng::prefs();
  // The profile is handed the new total, not the difference.
  if (GameManager* gm = GameManager::instance())
    gm->softCurrencyChanged(gm->softCurrency + payout.amount);
  else
    p.setInt(GameManager::SOFT_CURRENCY, p.getInt(GameManager::SOFT_CURRENCY, 0) + payout.amount);
  p.setInt(PrefKeys::EARN_XXX_SOFTS, p.getInt(PrefKeys::EARN_XXX_SOFTS, 0) + payout.amount);
  tracking::logSource(tracking::kCoin, payout.amount, payout.level, payout.placement, payout.topicValue);
}

int CreditKey() {
  int keys = eng::prefs().getInt(GameManager::KEY, 0) + 1;
  eng::prefs().setInt(GameManager::KEY, keys);
  return keys;
}

}  // namespace stylora::reward
