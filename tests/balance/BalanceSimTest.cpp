/*
 * Plays the balance simulator over a small hand-built catalog and checks both its raw records and
 * the report made from them. SetUp fills the catalog and settings, run() turns them into one
 * PlayerRun per simulated player, and report() folds those runs into per-style, per-band and
 * unlock figures. Several tests work a figure out again from the match records and compare it with
 * the report or the stored profile. The tests without the fixture cover the win-rate formula, the
 * command-line parser and the reader that applies setting overrides.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/config/RemoteConfig.h"
#include "engine/core/Log.h"
#include "engine/store/PrefStore.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/settings/FirebaseController.h"
#include "game/judging/balance/BalanceArgs.h"
#include "game/judging/balance/BalanceReport.h"
#include "game/judging/balance/BalanceSim.h"
#include "tests/Hosted.h"

using namespace stylora;
using namespace stylora::balance;
namespace T = stylora::TypeID;

namespace {

// Every item carries a score for style 1 only and fits model 1, so within a type the score alone
// tells a better item from a worse one.
Item item(int id, float score, int price) {
  Item i;
  i.id = id;
  i.price = price;
  i.price_unit = 1;
  i.styles = {{1, score}};
  i.models = {1};
  return i;
}

// levelGroup points into the type level table built in SetUp: group 1 is open from 0 wins, group 2
// from 2 wins. Only the hat uses group 2.
Types type(int id, int levelGroup, int parent = 0, const char* category = "dress_up") {
  Types t;
  t.id = id;
  t.category = category;
  t.lv_unlock_id = levelGroup;
  t.parent_id = parent;
  return t;
}

// require_topic has to match both the topic's id and the key its items are stored under in
// topicItems, which is 2 in each place. group_level_id 3 names the catch-all group, whose reward
// is 120.
Task task(int id, std::vector<int> filterTypes) {
  Task t;
  t.id = id;
  t.require_topic = 2;
  t.category_id = 1;
  t.filter_types = std::move(filterTypes);
  t.group_level_id = 3;
  return t;
}

// One topic (the tutorial topic) with a dress task and a separates task; a hat that unlocks at 2
// wins; two bands by win count and a catch-all group that only names the tasks' reward, so a
// payout or a win chance taken from the wrong band shows.
}  // namespace

// GoogleTest builds a new fixture for each test, so a test may change settings freely as long as
// it does so before simulating.
struct BalanceFixture : ::testing::Test {
  Catalog catalog;
  SimSettings settings;

  void SetUp() override {
    eng::setLogLevel(eng::LogLevel::Error);
    catalog.taskData.types = {type(T::DressSet, 1), type(T::Top, 1),       type(T::Bottom, 1),
                              type(T::Shoes, 1),    type(T::Accessory, 1), type(T::Blush, 1, 0, "make_up"),
                              type(T::Lips, 1, 0, "make_up"), type(T::Hat, 2, T::Accessory)};
    catalog.taskData.tasks = {task(21, {T::DressSet, T::Shoes, T::Accessory, T::Hat, T::Blush, T::Lips}),
                              task(22, {T::Top, T::Bottom, T::Shoes, T::Lips})};
    ItemData items;
    // Ids count up from base, and the fifth item onwards costs 80 while the first four are free.
    // The dress list therefore gives 100 to 103 free with scores 2 to 5, and 104 and 105 at 80
    // with score 9. A list of four or fewer holds nothing to buy.
    auto list = [](int base, std::vector<float> scores) {
      std::vector<Item> out;
      for (size_t i = 0; i < scores.size(); ++i) out.push_back(item(base + int(i), scores[i], i >= 4 ? 80 : 0));
      return out;
    };
    // Accessory has no list of its own here; the hat, whose parent it is, has one.
    items.types = {{T::DressSet, list(100, {2, 3, 4, 5, 9, 9})}, {T::Top, list(200, {1, 2, 3, 4, 8})},
                   {T::Bottom, list(300, {1, 2, 3, 4, 8})},      {T::Shoes, list(400, {1, 2, 3, 4})},
                   {T::Blush, list(500, {2, 3, 4})},             {T::Lips, list(600, {1, 2, 3, 5})},
                   {T::Hat, list(700, {3, 4, 6})}};
    catalog.topicItems.emplace(2, items);

    Topic topic;
    topic.id = 2;
    topic.name = "Ball";
    topic.group_level_id = 1;
    topic.countries = {"ALL"};
    for (int t : {T::DressSet, T::Top, T::Bottom, T::Shoes, T::Accessory, T::Blush, T::Lips, T::Hat})
      topic.factor_types.push_back({t, 0.1f});
    settings.topics = std::make_shared<const TopicData>(TopicData{{topic}});
    settings.bands = std::make_shared<const GroupTaskLevelIndex>(indexGroupTaskLevels(
        {{.id = 1, .from = 0, .to = 59, .winProbility = 30, .winWeight = 15, .randomFactor = 0.3f, .reward = 100},
         {.id = 2, .from = 60, .to = 5000, .winProbility = 10, .winWeight = 5, .randomFactor = 0.2f, .reward = 300},
         {.id = 3, .from = 0, .to = 99999, .winProbility = 99, .winWeight = 99, .randomFactor = 0.f, .reward = 120}}));
    settings.typeLevels = std::make_shared<const GroupTypeLevelIndex>(
        indexGroupTypeLevels({{1, "Basics", 0}, {2, "Headwear", 2}}));
    // No topic uses group 2. It is there to give the unlock report a topic row at 3 wins, right
    // after the hat's row at 2.
    settings.topicLevels = std::make_shared<const GroupTopicLevelIndex>(indexGroupTopicLevels({{1, "Starter", 0}, {2, "Rising", 3}}));
  }

  // The styles stay at the SimOptions default, so the result holds the given number of players for
  // each default style, not that number in total.
  std::vector<PlayerRun> run(int matches, int players, uint64_t seed, double ads = 0) {
    SimOptions o;
    o.matches = matches;
    o.players = players;
    o.seed = seed;
    o.adShare = ads;
    return simulate(catalog, settings, o);
  }
  // matches and players must be the values the runs were made with, since nothing here derives
  // them from the runs.
  Report report(const std::vector<PlayerRun>& runs, int matches, int players) {
    SimOptions o;
    o.matches = matches;
    o.players = players;
    return summarize(runs, settings, o);
  }
};

namespace {

// Scores are compared exactly, without a tolerance, because a repeated seed has to give identical
// results. Coins are compared as base plus bonus, so a different split with the same sum counts as
// equal. The size checks come first and keep the indexing into b within range.
bool sameRuns(const std::vector<PlayerRun>& a, const std::vector<PlayerRun>& b) {
  if (a.size() != b.size()) return false;
  for (size_t p = 0; p < a.size(); ++p) {
    if (a[p].endCoins != b[p].endCoins || a[p].matches.size() != b[p].matches.size()) return false;
    for (size_t m = 0; m < a[p].matches.size(); ++m) {
      const MatchResult &x = a[p].matches[m], &y = b[p].matches[m];
      if (x.taskId != y.taskId || x.won != y.won || x.forced != y.forced || x.playerScore != y.playerScore ||
          x.competitorScore != y.competitorScore || x.baseCoins + x.bonusCoins != y.baseCoins + y.bonusCoins)
        return false;
    }
  }
  return true;
}

}  // namespace

TEST_F(BalanceFixture, TheSameSeedPlaysTheSameMatches) {
  auto a = run(60, 4, 7, 0.5);
  auto b = run(60, 4, 7, 0.5);
  EXPECT_TRUE(sameRuns(a, b));
  EXPECT_EQ(formatCsv(report(a, 60, 4)), formatCsv(report(b, 60, 4)));
  // A simulator that ignored its seed would pass both checks above; this one needs the seed to
  // matter.
  EXPECT_FALSE(sameRuns(a, run(60, 4, 8, 0.5)));
  // A player's run does not depend on the players before it.
  auto more = run(60, 6, 7, 0.5);
  // The braces wrap one run in a vector of its own, so the whole-list comparison can be used on a
  // single player.
  EXPECT_TRUE(sameRuns({a[3]}, {more[3]}));
}

TEST_F(BalanceFixture, EveryFirstMatchIsAForcedWin) {
  // One match for each of 25 players gives exactly 25 matches per style, so a single unforced or
  // lost match would move the shares off 1.0.
  auto runs = run(1, 25, 3);
  Report r = report(runs, 1, 25);
  for (const StyleSummary& s : r.styles) {
    EXPECT_EQ(s.all.matches, 25);
    EXPECT_DOUBLE_EQ(s.all.forcedShare(), 1.0) << styleName(s.style);
    EXPECT_DOUBLE_EQ(s.all.winRate(), 1.0) << styleName(s.style);
  }
  // One win reaches no unlock that needs two.
  for (const StyleSummary& s : r.styles) EXPECT_EQ(s.unlocks[0].players, 0) << styleName(s.style);
}

// The rows fix the model: a draw from 0 to 100 forces a win when it is not above the probability,
// each loss adds the weight, and a win starts over. The rate is one divided by the expected number
// of matches per win. For 20 + 10 at 0.5, the chance of losing is 80/101 * 0.5 = 0.396, then
// 70/101 * 0.5 = 0.347, and so on; the products sum to about 1.58646 matches, which gives
// 0.630333.
TEST(ControlledWinRate, FollowsTheStoredProbability) {
  struct Case {
    int probability, weight;
    double unforced, rate;
  } cases[] = {
      {100, 0, 0.0, 1.0},         // every match forced
      {0, 0, 0.0, 1.0 / 101.0},   // only a draw of 0 forces
      {-1, 0, 0.5, 0.5},          // never forced: the player's own chance
      // Losses raise 50 by 10 until 100 forces: 1 / (1 + 50/101 + 50*40/101^2 + ... ) by hand.
      {50, 10, 0.0, 0.567531},
      {20, 10, 0.5, 0.630333},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(controlledWinRate(c.probability, c.weight, c.unforced), c.rate, 1e-5)
        << c.probability << " + " << c.weight << " at " << c.unforced;
}

TEST_F(BalanceFixture, LongRunWinRatesFollowTheWinRateControl) {
  auto runs = run(400, 12, 11);
  Report r = report(runs, 400, 12);
  for (const StyleSummary& s : r.styles) {
    // The settings hold three groups, but the catch-all must not appear as a band of its own.
    ASSERT_EQ(s.bands.size(), 2u) << styleName(s.style);
    for (const BandStats& b : s.bands) {
      // Each style plays 400 * 12 = 4800 matches. The floor makes sure both bands get enough of
      // them for the rate comparison below to mean something.
      ASSERT_GT(b.matches, 300) << styleName(s.style) << " band " << b.bandId;
      EXPECT_NEAR(b.winRate(), b.controlRate, 0.04) << styleName(s.style) << " band " << b.bandId;
      EXPECT_GT(b.forcedShare(), 0.0);
      EXPECT_LT(b.forcedShare(), 1.0);
    }
  }
  // Skill shows in the matches the control leaves alone.
  EXPECT_GT(r.styles[0].all.unforcedWinRate(), r.styles[2].all.unforcedWinRate() + 0.2);
}

TEST_F(BalanceFixture, PayoutsFollowTheRewardRules) {
  settings.lostPercentReward = 0.3f;  // 120 * 0.3 truncates to 36
  auto runs = run(80, 3, 5, 0.5);
  long bonuses = 0;
  for (const PlayerRun& p : runs) {
    // Net change in coins: payouts less purchases, which is what the balance difference has to
    // equal.
    long paid = 0;
    for (const MatchResult& m : p.matches) {
      // The tasks name group 3: every match pays its reward, whatever band the wins are in.
      EXPECT_EQ(m.rewardValue, 120);
      EXPECT_EQ(m.baseCoins, m.won ? 120 : 36);
      // A bonus is a whole multiple of the match's own payout, from 2 to 5 times: 240 to 600 after
      // a win, 72 to 180 after a loss. Zero means no bonus was paid.
      if (m.bonusCoins) {
        int base = m.won ? 120 : 36;
        EXPECT_EQ(m.bonusCoins % base, 0);
        EXPECT_GE(m.bonusCoins / base, 2);
        EXPECT_LE(m.bonusCoins / base, 5);
        ++bonuses;
      }
      paid += m.baseCoins + m.bonusCoins - m.coinsSpent;
    }
    EXPECT_EQ(p.endCoins - p.startCoins, paid);
  }
  // The expected count is 480 of 960. The standard deviation is about 15.5, so a margin of 100
  // leaves chance almost no room to fail the test.
  EXPECT_GT(bonuses, 380);  // half of 4 styles x 3 players x 80 matches
  EXPECT_LT(bonuses, 580);
  // The last player's profile holds the same totals the records show.
  const PlayerRun& last = runs.back();
  // Unlike paid above, earned leaves purchases out, because the stored total counts income only.
  long earned = 0, wins = 0;
  for (const MatchResult& m : last.matches) {
    earned += m.baseCoins + m.bonusCoins;
    wins += m.won;
  }
  // The default of -1 tells a missing key from a stored total of zero.
  EXPECT_EQ(eng::prefs().getInt("EARN_XXX_SOFTS", -1), earned);
  EXPECT_EQ(eng::prefs().getInt("WIN_COUNTED", -1), wins);
}

TEST_F(BalanceFixture, ShopperPaysThePricesTheWardrobeShows) {
  settings.prices.itemSoftPriceRatio = 2.f;  // the fixture's locked coin items cost 80: 160 shown
  settings.profile.init_soft_currency = 500;
  // Built by hand instead of through run(), because the list of styles has to be narrowed to the
  // shopper.
  SimOptions o;
  o.matches = 40;
  o.players = 3;
  o.styles = {SkillStyle::Shopper};
  for (const PlayerRun& p : simulate(catalog, settings, o)) {
    EXPECT_EQ(p.startCoins, 500);
    long balance = p.startCoins, bought = 0;
    for (const MatchResult& m : p.matches) {
      EXPECT_EQ(m.coinsSpent % 160, 0) << "match " << m.match;
      // Checked before the match's payout is added, so a purchase must be covered by coins held
      // before that payout.
      EXPECT_LE(m.coinsSpent, balance) << "match " << m.match;  // never bought on credit
      balance += m.baseCoins + m.bonusCoins - m.coinsSpent;
      bought += m.itemsBought;
    }
    EXPECT_EQ(p.endCoins, balance);
    // The dress, top and bottom tabs hold coin items better than anything free; once one of the
    // two equal dresses is owned, the other is no gain.
    EXPECT_EQ(bought, 3);
  }
}

TEST_F(BalanceFixture, UnlocksCountTheMatchesUpToTheUnlockingWin) {
  auto runs = run(50, 5, 2);
  Report r = report(runs, 50, 5);
  // Rows are ordered by wins needed: 2, 3, 7. The groups open from 0 wins get no row.
  ASSERT_EQ(r.unlocks.size(), 3u);  // by wins: the hat's group, a topic group, the daily spin at 7
  EXPECT_EQ(r.unlocks[0].kind, "type");
  EXPECT_EQ(r.unlocks[0].wins, 2);
  EXPECT_EQ(r.unlocks[1].kind, "topic");
  EXPECT_EQ(r.unlocks[2].name, "Daily spin");
  for (const StyleSummary& s : r.styles) {
    // Worked out from the records: the match on which the player's second win came.
    double sum = 0;
    int reached = 0;
    for (const PlayerRun& p : runs) {
      if (p.style != s.style) continue;
      // A win with exactly one win before it is the second win, so a player adds at most one match
      // number to the sum.
      for (const MatchResult& m : p.matches)
        if (m.won && m.winsBefore == 1) {
          sum += m.match;
          ++reached;
        }
    }
    EXPECT_EQ(s.unlocks[0].players, reached);
    EXPECT_NEAR(s.unlocks[0].meanMatches, sum / reached, 1e-9);
    // Three wins cannot come in fewer than three matches, whatever the style.
    EXPECT_GE(s.unlocks[1].meanMatches, 3.0);
  }
}

TEST(BalanceArgs, ParsesFlagsAndNamesTheBadOne) {
  BalanceOptions o;
  std::string error;
  ASSERT_TRUE(parseBalanceArgs({"--matches", "500", "--players", "7", "--seed", "42", "--styles", "cheapest,best",
                                "--ads", "0.25", "--csv", "--plot", "out.png", "--setting", "lost_percent_reward=0.5"},
                               o, error))
      << error;
  EXPECT_EQ(o.sim.matches, 500);
  EXPECT_EQ(o.sim.players, 7);
  EXPECT_EQ(o.sim.seed, 42u);
  // The styles keep the order they were typed in.
  EXPECT_EQ(o.sim.styles, (std::vector<SkillStyle>{SkillStyle::Cheapest, SkillStyle::Best}));
  EXPECT_DOUBLE_EQ(o.sim.adShare, 0.25);
  EXPECT_TRUE(o.csv);
  EXPECT_EQ(o.plot, "out.png");
  ASSERT_EQ(o.settings.size(), 1u);
  EXPECT_EQ(o.settings[0], (std::pair<std::string, std::string>{"lost_percent_reward", "0.5"}));

  // says is a fragment looked for anywhere in the error text. The last row is refused for its
  // product: 100000 matches * 13 players * 4 default styles is 5200000, while 12 players would
  // give 4800000.
  struct Bad {
    std::vector<std::string> args;
    const char* says;
  } bad[] = {
      {{"--matches", "0"}, "--matches takes a whole number"},
      {{"--matches", "12x"}, "--matches takes a whole number"},
      {{"--players"}, "--players needs a value"},
      {{"--seed", "-3"}, "--seed takes a whole number"},
      {{"--styles", "best,lucky"}, "unknown skill style \"lucky\""},
      {{"--ads", "1.5"}, "--ads takes a share from 0 to 1"},
      {{"--setting", "=3"}, "--setting takes KEY=VALUE"},
      {{"--setting", "novalue"}, "--setting takes KEY=VALUE"},
      {{"--plot", "chart.svg"}, "ending in .png"},
      {{"--match", "3"}, "unknown flag \"--match\""},
      {{"--matches", "100000", "--players", "13"}, "at most 5000000 matches in one run"},
  };
  for (const Bad& b : bad) {
    BalanceOptions out;
    std::string why;
    EXPECT_FALSE(parseBalanceArgs(b.args, out, why)) << b.args[0];
    EXPECT_NE(why.find(b.says), std::string::npos) << why;
  }
}

TEST(BalanceArgs, OverridesGoThroughTheSettingsReader) {
  eng::setLogLevel(eng::LogLevel::Error);
  eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
  {
    // The enclosing block destroys this controller before the loop below hosts its own.
    Hosted<FirebaseController> fc;
    eng::RemoteConfig service({});
    std::string error;
    ASSERT_TRUE(readSettings(*fc, service, {{"lost_percent_reward", "0.5"}, {"use_old_find_competitor", "0"}}, error))
        << error;
    SimSettings s = settingsOf(*fc);
    EXPECT_FLOAT_EQ(s.lostPercentReward, 0.5f);
    EXPECT_FALSE(s.useOldFindCompetitor);
  }
  struct Bad {
    std::pair<std::string, std::string> setting;
    const char* says;
  } bad[] = {
      {{"lost_percent", "0.5"}, "\"lost_percent\" is not a setting"},
      {{"lost_percent_reward", "half"}, "lost_percent_reward takes a number"},
      {{"use_old_find_competitor", "true"}, "takes a number (0 or 1 for a switch)"},
      // The reader cannot use a band list of the wrong shape: said, not silently replaced.
      {{"group_level_data", "[{\"id\":\"one\"}]"}, "group_level_data"},
  };
  for (const Bad& b : bad) {
    // A new controller for each row keeps one row's override from affecting the next.
    Hosted<FirebaseController> fc;
    eng::RemoteConfig service({});
    std::string error;
    EXPECT_FALSE(readSettings(*fc, service, {b.setting}, error)) << b.setting.first;
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
}
