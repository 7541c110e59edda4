#pragma once
// The menu's decisions as plain functions over the records, so the start-up checks can be shown
// right (and the guards hold) without a screen.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/data/catalog/CatalogIndex.h"
#include "game/data/catalog/Records.h"

namespace stylora {

// Wins a topic's level group needs; nothing (one log line) for a group the list does not have.
std::optional<int> winsNeededFor(const GroupTopicLevelIndex* groups, int groupId);

// The topic whose unlock the menu announces at `wins`: the first in catalog order whose group needs
// exactly that many wins; never at 0 wins.
const Topic* topicUnlockedAt(const std::vector<Topic>& topics, const GroupTopicLevelIndex* groups, int wins);

// Whether the mission badge shows: some mission of day `day` (1-based) has reached its target and
// is not claimed. A plan shorter than the day shows nothing (one log line).
bool missionBadgeShown(const DailyMissionData& plan, int day, const std::function<int(const std::string&)>& progress,
                       const std::function<bool(const std::string&)>& claimed);

// Whether the daily mission panel opens by itself: 16 hours after the mission day started, online.
bool dailyMissionDue(int64_t startMissionTime, int64_t now, bool online);

// Whether the free-coin button may show: the first free offer's cooldown has passed since the last
// claim. No free offer: never (one log line).
bool freeCoinDue(const PackageDetail& detail, int64_t lastClaim, int64_t now);

// The model the menu dresses: the id of the model with key 1; nothing (one log line) when the list
// lacks it.
std::optional<int> currentModelId(const ModelIndex* models);

}  // namespace stylora
