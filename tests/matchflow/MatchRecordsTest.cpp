// The profile writes of one match over a sequence of results, against the counters' rules.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/store/PrefStore.h"
#include "game/data/profile/GameManager.h"
#include "game/data/profile/PrefCodec.h"
#include "game/match/flow/MatchRecords.h"

using namespace stylora;

namespace {

// Runs match results through the record, reward and report functions and compares what comes out
// with worked tables. The Records fixture installs an empty in-memory preference store before each
// of its tests, and the code under test works on that same store. A test seeds keys, makes its
// call and reads the keys back through pref(), which gives 0 for a missing key. Within one test
// the store carries over from call to call, so the sequences depend on their order. The coin and
// report tests work on plain arguments without the fixture.
class Records : public ::testing::Test {
protected:
  void SetUp() override { eng::installPrefs(std::make_unique<eng::MemoryPrefStore>()); }
  int pref(const char* k) { return eng::prefs().getInt(k, 0); }
};

// The streak target is 3. The streak goes 1, 0 on the loss, then 1, 2, 3, and from there neither
// the second loss nor later wins move it. The total win count keeps rising to 10, and a level
// event comes only at wins 1, 2, 3, 5 and 10.
TEST_F(Records, WinnerCountersOverASequence) {
  eng::prefs().setInt("WIN_MATCH_ROW_VALUE", 3);
  // result, wins after, level event, streak after
  struct Step { bool win; int wins; const char* event; int row; };
  const Step steps[] = {
      {true, 1, "pass_lv1", 1}, {false, 1, nullptr, 0}, {true, 2, "pass_lv2", 1}, {true, 3, "pass_lv3", 2},
      {true, 4, nullptr, 3},    // the streak reaches its target...
      {false, 4, nullptr, 3},   // ...and is frozen there: a loss no longer resets it
      {true, 5, "pass_lv5", 3}, {true, 6, nullptr, 3}, {true, 7, nullptr, 3}, {true, 8, nullptr, 3},
      {true, 9, nullptr, 3},    {true, 10, "pass_lv10", 3},
  };
  int complete = 0, won = 0;
  for (const auto& s : steps) {
    WinnerInput in;
    in.isPlayer = s.win;
    in.levelUnlockEvent = 7;
    auto rec = RecordWinner(in, nullptr);
    ++complete;
    won += s.win;
    SCOPED_TRACE("after win count " + std::to_string(s.wins));
    EXPECT_EQ(rec.winCount, s.wins);
    EXPECT_EQ(GameManager::winCount(), s.wins);
    // A null event in the table and an empty optional both become "", so "no event" compares equal
    // on both sides.
    EXPECT_EQ(rec.levelEvent.value_or(""), s.event ? s.event : "");
    EXPECT_EQ(pref("WIN_XXX_MATCHES_IN_A_ROW"), s.row);
    EXPECT_EQ(pref("WIN_XXX_MATCHES"), won);
    EXPECT_EQ(pref("COMPLETE_XXX_MATCHES"), complete);
    EXPECT_EQ(getBool("EVENT_TUTSHOW"), s.wins >= 7) << "set when the win count reaches the event level";
  }
}

// No streak target is stored here, so even two wins in a row must leave the streak at 0.
TEST_F(Records, StreakWithTargetZeroNeverMoves) {
  for (bool win : {true, true, false, true}) {
    WinnerInput in;
    in.isPlayer = win;
    RecordWinner(in, nullptr);
    EXPECT_EQ(pref("WIN_XXX_MATCHES_IN_A_ROW"), 0);
  }
}

TEST_F(Records, PreviousMatchNamesOnlyAWonEventMatchThatWasNotSpecial) {
  struct Case { bool win, event, special; int want; };
  const Case cases[] = {{true, true, false, 42}, {true, true, true, 0}, {true, false, false, 0}};
  for (const auto& c : cases) {
    // Seeding 99 tells a written 0 from a key left alone: a win that does not qualify must
    // overwrite the old value.
    eng::prefs().setInt("PREVIOUS_MATCH", 99);
    WinnerInput in{c.win, 0, c.event, c.special, 42};
    RecordWinner(in, nullptr);
    EXPECT_EQ(pref("PREVIOUS_MATCH"), c.want) << c.event << c.special;
  }
  eng::prefs().setInt("PREVIOUS_MATCH", 42);
  RecordWinner(WinnerInput{false, 0, true, false, 42}, nullptr);
  EXPECT_EQ(pref("PREVIOUS_MATCH"), 42) << "a loss leaves it";
}

TEST_F(Records, SpecialMatchFlagsAreTakenOnceAtStart) {
  eng::prefs().setInt("isSpecialPlay", 1);
  eng::prefs().setInt("SpecialRewardValue", 250);
  auto first = TakeMatchReward(80, 1);
  EXPECT_TRUE(first.isSpecialPlay);
  EXPECT_EQ(first.rewardValue, 250);
  EXPECT_FALSE(eng::prefs().hasKey("isSpecialPlay"));
  EXPECT_FALSE(eng::prefs().hasKey("SpecialRewardValue"));
  auto second = TakeMatchReward(80, 1);
  EXPECT_FALSE(second.isSpecialPlay);
  EXPECT_EQ(second.rewardValue, 80);
  // The capture has to exist before the call whose message it checks. With no reward given and no
  // special flags left, the value falls back to 0.
  eng::LogCapture log;
  EXPECT_EQ(TakeMatchReward(std::nullopt, 9).rewardValue, 0);
  EXPECT_TRUE(log.contains("no reward group 9"));
}

TEST(DoubleCoin, WinPaysTheMultipleAndALossTheLostShare) {
  struct Case { bool won; int reward, multi; float lost; int want; };
  // On a loss the share is cut to whole coins before it is multiplied: 45 * 0.3 = 13.5 becomes 13,
  // and 13 * 4 = 52, where multiplying first would give 54. A win ignores the lost share: 100 * 3
  // = 300.
  const Case cases[] = {{true, 100, 3, 0.5f, 300}, {false, 100, 2, 0.5f, 100}, {false, 45, 4, 0.3f, 52},
                        {false, 100, 5, 0.f, 0}};
  for (const auto& c : cases) EXPECT_EQ(DoubleCoinAmount(c.won, c.reward, c.multi, c.lost), c.want);
}

TEST(ItemsSubmitted, TypesInTaskOrderThenModeAndResult) {
  // Type 4 has no item, so it gets no entry at all rather than an empty one. The others keep the
  // order of the list, for example 19 gives 19 * 1000 + 1 = 19001.
  auto params = ItemsSubmittedParameters({1, 4, 19, 21}, [](int type) -> std::optional<int> {
    if (type == 4) return std::nullopt;
    return type * 1000 + 1;
  }, true, false);
  std::vector<std::pair<std::string, std::string>> got;
  for (auto& p : params) got.emplace_back(p.key, p.value);
  std::vector<std::pair<std::string, std::string>> want = {
      {"type_1", "1001"}, {"type_19", "19001"}, {"type_21", "21001"}, {"mode", "event"}, {"result", "lose"}};
  EXPECT_EQ(got, want);
}

}  // namespace
