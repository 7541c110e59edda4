// The menu's start-up decisions over plain records: which topic is announced, when the mission
// badge and the mission panel show, when the free-coin button comes back, the band both setup
// mechanisms choose, and the guards that keep bad settings from crashing the menu.
#include <gtest/gtest.h>

#include "game/data/catalog/CatalogIndex.h"
#include "game/menu/MenuRules.h"
#include "game/ui/NotEnoughCoinPopup.h"

using namespace stylora;

namespace {

// Feeds hand-made records to the menu's decision functions and compares the answers with small
// tables. Nothing is drawn or stored: times, win counts and preference values go in as arguments
// or reader callbacks, and the result is a flag, an id, a record or a text. The tables sit on the
// edges of each rule, such as the last second before a cooldown ends, and absent indexes or
// unknown groups must give an empty answer.
Topic topic(int id, int group) {
  Topic t;
  t.id = id;
  t.group_level_id = group;
  return t;
}

// The last value is the wins a group needs. Groups 3 and 4 both need 5, which sets up a tie
// between their topics.
GroupTopicLevelIndex groups() {
  return indexGroupTopicLevels({{1, "Starter", 0}, {2, "Rising", 2}, {3, "Trendy", 5}, {4, "Chic", 5}});
}

}  // namespace

TEST(MenuRules, UnlockAnnouncesTheFirstTopicNeedingExactlyTheWins) {
  auto g = groups();
  std::vector<Topic> topics{topic(1, 1), topic(9, 99), topic(4, 4), topic(3, 3), topic(2, 2)};
  struct Case { int wins; int expected; };  // 0: nothing
  // At 5 wins topics 4 and 3 both match, and 4 is announced because it comes first in the list.
  // The count must match exactly, so 3 wins announce nothing, and 0 wins announce nothing although
  // topic 1 needs 0.
  for (Case c : {Case{5, 4}, Case{2, 2}, Case{0, 0}, Case{3, 0}, Case{14, 0}}) {
    const Topic* t = topicUnlockedAt(topics, &g, c.wins);
    EXPECT_EQ(t ? t->id : 0, c.expected) << "wins " << c.wins;
  }
  EXPECT_EQ(topicUnlockedAt(topics, nullptr, 5), nullptr) << "no level groups at all";
}

TEST(MenuRules, UnknownLevelGroupKeepsItsTopicLocked) {
  auto g = groups();
  EXPECT_EQ(winsNeededFor(&g, 3), std::optional<int>(5));
  // An empty result keeps an unknown group apart from one that needs 0 wins, which would be open
  // from the start.
  EXPECT_EQ(winsNeededFor(&g, 42), std::nullopt);
  EXPECT_EQ(winsNeededFor(nullptr, 1), std::nullopt);
}

TEST(MenuRules, MissionBadgeShowsForACompleteUnclaimedMissionOfTheStoredDay) {
  DailyMissionData plan;
  MissionByDay day1, day2;
  // The number is the target and the last string the counter's key; a claim is stored under that
  // key with "_CLAIM" added.
  day1.missions = {{0, "SOFT", 3, "", "WIN_XXX_MATCHES"}, {0, "SOFT", 2, "", "OPEN_XXX_CHESTS"}};
  day2.missions = {{0, "SOFT", 5, "", "EARN_XXX_SOFTS"}};
  plan.listMissionByDay = {day1, day2};
  struct Case { int day; std::map<std::string, int> prefs; bool shown; };
  // Days count from 1, so day 0 and day 3 fall outside the two-day plan. In the third case the win
  // mission is already claimed, but the chest mission stands at 2 of 2 and keeps the badge on.
  // Nine wins do nothing on day 2, whose only mission counts earned coins.
  const Case cases[] = {
      {1, {{"WIN_XXX_MATCHES", 3}}, true},
      {1, {{"WIN_XXX_MATCHES", 3}, {"WIN_XXX_MATCHES_CLAIM", 1}}, false},
      {1, {{"WIN_XXX_MATCHES", 3}, {"WIN_XXX_MATCHES_CLAIM", 1}, {"OPEN_XXX_CHESTS", 2}}, true},
      {1, {{"WIN_XXX_MATCHES", 2}}, false},
      {2, {{"WIN_XXX_MATCHES", 9}}, false},
      {2, {{"EARN_XXX_SOFTS", 5}}, true},
      {3, {{"EARN_XXX_SOFTS", 5}}, false},  // the plan is shorter than the stored day
      {0, {{"WIN_XXX_MATCHES", 3}}, false},
  };
  for (const Case& c : cases) {
    auto read = [&](const std::string& k) {
      auto it = c.prefs.find(k);
      return it == c.prefs.end() ? 0 : it->second;
    };
    EXPECT_EQ(missionBadgeShown(plan, c.day, read, [&](const std::string& k) { return read(k) != 0; }), c.shown)
        << "day " << c.day;
  }
}

