/*
 * Builds the names and parameter lists of the game's progress and currency events. The parameter
 * builders are separate from the two log functions, so a list can be made without sending it. The
 * log functions hand their list to LogTrackingEvent's parameter overload and so are dropped while
 * analytics is unavailable.
 */
#include "game/services/tracking/TrackingEvents.h"

#include "engine/core/Log.h"
#include "game/services/tracking/LogTrackingEvent.h"

namespace stylora::tracking {

// The count sits inside the name: 3 gives "d0_ad_reward_3imps".
std::string d0AdRewardImpressions(int n) { return eng::concat("d0_ad_reward_", n, "imps"); }

std::optional<std::string> passLevelEvent(int winCount) {
  switch (winCount) {
    // Only these win counts have an event: 5 gives "pass_lv5", 4 gives nullopt, so callers must
    // test the result before logging.
    case 1: case 2: case 3: case 5: case 10: case 20: return eng::concat("pass_lv", winCount);
    default: return std::nullopt;
  }
}

// An absent topic or item leaves its key out entirely. The test is for presence, not value, so
// item 0 is still sent.
std::vector<TrackingParameter> sourceParameters(std::string_view type, std::int64_t amount, std::int64_t level,
                                                std::string_view placement,
                                                std::optional<std::string_view> topicValue,
                                                std::optional<std::int64_t> item) {
  std::vector<TrackingParameter> p{{kType, std::string(type)},
                                   {kAmount, amount},
                                   {kLevel, level},
                                   {kPlacement, std::string(placement)}};
  if (topicValue) p.emplace_back(kTopicValue, std::string(*topicValue));
  if (item) p.emplace_back(kItem, *item);
  return p;
}

// Unlike a source, a sink always carries its topic, even an empty one; only the item is optional.
std::vector<TrackingParameter> sinksParameters(std::string_view type, std::string_view placement, std::int64_t amount,
                                               std::int64_t level, std::string_view topicValue,
                                               std::optional<std::int64_t> item) {
  std::vector<TrackingParameter> p{{kType, std::string(type)},
                                   {kPlacement, std::string(placement)},
                                   {kAmount, amount},
                                   {kLevel, level},
                                   {kTopicValue, std::string(topicValue)}};
  if (item) p.emplace_back(kItem, *item);
  return p;
}

void logSource(std::string_view type, std::int64_t amount, std::int64_t level, std::string_view placement,
               std::optional<std::string_view> topicValue, std::optional<std::int64_t> item) {
  LogTrackingEvent::LogEvent(kSource, sourceParameters(type, amount, level, placement, topicValue, item));
}

// Placement comes before amount here but after level in logSource. Amount and level are both
// integers, so swapping them compiles and reports wrong figures.
void logSinks(std::string_view type, std::string_view placement, std::int64_t amount, std::int64_t level,
              std::string_view topicValue, std::optional<std::int64_t> item) {
  LogTrackingEvent::LogEvent(kSinks, sinksParameters(type, placement, amount, level, topicValue, item));
}

}  // namespace stylora::tracking
