#pragma once
// The draws of match setup as plain functions over the catalog, so the new-match pop-up, the
// automation driver and the balance tools make the same choices from the same random stream.
//
// Every "draw until it fits" of the menu draws uniformly from the list of fitting entries instead.
// When that list is empty the conditions relax in a fixed order, one log line per step, so a
// player's country filter or a single available topic can never hang the game:
//   normal match: allow the last topic -> drop the tutorial condition -> drop the country filter.
// An event match keeps to its own tasks: without one it does not start.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "game/data/catalog/Records.h"

namespace stylora {

struct SetupContext {
  const std::vector<Task>* tasks = nullptr;
  // The topic record of a topic id (nullptr when the topic list lacks it).
  std::function<const Topic*(int topicId)> topicOf;
  std::string country = "ALL";  // setting country_filter
  int lastTopic = 0;            // "LAST_TOPIC"
  bool tutorialPending = false; // "FIRST_TIME_PLAYGAME" is 0
  int tutorialTopic = 2;        // setting topic_id_tutorial
  bool eventMode = false;
  int eventTopic = 0;
};

// Whether a topic is offered in the player's country ("ALL" topics everywhere).
bool topicInCountry(const Topic* topic, const std::string& country);

// The old mechanism's task: nothing only when no task fits at all (an event without tasks, an
// empty catalog).
std::optional<Task> drawOldTask(const SetupContext& ctx, eng::Random& rng);

// Up to three other tasks whose covers roll past before the chosen one: distinct, and fewer when
// fewer fit.
std::vector<Task> drawDecoys(const SetupContext& ctx, const Task& chosen, eng::Random& rng, int count = 3);

// The new mechanism's cards: the first `available` are the unlocked topics in catalog order,
// then locked topics in random order, at most 12 in all (the pop-up fills the rest with
// coming-soon cards).
struct TopicCards {
  std::vector<Topic> topics;
  int available = 0;
};
TopicCards buildTopicCards(const std::vector<Topic>& catalogOrder, const std::function<int(int groupId)>& winsNeeded,
                           int winCount, const SetupContext& ctx, eng::Random& rng, int maxCards = 12);

// The card the topic roll stops on, among the first `available` cards; nothing when none is
// available (only coming-soon cards: no roll at all).
std::optional<int> finalTopicChoice(const TopicCards& cards, const SetupContext& ctx, eng::Random& rng);

}  // namespace stylora