TEST(MenuRules, MissionPanelOpensItselfOnlyAfterSixteenHoursOnline) {
  const int64_t now = 2'000'000;
  // 16 hours are 16 * 3600 = 57600 seconds, and the panel is due only once more than that has
  // passed.
  EXPECT_FALSE(dailyMissionDue(now - 57600, now, true));
  EXPECT_TRUE(dailyMissionDue(now - 57601, now, true));
  EXPECT_FALSE(dailyMissionDue(now - 57601, now, false));
}

TEST(MenuRules, FreeCoinButtonWaitsForTheFirstOffersCooldown) {
  PackageDetail detail;
  // The first offer's 600 seconds decide: from 1000 the button stays away up to 1600 and is due at
  // 1601. The second offer's 3600 plays no part.
  detail.free_data = {{1, 100, "SOFT", 600}, {2, 5, "HARD", 3600}};
  EXPECT_FALSE(freeCoinDue(detail, 1000, 1600));
  EXPECT_TRUE(freeCoinDue(detail, 1000, 1601));
  EXPECT_FALSE(freeCoinDue(PackageDetail{}, 0, 1'000'000)) << "no free offer: never shown";
}

// Model 1 is found wherever it stands in the list, and without it no other model takes its place.
TEST(MenuRules, ModelOneOrNothing) {
  Model m1, m2;
  m1.id = 1;
  m2.id = 2;
  auto both = indexModels({m2, m1});
  auto onlyTwo = indexModels({m2});
  EXPECT_EQ(currentModelId(&both), std::optional<int>(1));
  EXPECT_EQ(currentModelId(&onlyTwo), std::nullopt);
  EXPECT_EQ(currentModelId(nullptr), std::nullopt);
}

TEST(MenuRules, BandByWinCountSkipsTheCatchAllBand) {
  // Band 9 spans 0 to 99999 and comes first, yet it must not be chosen. Both ends of a band count
  // as inside it: 5 wins give band 2 and 6 give band 3. At 21 only band 9 would fit, so the answer
  // is empty.
  auto bands = indexGroupTaskLevels({{9, 0, 99999, 50}, {1, 0, 0, 100}, {2, 1, 5, 60}, {3, 6, 20, 40}});
  struct Case { int wins; std::optional<int> band; };
  for (Case c : {Case{0, 1}, Case{1, 2}, Case{5, 2}, Case{6, 3}, Case{21, std::nullopt}}) {
    auto b = bandForWins(bands, c.wins);
    EXPECT_EQ(b ? std::optional<int>(b->id) : std::nullopt, c.band) << "wins " << c.wins;
  }
}

TEST(MenuRules, CooldownTextIsTwoDigitMinutesAndSeconds) {
  struct Case { long long s; const char* text; };
  // Negative time shows as zero, and minutes run on past 59 without an hours part, so 3600 seconds
  // read 60:00.
  for (Case c : {Case{0, "00:00"}, Case{-5, "00:00"}, Case{59, "00:59"}, Case{60, "01:00"}, Case{599, "09:59"},
                 Case{3600, "60:00"}})
    EXPECT_EQ(minutesSeconds(c.s), c.text);
}
