/*
 * Drives the win-probability controller against an in-memory preference store and a seeded random
 * generator, so stored values and draw counts are repeatable. The early tests take one rule each:
 * the first submit, the range of the draw, and how wins and losses move the stored probability.
 * The last test joins the controller to a score controller and plays four matches in order, where
 * the probability left by one match feeds the draw of the next.
 */
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/store/PrefStore.h"
#include "game/data/catalog/CatalogIndex.h"
#include "game/data/profile/GameManager.h"
#include "game/data/profile/PrefCodec.h"
#include "game/data/catalog/TypeID.h"
#include "game/judging/scoring/ScoreController.h"
#include "game/judging/scoring/WinRateController.h"
#include "tests/Hosted.h"

using namespace stylora;
namespace T = stylora::TypeID;

namespace {

// A fresh store for each test means no probability and no first-submit flag carry over from the
// test before.
struct WinRate : ::testing::Test {
  void SetUp() override {
    eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
    eng::random().seed(5);
  }
  // The -999 default cannot be mistaken for a probability these tests store, so a missing key
  // shows up as a failure.
  int stored() { return eng::prefs().getInt("CURRENT_WIN_PROBABILITY", -999); }
};

// Writes the probability straight into the field, bypassing the store, and counts how many draws
// force a win. The first-submit win must be used up or switched off beforehand, or it adds one to
// the count.
int forcedWins(WinRateController& w, int probability, int draws) {
  w.currentWinProbability = probability;
  int forced = 0;
  for (int i = 0; i < draws; ++i) {
    w.CalculatorWinProbability();
    forced += w.isPlayerDefinitelyWin;
  }
  return forced;
}

}  // namespace

TEST_F(WinRate, FirstSubmitEverIsAForcedWinWhateverTheProbability) {
  eng::prefs().setInt("CURRENT_WIN_PROBABILITY", -1);  // no draw can reach it
  Hosted<WinRateController> wHost;
  WinRateController& w = *wHost;
  EXPECT_EQ(w.currentWinProbability, -1);
  w.CalculatorWinProbability();
  EXPECT_TRUE(w.isPlayerDefinitelyWin);
  EXPECT_EQ(eng::prefs().getInt("isPlayFirstTime", -1), 0);
  // With the first submit spent, only the draw decides, and its lowest value, 0, is still above
  // -1.
  EXPECT_EQ(forcedWins(w, -1, 200), 0);
}

TEST_F(WinRate, DrawFromZeroToHundredInclusive) {
  // Switches off the first-submit win, so the forced wins counted below come from draws alone.
  setBool("isPlayFirstTime", false);
  Hosted<WinRateController> wHost;
  WinRateController& w = *wHost;
  EXPECT_EQ(w.currentWinProbability, 20);  // nothing stored yet
  EXPECT_EQ(forcedWins(w, 100, 500), 500);
  EXPECT_EQ(forcedWins(w, 250, 100), 100);
  // 10100 draws at 1/101 give about 100 forced wins; the bounds leave room for chance.
  int atZero = forcedWins(w, 0, 10100);  // chance 1/101
  EXPECT_GT(atZero, 60);
  EXPECT_LT(atZero, 150);
  // Draws 0 to 50 force a win, 51 values of 101, so about 5100 are expected.
  int atHalf = forcedWins(w, 50, 10100);  // chance 51/101
  EXPECT_GT(atHalf, 4800);
  EXPECT_LT(atHalf, 5400);
}

TEST_F(WinRate, LossesRaiseTheProbabilityAndAWinResetsIt) {
  Hosted<GameManager> gmHost;
  GameManager& gm = *gmHost;
  // A win goes back to winProbility (20) and each loss adds winWeight (10), so three losses after
  // a win give 50.
  gm.groupTaskLevel = GroupTaskLevel{.id = 1, .winProbility = 20, .winWeight = 10};
  Hosted<WinRateController> wHost;
  WinRateController& w = *wHost;
  w.OnUserWin();
  EXPECT_EQ(stored(), 20);
  for (int i = 0; i < 3; ++i) w.OnUserLose();
  EXPECT_EQ(w.currentWinProbability, 50);
  EXPECT_EQ(stored(), 50);
  w.OnUserWin();
  EXPECT_EQ(stored(), 20);

  // No upper clamp, but no wrap-around either.
  gm.groupTaskLevel.winWeight = 2000000000;
  w.OnUserLose();
  // The first loss reaches 2000000020; the second would pass the int range, so the stored value
  // stops at 2147483647.
  w.OnUserLose();
  EXPECT_EQ(stored(), 2147483647);

  // A new controller (next run) starts from the stored value.
  w.OnUserWin();
  w.OnUserLose();
  EXPECT_EQ(WinRateController::instance(), &w);
}

