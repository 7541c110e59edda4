/*
 * Answers the menu's start-up questions from records, times and counts the caller passes in, and
 * keeps no state between calls. A gap in the records yields nothing, null or false instead of an
 * error.
 */
#include "game/menu/MenuRules.h"

#include "engine/core/Log.h"

namespace stylora {

std::optional<int> winsNeededFor(const GroupTopicLevelIndex* groups, int groupId) {
  if (groups)
    if (const GroupTopicLevel* g = groups->find(groupId)) return g->level;
  eng::logWarning("Topic level group ", groupId, " is not in the level groups; its topics stay locked");
  return std::nullopt;
}

const Topic* topicUnlockedAt(const std::vector<Topic>& topics, const GroupTopicLevelIndex* groups, int wins) {
  if (wins <= 0) return nullptr;
  for (const Topic& t : topics) {
    const GroupTopicLevel* g = groups ? groups->find(t.group_level_id) : nullptr;
    // The match is exact: a group of level 5 is announced at 5 wins and no longer at 6.
    if (g && g->level == wins) return &t;
  }
  return nullptr;
}

bool missionBadgeShown(const DailyMissionData& plan, int day, const std::function<int(const std::string&)>& progress,
                       const std::function<bool(const std::string&)>& claimed) {
  // Testing day < 1 first keeps a negative day from turning into a huge size_t. Day 7 reads entry
  // 6.
  if (day < 1 || size_t(day) > plan.listMissionByDay.size()) {
    eng::logWarning("Daily missions: the plan has ", plan.listMissionByDay.size(), " days, the stored day is ", day,
                    "; no badge");
    return false;
  }
  for (const Mission& m : plan.listMissionByDay[size_t(day - 1)].missions)
    if (progress(m.missionType) >= m.require && !claimed(m.missionType + "_CLAIM")) return true;
  return false;
}

bool dailyMissionDue(int64_t startMissionTime, int64_t now, bool online) {
  // 57600 seconds are 16 hours. The comparison is strict: a start at 1000 is due from 58601.
  return online && startMissionTime + 57600 < now;
}

bool freeCoinDue(const PackageDetail& detail, int64_t lastClaim, int64_t now) {
  if (detail.free_data.empty()) {
    eng::logWarning("Free coins: the setting package_detail has no free offer; no free-coin button");
    return false;
  }
  // Only the first offer counts: a claim at 1000 with a cooldown of 300 is due from 1301.
  return lastClaim + detail.free_data.front().cooldown_time < now;
}

std::optional<int> currentModelId(const ModelIndex* models) {
  if (models)
    if (const Model* m = models->find(1)) return m->id;
  eng::logWarning("Models: the list has no model 1; the match keeps model id 1");
  return std::nullopt;
}

}  // namespace stylora
