/*
 * Checks generated boards by rule instead of against stored output: 100 rows that walk the name
 * pool in order from a random start, with running score totals. The rule checks pass Generate a
 * seeded eng::Random, so a failing seed can be replayed. The logging and scene cases hand the
 * source over through setRandom first, because GeneratorJsonLeaderboard and onStart take none, and
 * then read the result back from an eng::LogCapture. The remaining cases cover degenerate pools,
 * the shared instance and the built-in defaults.
 */
#include "game/events/leaderboard/LeaderboardGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "tests/Hosted.h"

using stylora::GenLeaderboardModel;
using stylora::LeaderboardGenerator;

namespace {

std::vector<std::string> pool(int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back("Name " + std::to_string(i));
  return names;
}

// A name that is not in the list gives names.size(), one past the last index, so a range check on
// the result also catches unknown names.
int indexOf(const std::vector<std::string>& names, const std::string& name) {
  return int(std::find(names.begin(), names.end(), name) - names.begin());
}

}  // namespace

TEST(LeaderboardGenerator, BoardsFollowTheRulesOverManySeeds) {
  const auto names = pool(213);
  LeaderboardGenerator gen(names, LeaderboardGenerator::defaultAvatars());
  std::set<std::string> avatarsSeen;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    eng::Random rng(seed);
    GenLeaderboardModel board = gen.Generate(7, 500, rng);
    ASSERT_EQ(board.leaderboards.size(), 100u);
    // The start index is not exposed, so it is recovered from row 0; this works because the pool's
    // names are all different.
    const int start = indexOf(names, board.leaderboards[0].name);
    ASSERT_LT(start, 212) << "the start index must never be the last name";
    std::set<std::string> distinct;
    for (size_t i = 0; i < board.leaderboards.size(); ++i) {
      const auto& user = board.leaderboards[i];
      // With 213 names and start 211, row 1 is "Name 212" and row 2 wraps to (211 + 2) % 213 = 0,
      // "Name 0".
      EXPECT_EQ(user.name, names[(size_t(start) + i) % names.size()]);
      distinct.insert(user.name);
      avatarsSeen.insert(user.avatar);
      ASSERT_EQ(user.scores.size(), 7u);
      // Scores are running totals and the bound of 500 is exclusive, so each day adds 240 to 499.
      // Starting from 0 puts the first day under the same check; a seventh total lies between 1680
      // and 3493.
      int previous = 0;
      for (int s : user.scores) {
        EXPECT_GE(s - previous, 240);
        EXPECT_LE(s - previous, 499);
        previous = s;
      }
    }
    EXPECT_EQ(distinct.size(), 100u) << "213 names never repeat within one board";
  }
  const auto& avatars = LeaderboardGenerator::defaultAvatars();
  // 200 boards of 100 rows give 20000 picks, enough to expect every avatar; the fixed seeds keep
  // the outcome repeatable.
  EXPECT_EQ(avatarsSeen, std::set<std::string>(avatars.begin(), avatars.end()));
}

TEST(LeaderboardGenerator, NamesWrapFromTheLastToTheFirst) {
  // With 3 names every board wraps several times; with 2 the start can only be the first name.
  const std::vector<std::string> three = {"A", "B", "C"};
  LeaderboardGenerator gen3(three, {"x"});
  std::set<std::string> starts;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    eng::Random rng(seed);
    auto board = gen3.Generate(1, 500, rng);
    const int start = indexOf(three, board.leaderboards[0].name);
    starts.insert(three[size_t(start)]);
    for (size_t i = 0; i < 100; ++i) EXPECT_EQ(board.leaderboards[i].name, three[(size_t(start) + i) % 3]);
  }
  // Both allowed starts must turn up within the 60 seeds, while "C", the last name, must not.
  EXPECT_EQ(starts, (std::set<std::string>{"A", "B"}));

  LeaderboardGenerator gen2({"First", "Last"}, {"x"});
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    eng::Random rng(seed);
    EXPECT_EQ(gen2.Generate(1, 500, rng).leaderboards[0].name, "First");
  }
}

TEST(LeaderboardGenerator, DayCountAndScoreBoundComeFromTheCall) {
  LeaderboardGenerator gen(pool(213), {"x"});
  eng::Random rng(3);
  // Zero days still yields a full board; only the score lists are empty.
  auto none = gen.Generate(0, 500, rng);
  ASSERT_EQ(none.leaderboards.size(), 100u);
  for (const auto& u : none.leaderboards) EXPECT_TRUE(u.scores.empty());

  // An exclusive bound of 243 leaves 240, 241 and 242 as daily gains, so the third total is at
  // most 3 * 242 = 726.
  auto tight = gen.Generate(3, 243, rng);
  for (const auto& u : tight.leaderboards) {
    ASSERT_EQ(u.scores.size(), 3u);
    EXPECT_GE(u.scores[0], 240);
    EXPECT_LE(u.scores[0], 242);
    EXPECT_LE(u.scores[2], 3 * 242);
  }
}

TEST(LeaderboardGenerator, SameSeedSameBoard) {
  LeaderboardGenerator gen(pool(213), LeaderboardGenerator::defaultAvatars());
  // a and b are separate objects with one seed, so both calls begin from the same state whatever
  // the first call does to its source.
  eng::Random a(42), b(42), c(43);
  auto first = gen.Generate(7, 500, a);
  EXPECT_EQ(first.leaderboards, gen.Generate(7, 500, b).leaderboards);
  EXPECT_NE(first.leaderboards, gen.Generate(7, 500, c).leaderboards);
}

