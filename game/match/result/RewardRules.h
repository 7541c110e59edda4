#pragma once
// How a match pays out, as plain functions: the result panel calls them, and the balance
// simulator calls the same ones, so both agree on every coin. Nothing here touches a scene object;
// only the payout writes (the balance, "EARN_XXX_SOFTS", "KEY") go to the preference store.
#include <optional>
#include <string>

namespace stylora::reward {

// The coins of the match before any ad: the whole reward on a win, the lost share of it
// (truncated toward zero) on a loss.
int BaseReward(bool playerWon, int rewardValue, float lostPercentReward);

// The multiplier of a zone of the moving bar (index as the arrow's animation reports it):
// 2, 3, 4, 5, 4, 3 from the left edge over the peak and back; any other index pays 2.
int ZoneMultiplier(int index);

// The ad bonus on top of the base coins: the reward times the multiplier on a win, the
// multiplier times the base coins of a loss.
int BonusReward(bool playerWon, int rewardValue, int multiValue, float lostPercentReward);

// The key slot (from 0) the won key flies to when `keysHeld` are stored: the next empty one,
// never past the third.
int KeySlot(int keysHeld);

// The page of the win-count strip the result panel shows after `winCount` wins: ten nodes from
// `beginNode` to `endNode`, a page ending on the node where the next begins (1-10, 10-19, ...).
struct TrophyStrip {
  int beginNode = 1;
  int endNode = 10;
  // The node the trophy lands on: the one numbered `winCount`, when it is on the page.
  std::optional<int> destinationIndex;
};
TrophyStrip TrophyStripFor(int winCount);

// The win that unlocks the daily spin (its introduction is then due).
bool UnlocksDailySpin(int winCount, int levelUnlockDailySpin);

// Where a payout came from, for the "source" event.
struct Payout {
  int amount = 0;
  std::string placement;   // "normal_result" or "event_result"
  std::string topicValue;  // the match topic's name
  int level = 0;           // the win count
};
// Credits a coin payout the moment it is granted: the balance (through the profile, so its
// counters refresh), "EARN_XXX_SOFTS", and the "source" event. The flight that shows it is display
// only, so closing the panel or a kill during the flight loses nothing.
void CreditCoins(const Payout& payout);

// Stores one more key ("KEY") the moment it is won and answers the new count.
int CreditKey();

}  // namespace stylora::reward