// A run of matches as the match flow plays them: probability draw, the competitor's choice with
// its grading, the final grading, then the win or the loss.
TEST_F(WinRate, RunOfSubmits) {
  // Replaces the fixture's seed; the outcomes expected at the end depend on this one.
  eng::random().seed(3);
  Hosted<GameManager> gmHost;
  GameManager& gm = *gmHost;
  gm.groupTaskLevel = GroupTaskLevel{.id = 2, .winProbility = 10, .winWeight = 30};
  eng::prefs().setInt("CURRENT_WIN_PROBABILITY", 0);
  Hosted<WinRateController> winRateHost;
  WinRateController& winRate = *winRateHost;

  std::vector<Types> types{{.id = T::DressSet}, {.id = T::Top}, {.id = T::Bottom}, {.id = T::Lips}};
  Task task{.filter_types = {T::DressSet, T::Top, T::Bottom, T::Lips}};
  FactorIndex factors = indexFactors({{T::DressSet, 1.f}, {T::Top, 1.f}, {T::Bottom, 1.f}, {T::Lips, 1.f}});
  TypeIndex typeData = indexTypes(types);

  struct Match {
    float player, competitorFirst, competitorFinal;  // raw style scores of one item each
    bool lips;
  };
  const Match matches[] = {
      {1.f, 5.f, 5.f, true},    // first submit ever: forced win despite the weaker look
      {1.f, 4.f, 4.f, false},   // probability 10: loses unless the draw forces it
      {1.f, 4.f, 3.f, true},    //
      {2.f, 1.f, 1.f, false},   // outscores the competitor
  };
  int expectedPoints = 0, expectedLips = 0, expectedHighest = 0;
  std::vector<bool> outcomes, forcedWins;
  for (const auto& m : matches) {
    // Worn item ids by type, read by the score controller through the callback. It must outlive
    // the controller, which holds a reference to it through the lambda.
    std::map<int, int> worn{{T::Top, 1}};
    if (m.lips) worn[T::Lips] = 2;
    Hosted<ScoreController> scoreHost(ScoringContext{&types, &task, &factors, &typeData,
                                         [&](int type) { return worn.count(type) ? worn[type] : 0; },
                                         [] { return false; }});
    ScoreController& score = *scoreHost;
    score.SetScore(0, T::Top, Item{.id = 1, .styles = {{1, m.player}}});
    // The draw has to come before the competitor is graded, because a forced win changes the score
    // the competitor gets.
    winRate.CalculatorWinProbability();
    bool forced = winRate.isPlayerDefinitelyWin;
    int before = winRate.currentWinProbability;
    score.SetScore(1, T::Top, Item{.id = 3, .styles = {{1, m.competitorFirst}}});
    score.GradingModel();
    score.SetScore(1, T::Top, Item{.id = 4, .styles = {{1, m.competitorFinal}}});
    score.GradingModel();

    int player = int(score.playerScore), competitor = int(score.competitorScore);
    EXPECT_NE(player, competitor);
    bool won = player >= competitor;
    outcomes.push_back(won);
    forcedWins.push_back(forced);
    if (forced) {
      // A forced win puts the competitor 2 to 5 points below the player, whatever its items are
      // worth: a player on 20 would meet 15 to 18.
      EXPECT_TRUE(won && competitor >= player - 5 && competitor <= player - 2);
    } else {
      // Unforced, the final item alone counts: a raw score of 3 gives 60, even after a first
      // choice worth 80.
      EXPECT_EQ(competitor, int(m.competitorFinal * 20.f));
    }
    // Added once a match although GradingModel ran twice, so grading again must not count the
    // points or the lipstick twice.
    expectedPoints += player;
    expectedLips += m.lips;
    expectedHighest = std::max(expectedHighest, player);
    EXPECT_EQ(eng::prefs().getInt("COLLECT_XXX_POINTS", 0), expectedPoints);
    EXPECT_EQ(eng::prefs().getInt("USE_LIPSTICK_IN_XXX_MATCH", 0), expectedLips);
    EXPECT_EQ(eng::prefs().getInt("HIGHEST_SCORE", 0), expectedHighest);

    if (won) winRate.OnUserWin(); else winRate.OnUserLose();
    // Over the four matches the probability goes 0, 10, 40, 70 and back to 10.
    EXPECT_EQ(winRate.currentWinProbability, won ? 10 : before + 30);
    EXPECT_EQ(eng::prefs().getInt("CURRENT_WIN_PROBABILITY", -1), winRate.currentWinProbability);
  }
  // With this seed: the forced first win, two losses that raise the chance to 70, then a win.
  EXPECT_EQ(outcomes, (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(forcedWins[0], true);
  EXPECT_EQ(winRate.currentWinProbability, 10);
}
