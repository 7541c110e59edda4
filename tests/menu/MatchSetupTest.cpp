// Match setup's draws on a seeded stream: the conditions of both mechanisms, and the relaxations
// that keep a narrow catalog from hanging the menu.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/core/Log.h"
#include "game/menu/setup/MatchSetup.h"

using namespace stylora;

namespace {

// Builds tiny catalogs of tasks and topics and checks what match setup draws from them. The task
// and topic helpers fill in only the fields the rules look at, and Catalog turns them into a
// SetupContext that each test then narrows by country, last topic, tutorial or event. The old
// mechanism draws a task directly; the new one first builds a list of topic cards and then picks
// an index into it. Random streams are seeded, so a run repeats exactly. Where a rule has to give
// way, a captured log shows which one did.
Task task(int id, int topic, int category = 1) {
  Task t;
  t.id = id;
  t.require_topic = topic;
  t.category_id = category;
  return t;
}
Topic topic(int id, std::vector<std::string> countries = {"ALL"}, int group = 0) {
  Topic t;
  t.id = id;
  t.countries = std::move(countries);
  t.group_level_id = group;
  return t;
}

// The context from ctx() points at this object's task list and looks topics up through this
// object, so a Catalog must outlive its contexts and stay where it is. An unknown topic id yields
// nullptr.
struct Catalog {
  std::vector<Task> tasks;
  std::map<int, Topic> topics;
  SetupContext ctx() const {
    SetupContext c;
    c.tasks = &tasks;
    c.topicOf = [this](int id) -> const Topic* {
      auto it = topics.find(id);
      return it == topics.end() ? nullptr : &it->second;
    };
    return c;
  }
};

// The topics every seeded draw of 200 lands on.
std::set<int> drawnTopics(const SetupContext& ctx, uint32_t seed = 7) {
  eng::Random rng;
  rng.seed(seed);
  std::set<int> out;
  // A failed draw adds nothing. With only a handful of topics, 200 draws are plenty for each
  // eligible one to turn up, so comparing the whole set catches a missing topic as well as a
  // forbidden one.
  for (int i = 0; i < 200; ++i)
    if (auto t = drawOldTask(ctx, rng)) out.insert(t->require_topic);
  return out;
}

TEST(OldMechanism, DrawsOnlyFittingTasks) {
  Catalog cat;
  // Topic 3 is for IN alone, while topic 4 lists VN beside ALL and therefore stays open to players
  // everywhere.
  cat.topics = {{1, topic(1)}, {2, topic(2)}, {3, topic(3, {"IN"})}, {4, topic(4, {"VN", "ALL"})}};
  cat.tasks = {task(10, 1), task(11, 2), task(12, 3), task(13, 4), task(14, 4, 2), task(15, 1, 2)};
  struct Case { const char* what; std::string country; int last; bool tutorial; std::set<int> want; };
  // In the last case topic 2 is both the tutorial topic and the last one played, so the tutorial
  // wins over the rule against repeats.
  const Case cases[] = {
      {"ALL skips a topic only for IN and the last topic", "ALL", 2, false, {1, 4}},
      {"a country adds its own topics", "IN", 1, false, {2, 3, 4}},
      {"the guided match draws the tutorial topic only", "ALL", 2, true, {2}},
  };
  for (const auto& c : cases) {
    SetupContext ctx = cat.ctx();
    ctx.country = c.country;
    ctx.lastTopic = c.last;
    ctx.tutorialPending = c.tutorial;
    EXPECT_EQ(drawnTopics(ctx), c.want) << c.what;
  }
}

// Each case leaves no task under one rule, and the draw must drop just that rule and log it. For
// example, a VN player whose only topic is for IN still gets topic 5, with the country filter
// ignored.
TEST(OldMechanism, RelaxesInAFixedOrderInsteadOfSpinning) {
  struct Case { const char* what; std::vector<Task> tasks; std::map<int, Topic> topics; SetupContext over;
                std::set<int> want; const char* logged; };
  std::vector<Case> cases;
  {
    SetupContext o; o.lastTopic = 1;
    cases.push_back({"the only topic is the last one", {task(1, 1)}, {{1, topic(1)}}, o, {1}, "allowing it again"});
  }
  {
    SetupContext o; o.tutorialPending = true; o.tutorialTopic = 9;
    cases.push_back({"the tutorial topic has no task", {task(1, 1), task(2, 3)}, {{1, topic(1)}, {3, topic(3)}}, o,
                     {1, 3}, "drawing a normal one"});
  }
  {
    SetupContext o; o.country = "VN";
    cases.push_back({"nothing in the player's country", {task(1, 5)}, {{5, topic(5, {"IN"})}}, o, {5},
                     "ignoring the country filter"});
  }
  for (auto& c : cases) {
    Catalog cat{c.tasks, c.topics};
    SetupContext ctx = cat.ctx();
    // Only the four settings are copied from the case. Assigning the whole context would replace
    // the task list and topic lookup, which must refer to this round's catalog, with the case's
    // unset ones.
    ctx.lastTopic = c.over.lastTopic;
    ctx.tutorialPending = c.over.tutorialPending;
    ctx.tutorialTopic = c.over.tutorialTopic;
    ctx.country = c.over.country;
    eng::LogCapture log;
    EXPECT_EQ(drawnTopics(ctx), c.want) << c.what;
    EXPECT_TRUE(log.contains(c.logged)) << c.what;
  }
}

// Only task 2 has both the event's topic 7 and category 2. Topic 8 has no task, and unlike a
// normal match an event match relaxes nothing: the draw comes back empty.
TEST(OldMechanism, EventMatchKeepsToItsOwnTasksOrDoesNotStart) {
  Catalog cat;
  cat.topics = {{7, topic(7)}, {1, topic(1)}};
  cat.tasks = {task(1, 7, 1), task(2, 7, 2), task(3, 1, 2)};
  SetupContext ctx = cat.ctx();
  ctx.eventMode = true;
  ctx.eventTopic = 7;
  eng::Random rng;
  rng.seed(3);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(drawOldTask(ctx, rng)->id, 2);
  ctx.eventTopic = 8;
  eng::LogCapture log;
  EXPECT_FALSE(drawOldTask(ctx, rng).has_value());
  EXPECT_TRUE(log.contains("does not start"));
}

TEST(OldMechanism, DecoysAreDistinctAndFewerWhenFewerFit) {
  Catalog cat;
  cat.topics = {{1, topic(1)}, {2, topic(2, {"IN"})}};
  cat.tasks = {task(1, 1), task(2, 1), task(3, 2), task(4, 1, 2)};
  eng::Random rng;
  rng.seed(5);
  // The chosen task 1 may not be its own decoy, which leaves task 2 alone. The list comes back
  // short instead of repeating a task.
  auto decoys = drawDecoys(cat.ctx(), cat.tasks[0], rng);
  ASSERT_EQ(decoys.size(), 1u);  // task 3 is outside the country, task 4 a category-2 task
  EXPECT_EQ(decoys[0].id, 2);
}

// At most 12 cards are offered, and cards.available marks the split: topics before it are
// unlocked, those from it on are locked. With 4 unlocked and 10 locked topics that makes 4
// available cards followed by 8 locked ones.
TEST(NewMechanism, CardsOfferUnlockedTopicsFirstThenLockedThenComingSoon) {
  struct Case { const char* what; int unlocked; int locked; bool tutorial; int wantCards; int wantAvailable; };
  const Case cases[] = {
      {"15 unlocked on the first launch", 15, 0, true, 12, 12},
      {"4 unlocked and 10 locked", 4, 10, false, 12, 4},
      {"2 unlocked and none locked", 2, 0, false, 2, 2},
  };
  for (const auto& c : cases) {
    Catalog cat;
    std::vector<Topic> order;
    for (int i = 1; i <= c.unlocked + c.locked; ++i) {
      // Ids up to c.unlocked go in group 0 and later ones in group 1, so the checks below can tell
      // locked from unlocked by the id alone.
      order.push_back(topic(i, {"ALL"}, i <= c.unlocked ? 0 : 1));
      cat.tasks.push_back(task(100 + i, i));
    }
    SetupContext ctx = cat.ctx();
    ctx.tutorialPending = c.tutorial;
    // Topic 14 lies past the first 12 of the 15 in order, so simply taking the list from the front
    // would lose it.
    ctx.tutorialTopic = 14;
    eng::Random rng;
    rng.seed(11);
    // Group 1 needs 5 wins and the player has 3, so its topics stay locked; group 0 needs none.
    auto cards = buildTopicCards(order, [](int group) { return group == 1 ? 5 : 0; }, 3, ctx, rng);
    ASSERT_EQ(int(cards.topics.size()), c.wantCards) << c.what;
    EXPECT_EQ(cards.available, c.wantAvailable) << c.what;
    for (int i = 0; i < cards.available; ++i) EXPECT_LE(cards.topics[size_t(i)].id, c.unlocked) << c.what;
    for (size_t i = size_t(cards.available); i < cards.topics.size(); ++i) EXPECT_GT(cards.topics[i].id, c.unlocked) << c.what;
    if (c.tutorial) {
      bool hasTutorial = false;
      for (auto& t : cards.topics) hasTutorial |= t.id == 14;
      EXPECT_TRUE(hasTutorial) << c.what;
      // The choice is an index into cards.topics, not a topic id.
      auto choice = finalTopicChoice(cards, ctx, rng);
      ASSERT_TRUE(choice.has_value());
      EXPECT_EQ(cards.topics[size_t(*choice)].id, 14) << c.what;
    }
  }
}

TEST(NewMechanism, TopicOutsideTheCountryOrWithoutANormalFirstTaskIsNotOffered) {
  Catalog cat;
  // Topic 3's first task has category 2. The category 1 task that follows does not make up for it,
  // so the order of this list matters.
  cat.tasks = {task(1, 1), task(2, 2), task(3, 3, 2), task(4, 3, 1)};
  std::vector<Topic> order = {topic(1), topic(2, {"IN"}), topic(3)};
  eng::Random rng;
  rng.seed(2);
  auto cards = buildTopicCards(order, {}, 0, cat.ctx(), rng);
  ASSERT_EQ(cards.topics.size(), 1u);
  EXPECT_EQ(cards.topics[0].id, 1);
}

TEST(NewMechanism, FinalChoiceAvoidsTheLastTopicUnlessItIsAllThereIs) {
  SetupContext ctx;
  ctx.lastTopic = 1;
  eng::Random rng;
  rng.seed(9);
  // The second value is the number of available cards. Topic 1 was played last, so all 30 choices
  // must be index 1, which is topic 2.
  TopicCards two{{topic(1), topic(2)}, 2};
  for (int i = 0; i < 30; ++i) EXPECT_EQ(*finalTopicChoice(two, ctx, rng), 1);
  TopicCards one{{topic(1), topic(5)}, 1};  // topic 5 is locked
  eng::LogCapture log;
  EXPECT_EQ(*finalTopicChoice(one, ctx, rng), 0);
  EXPECT_TRUE(log.contains("allowing it again"));
  // With no available card the choice is empty; the locked topic is not used as a fallback.
  TopicCards none{{topic(5)}, 0};
  EXPECT_FALSE(finalTopicChoice(none, ctx, rng).has_value());
}

}  // namespace
