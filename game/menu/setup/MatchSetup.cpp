/*
 * Makes the random choices of match setup by first listing the entries that fit and then drawing
 * one index from that list. An empty list is handled by relaxing conditions or returning nothing,
 * so no draw has to be repeated until it fits. The old mechanism uses drawOldTask and then
 * drawDecoys with its result; the new one passes the cards of buildTopicCards to finalTopicChoice.
 * Nothing is kept between calls except the state of the caller's generator, so the number and
 * order of draws decide what a given seed yields.
 */
#include "game/menu/setup/MatchSetup.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace stylora {

namespace {

// Relies on range leaving out its upper bound, since the result is used as an index. Callers that
// dereference the result must rule out an empty list first.
template <class T>
const T* pick(const std::vector<const T*>& from, eng::Random& rng) {
  return from.empty() ? nullptr : from[size_t(rng.range(0, int(from.size())))];
}

// The result points into the given vector, in its order, so it is valid only while that vector
// stays unchanged.
std::vector<const Task*> fitting(const std::vector<Task>& tasks, const std::function<bool(const Task&)>& ok) {
  std::vector<const Task*> out;
  for (const Task& t : tasks)
    if (ok(t)) out.push_back(&t);
  return out;
}

}  // namespace

// A player country of "ALL" is no wildcard: a topic listing only "FR" is refused for it, while one
// listing "ALL" passes for everyone. An empty list of countries never matches.
bool topicInCountry(const Topic* topic, const std::string& country) {
  if (!topic) return false;
  for (const auto& c : topic->countries)
    if (c == "ALL" || (country != "ALL" && c == country)) return true;
  return false;
}

std::optional<Task> drawOldTask(const SetupContext& ctx, eng::Random& rng) {
  if (!ctx.tasks || ctx.tasks->empty()) {
    eng::logError("Match setup: the task list is empty");
    return std::nullopt;
  }
  const auto& tasks = *ctx.tasks;
  // No condition is relaxed for an event, so the caller must handle an empty result.
  if (ctx.eventMode) {
    auto list = fitting(tasks, [&](const Task& t) { return t.require_topic == ctx.eventTopic && t.category_id != 1; });
    if (list.empty()) {
      eng::logError("Match setup: event topic ", ctx.eventTopic, " has no event task; the match does not start");
      return std::nullopt;
    }
    return *pick(list, rng);
  }
  bool allowLast = false, tutorial = ctx.tutorialPending, countryFilter = true;
  // Captures the three flags by reference, so each fitting call below sees the conditions relaxed
  // so far. While tutorial is set, its topic is the only test, and category, last topic and
  // country are not looked at.
  auto fits = [&](const Task& t) {
    if (tutorial) return t.require_topic == ctx.tutorialTopic;
    if (t.category_id == 2) return false;
    if (!allowLast && t.require_topic == ctx.lastTopic) return false;
    if (countryFilter && !topicInCountry(ctx.topicOf ? ctx.topicOf(t.require_topic) : nullptr, ctx.country)) return false;
    return true;
  };
  auto list = fitting(tasks, fits);
  // Relaxations add up. If the tutorial topic has no task, this step changes nothing yet, but
  // allowLast stays true, so the normal draw that follows may return the last topic.
  if (list.empty() && !allowLast) {
    eng::logWarning("Match setup: no task besides the last topic ", ctx.lastTopic, "; allowing it again");
    allowLast = true;
    list = fitting(tasks, fits);
  }
  if (list.empty() && tutorial) {
    eng::logWarning("Match setup: the tutorial topic ", ctx.tutorialTopic, " has no task; drawing a normal one");
    tutorial = false;
    list = fitting(tasks, fits);
  }
  if (list.empty() && countryFilter) {
    eng::logWarning("Match setup: no task fits the country \"", ctx.country, "\"; ignoring the country filter");
    countryFilter = false;
    list = fitting(tasks, fits);
  }
  if (list.empty()) {
    eng::logWarning("Match setup: only category-2 tasks remain; drawing among every task");
    // The catalog was checked to be non-empty above, so this list has an entry and the dereference
    // below is valid.
    list = fitting(tasks, [](const Task&) { return true; });
  }
  return *pick(list, rng);
}

