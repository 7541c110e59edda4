// The payout rules of the result panel, as the panel and the balance simulator both call them.
#include <gtest/gtest.h>

#include "engine/store/PrefStore.h"
#include "game/data/profile/GameManager.h"
#include "game/match/result/RewardRules.h"

using namespace stylora;

namespace {

TEST(RewardRules, BaseAndBonusForAWinAndALoss) {
  struct Case { const char* what; bool won; int reward; float lost; int multi; int base, bonus; };
  const Case cases[] = {
      {"a loss of 50 at the default share pays 12, a 4x bar adds 48", false, 50, 0.25f, 4, 12, 48},
      {"a win of 100 stopped in the middle zone pays 100, then 500", true, 100, 0.25f, 5, 100, 500},
      {"a loss truncates the share before multiplying", false, 30, 0.25f, 3, 7, 21},
      {"a share stored just under 0.7 still pays 7 of 10", false, 10, 0.7f, 2, 7, 14},
      {"a loss of a special match of 0 pays nothing", false, 0, 0.25f, 5, 0, 0},
  };
  // The bonus multiplies the base after truncation: 50 at 0.25 gives 12 and then 48, not 50. As
  // 0.7f lies slightly below 0.7, cutting the exact product with 10 would give 6, so the rule must
  // absorb that error. BonusReward takes the multiplier before the share, and swapped arguments
  // would still compile.
  for (const auto& c : cases) {
    EXPECT_EQ(reward::BaseReward(c.won, c.reward, c.lost), c.base) << c.what;
    EXPECT_EQ(reward::BonusReward(c.won, c.reward, c.multi, c.lost), c.bonus) << c.what;
  }
}

TEST(RewardRules, ZonesRiseToFiveAndFallBack) {
  const int want[] = {2, 3, 4, 5, 4, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(reward::ZoneMultiplier(i), want[i]) << "zone " << i;
  // An index outside the bar falls back to 2 and is not clamped to the nearest zone: 6 gives 2,
  // where zone 5 gives 3.
  for (int outside : {-1, 6, 7, 100}) EXPECT_EQ(reward::ZoneMultiplier(outside), 2) << "index " << outside;
}

// The argument is the number of keys held before the new one arrives.
TEST(RewardRules, KeyGoesToTheNextEmptySlotButNeverPastTheThird) {
  const int want[] = {0, 1, 2, 2, 2};
  for (int held = 0; held < 5; ++held) EXPECT_EQ(reward::KeySlot(held), want[held]) << held << " keys held";
}

TEST(RewardRules, StripPagesOverlapOnTheirLastNode) {
  struct Case { int wins, begin, end, dest; };
  // Each page starts 9 nodes after the last, so the trophy lands on index (wins - 1) % 9: 18 wins
  // give index 8 on the page from 10, and 19 wins give index 0 on the page from 19.
  const Case cases[] = {
      {0, 1, 10, -1},  // before any win the page exists, the trophy lands nowhere
      {1, 1, 10, 0},   // the first win lands on node 1
      {9, 1, 10, 8},   {10, 10, 19, 0},  // the 10th win starts the next page on its first node
      {18, 10, 19, 8}, {19, 19, 28, 0},  {28, 28, 37, 0}, {29, 28, 37, 1},
  };
  for (const auto& c : cases) {
    auto s = reward::TrophyStripFor(c.wins);
    EXPECT_EQ(s.beginNode, c.begin) << c.wins << " wins";
    EXPECT_EQ(s.endNode, c.end) << c.wins << " wins";
    EXPECT_EQ(s.destinationIndex.value_or(-1), c.dest) << c.wins << " wins";
  }
}

TEST(RewardRules, CreditGoesStraightToTheStore) {
  // A fresh memory store makes the earned total and the keys start from nothing, whatever ran
  // before.
  eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
  eng::prefs().setInt(GameManager::SOFT_CURRENCY, 300);
  reward::CreditCoins({40, "normal_result", "Party", 3});
  reward::CreditCoins({12, "event_result", "Party", 3});
  // 300 + 40 + 12: both sources go into one balance, while the earned total leaves out the 300
  // that was already there.
  EXPECT_EQ(eng::prefs().getInt(GameManager::SOFT_CURRENCY, 0), 352);
  EXPECT_EQ(eng::prefs().getInt("EARN_XXX_SOFTS", 0), 52);
  EXPECT_EQ(reward::CreditKey(), 1);
  EXPECT_EQ(reward::CreditKey(), 2);
  EXPECT_EQ(eng::prefs().getInt("KEY", 0), 2);
}

}  // namespace