TEST(LeaderboardGenerator, LogsOneLineWithTheGeneratedForm) {
  LeaderboardGenerator gen(pool(213), LeaderboardGenerator::defaultAvatars());
  eng::Random rng(9);
  gen.setRandom(&rng);
  eng::LogCapture log;
  GenLeaderboardModel board = gen.GeneratorJsonLeaderboard(7, 500);

  const std::string prefix = "XXX JSON LEADERBOARD: ";
  std::vector<std::string> lines;
  for (const auto& l : log.lines())
    if (l.find(prefix) != std::string::npos) lines.push_back(l);
  ASSERT_EQ(lines.size(), 1u);
  // Cutting after the prefix drops anything the log puts in front of it and leaves pure JSON for
  // the parser.
  std::string json = lines[0].substr(lines[0].find(prefix) + prefix.size());
  auto doc = nlohmann::json::parse(json);
  ASSERT_EQ(doc.size(), 1u);
  ASSERT_EQ(doc["leaderboards"].size(), 100u);
  auto parsed = stylora::parseGenLeaderboardModel(json);
  ASSERT_TRUE(parsed);
  // The logged text must parse back to the very board the call returned.
  EXPECT_EQ(parsed->leaderboards, board.leaderboards);
}

TEST(LeaderboardGenerator, StartGeneratesOnlyWhenEnabledAndSceneFieldsApply) {
  eng::Random rng(1);
  for (bool isGen : {true, false}) {
    LeaderboardGenerator gen(pool(5), {"x"});
    gen.setRandom(&rng);
    // These values leave nothing to chance: two names allow only "P" as start, there is one
    // avatar, and the bounds 10 and 11 allow only a gain of 10, giving totals 10 and 20. They must
    // replace the five names and the avatar given to the constructor.
    gen.load(nlohmann::json{{"isGen", isGen}, {"_numday", 2}, {"_minScoreInDay", 10}, {"_maxScoreInDay", 11},
                            {"avatars", {"only"}}, {"names", {"P", "Q"}}});
    eng::LogCapture log;
    gen.onStart();
    ASSERT_EQ(log.contains("XXX JSON LEADERBOARD: "), isGen);
    if (isGen) {
      EXPECT_TRUE(log.contains(R"({"name":"P","avatar":"only","scores":[10,20]})"));
    }
  }
}

TEST(LeaderboardGenerator, DegeneratePoolsDoNotCrash) {
  eng::Random rng(5);
  eng::LogCapture log;
  LeaderboardGenerator empty(std::vector<std::string>{}, LeaderboardGenerator::defaultAvatars());
  EXPECT_TRUE(empty.Generate(7, 500, rng).leaderboards.empty());
  EXPECT_TRUE(log.contains("no names"));

  // One name leaves no entry before the last to start from, yet the board must still be full;
  // without avatars the field stays an empty string.
  LeaderboardGenerator one({"Solo"}, {});
  auto board = one.Generate(2, 500, rng);
  ASSERT_EQ(board.leaderboards.size(), 100u);
  for (const auto& u : board.leaderboards) {
    EXPECT_EQ(u.name, "Solo");
    EXPECT_EQ(u.avatar, "");
  }
}

TEST(LeaderboardGenerator, FirstCreatedIsTheInstanceUntilDestroyed) {
  ASSERT_EQ(LeaderboardGenerator::instance(), nullptr);
  {
    LeaderboardGenerator detached({"c"}, {"x"});  // the content server's own, on no node
    Hosted<LeaderboardGenerator> first(std::vector<std::string>{"a"}, std::vector<std::string>{"x"});
    Hosted<LeaderboardGenerator> second(std::vector<std::string>{"b"}, std::vector<std::string>{"x"});
    EXPECT_EQ(LeaderboardGenerator::instance(), first.get());
    // The later component loses its whole node, not just the instance slot.
    EXPECT_TRUE(second.node().destroyed());
  }
  // Leaving the block destroys second, first and detached in that order; the slot must be empty
  // again once first is gone.
  EXPECT_EQ(LeaderboardGenerator::instance(), nullptr);
}

// Without a names file (the content server started on its own, a build without the names
// resource) the built-in pool serves: a board of 100 must never show one name twice.
TEST(LeaderboardGenerator, TheBuiltInNamePoolNeverRepeatsANameOnABoard) {
  const auto& pool = LeaderboardGenerator::fallbackNames();
  EXPECT_EQ(std::set<std::string>(pool.begin(), pool.end()).size(), pool.size());
  LeaderboardGenerator gen(pool, LeaderboardGenerator::defaultAvatars());
  for (uint64_t seed : {1u, 2u, 99u, 12345u}) {
    eng::Random rng(seed);
    auto board = gen.Generate(7, 500, rng);
    ASSERT_EQ(board.leaderboards.size(), 100u);
    std::set<std::string> names;
    for (const auto& u : board.leaderboards) names.insert(u.name);
    // Rows walk the pool in order, so 100 different names also prove that the pool has at least
    // 100 entries.
    EXPECT_EQ(names.size(), 100u) << "seed " << seed;
  }
}

TEST(LeaderboardGenerator, DefaultPools) {
  LeaderboardGenerator gen;
  // Compared as a vector, so the order of the avatars counts as well.
  EXPECT_EQ(gen.avatars, (std::vector<std::string>{"blank-picture-holder", "Layer-1", "Layer-3", "Layer-4", "Layer-5",
                                                   "Layer-6", "Layer-8", "Layer-9", "Layer-10"}));
  EXPECT_FALSE(gen.names.empty());
  EXPECT_TRUE(gen.isGen);
  EXPECT_EQ(gen._minScoreInDay, 240);
  EXPECT_EQ(gen._maxScoreInDay, 500);
  EXPECT_EQ(gen._numday, 7);
}