std::vector<Task> drawDecoys(const SetupContext& ctx, const Task& chosen, eng::Random& rng, int count) {
  std::vector<Task> out;
  if (!ctx.tasks) return out;
  auto list = fitting(*ctx.tasks, [&](const Task& t) {
    if (t.id == chosen.id) return false;
    if (ctx.eventMode) return t.require_topic == chosen.require_topic;
    return t.category_id != 2 && topicInCountry(ctx.topicOf ? ctx.topicOf(t.require_topic) : nullptr, ctx.country);
  });
  // Erasing each drawn entry prevents repeats. With two fitting tasks and a count of 3, the loop
  // ends after two.
  while (int(out.size()) < count && !list.empty()) {
    size_t i = size_t(rng.range(0, int(list.size())));
    out.push_back(*list[i]);
    list.erase(list.begin() + long(i));
  }
  return out;
}

TopicCards buildTopicCards(const std::vector<Topic>& catalogOrder, const std::function<int(int)>& winsNeeded,
                           int winCount, const SetupContext& ctx, eng::Random& rng, int maxCards) {
  TopicCards out;
  std::vector<Topic> locked;
  for (const Topic& topic : catalogOrder) {
    // Wins equal to the requirement unlock: with 5 needed, 4 wins lock the topic and 5 open it.
    // Locked topics are set aside before the country and task checks, which therefore apply to
    // unlocked ones only.
    if (winsNeeded && winsNeeded(topic.group_level_id) > winCount) {
      locked.push_back(topic);
      continue;
    }
    if (!topicInCountry(&topic, ctx.country)) continue;
    // Offered only when its first task is a normal (category 1) one.
    const Task* first = nullptr;
    if (ctx.tasks)
      for (const Task& t : *ctx.tasks)
        if (t.require_topic == topic.id) {
          first = &t;
          break;
        }
    // Catalog order matters: a topic whose first task has another category is left out even if
    // later ones are category 1, and so is a topic without tasks.
    if (first && first->category_id == 1) out.topics.push_back(topic);
  }
  if (int(out.topics.size()) < maxCards) {
    // Must be stored before locked topics are appended, as it marks where the playable cards end.
    // With 9 unlocked, 5 locked and a limit of 12, it stays 9 and three locked cards follow.
    out.available = int(out.topics.size());
    while (!locked.empty() && int(out.topics.size()) < maxCards) {
      size_t i = size_t(rng.range(0, int(locked.size())));
      out.topics.push_back(locked[i]);
      locked.erase(locked.begin() + long(i));
    }
    return out;
  }
  out.available = maxCards;
  while (int(out.topics.size()) > maxCards) {
    // The tutorial topic stays while the guided match is pending: pick among the others.
    std::vector<size_t> removable;
    for (size_t i = 0; i < out.topics.size(); ++i)
      if (!(ctx.tutorialPending && out.topics[i].id == ctx.tutorialTopic)) removable.push_back(i);
    size_t victim = removable[size_t(rng.range(0, int(removable.size())))];
    // Erasing in place keeps the remaining cards in catalog order; 14 unlocked topics with a limit
    // of 12 lose two.
    out.topics.erase(out.topics.begin() + long(victim));
  }
  return out;
}

std::optional<int> finalTopicChoice(const TopicCards& cards, const SetupContext& ctx, eng::Random& rng) {
  int n = std::min(cards.available, int(cards.topics.size()));
  if (n <= 0) return std::nullopt;
  std::vector<int> options;
  // Clears the list first, so a later call replaces the earlier result. Options are card indices,
  // not topic ids: for ids 4, 7, 9 and last topic 7 they are 0 and 2.
  auto collect = [&](const std::function<bool(const Topic&)>& ok) {
    options.clear();
    for (int i = 0; i < n; ++i)
      if (ok(cards.topics[size_t(i)])) options.push_back(i);
  };
  if (ctx.tutorialPending) {
    collect([&](const Topic& t) { return t.id == ctx.tutorialTopic; });
    if (options.empty()) eng::logWarning("Match setup: the tutorial topic is not among the cards; any card will do");
  } else {
    collect([&](const Topic& t) { return t.id != ctx.lastTopic; });
    if (options.empty()) eng::logWarning("Match setup: only the last topic ", ctx.lastTopic, " is available; allowing it again");
  }
  // Since n is at least 1, accepting every available card guarantees an option for the draw below.
  if (options.empty()) collect([](const Topic&) { return true; });
  return options[size_t(rng.range(0, int(options.size())))];
}

}  // namespace stylora
