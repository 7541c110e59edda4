/*
 * Turns the catalog's record lists into indexes that keep list order and allow lookup by key, and
 * tests countries and win bands. The index functions share one builder and differ in index type,
 * key and default source name. The indexes hold their own copies of the records.
 */
#include "game/data/catalog/CatalogIndex.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace stylora {
namespace {

// Walks the list once and leaves the duplicate check to insert, so a repeat costs a log line and
// not the load: ids 4, 7, 4 give two records.
template <class Index, class List, class KeyOf>
Index build(const List& list, std::string_view source, KeyOf keyOf) {
  Index index;
  for (const auto& record : list) {
    auto key = keyOf(record);
    if (!index.insert(key, record))
      eng::logError("Data error in ", source, ": id ", key, " repeats; the first record is kept");
  }
  return index;
}

const auto byId = [](const auto& r) { return r.id; };

}  // namespace

TopicIndex indexTopics(const std::vector<Topic>& topics, std::string_view source) {
  return build<TopicIndex>(topics, source, byId);
}
TypeIndex indexTypes(const std::vector<Types>& types, std::string_view source) {
  return build<TypeIndex>(types, source, byId);
}
FactorIndex indexFactors(const std::vector<Filter>& factors, std::string_view source) {
  return build<FactorIndex>(factors, source, byId);
}
ModelIndex indexModels(const std::vector<Model>& models, std::string_view source) {
  return build<ModelIndex>(models, source, byId);
}
GroupTaskLevelIndex indexGroupTaskLevels(const std::vector<GroupTaskLevel>& groups, std::string_view source) {
  return build<GroupTaskLevelIndex>(groups, source, byId);
}
GroupTypeLevelIndex indexGroupTypeLevels(const std::vector<GroupTypeLevel>& groups, std::string_view source) {
  return build<GroupTypeLevelIndex>(groups, source, byId);
}
GroupTopicLevelIndex indexGroupTopicLevels(const std::vector<GroupTopicLevel>& groups, std::string_view source) {
  return build<GroupTopicLevelIndex>(groups, source, byId);
}
// Paths that differ only in the folder share a key: after "a/tasks.json", "b/tasks.json" is logged
// as a repeat and dropped.
ChangeLogIndex indexChangeLog(const ChangeLog& log, std::string_view source) {
  return build<ChangeLogIndex>(log.changeLogs, source, [](const DataVersion& v) { return fileNameOf(v.file); });
}

std::string fileNameOf(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// An empty list admits no country, and the comparison is exact, letter case included.
bool offeredIn(const std::vector<std::string>& countries, std::string_view country) {
  return std::any_of(countries.begin(), countries.end(),
                     [&](const std::string& c) { return c == "ALL" || c == country; });
}

bool isCatchAllBand(const GroupTaskLevel& band) { return band.from == 0 && band.to == 99999; }

// Both ends belong to a band, so with 0-10 listed before 10-20 a win count of 10 gets 0-10. The
// result is a copy, empty when no band fits.
std::optional<GroupTaskLevel> bandForWins(const GroupTaskLevelIndex& bands, int wins) {
  for (const auto& [id, band] : bands)
    if (!isCatchAllBand(band) && wins >= band.from && wins <= band.to) return band;
  return std::nullopt;
}

}  // namespace stylora
