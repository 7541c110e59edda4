#pragma once
// The in-memory indexes built from the catalog lists: id -> record, iterated in the order of the
// list they came from (the task-level bands are walked in the setting's array order).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/data/catalog/Records.h"

namespace stylora {

template <class Key, class T>
class IdIndex {
public:
  using Entry = std::pair<Key, T>;

  // Keeps the first record of a key; answers false for a repeat.
  bool insert(Key key, T value) {
    if (positions_.count(key)) return false;
    positions_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
    return true;
  }
  const T* find(const Key& key) const {
    auto it = positions_.find(key);
    return it == positions_.end() ? nullptr : &entries_[it->second].second;
  }
  T* find(const Key& key) {
    auto it = positions_.find(key);
    return it == positions_.end() ? nullptr : &entries_[it->second].second;
  }
  bool contains(const Key& key) const { return positions_.count(key) > 0; }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  void clear() {
    entries_.clear();
    positions_.clear();
  }

private:
  std::vector<Entry> entries_;
  std::unordered_map<Key, size_t> positions_;
};

using TopicIndex = IdIndex<int, Topic>;                       // LoadData.topicData
using TypeIndex = IdIndex<int, Types>;                        // LoadData.typeData
using FactorIndex = IdIndex<int, Filter>;                     // LoadData.topicsFactorTypes
using ModelIndex = IdIndex<int, Model>;                       // FirebaseController.modelsDic
using GroupTaskLevelIndex = IdIndex<int, GroupTaskLevel>;     // FirebaseController.groupTaskLevelData
using GroupTypeLevelIndex = IdIndex<int, GroupTypeLevel>;     // FirebaseController.groupTypeLevelData
using GroupTopicLevelIndex = IdIndex<int, GroupTopicLevel>;   // FirebaseController.groupTopicLevelData
using ChangeLogIndex = IdIndex<std::string, DataVersion>;     // FirebaseController.changeLogData

// `source` names the list in the data-error line logged for each repeated id.
TopicIndex indexTopics(const std::vector<Topic>& topics, std::string_view source = "topics_data");
TypeIndex indexTypes(const std::vector<Types>& types, std::string_view source = "tasks.json types");
FactorIndex indexFactors(const std::vector<Filter>& factors, std::string_view source = "topic factor_types");
ModelIndex indexModels(const std::vector<Model>& models, std::string_view source = "models");
GroupTaskLevelIndex indexGroupTaskLevels(const std::vector<GroupTaskLevel>& groups,
                                         std::string_view source = "group_level_data");
GroupTypeLevelIndex indexGroupTypeLevels(const std::vector<GroupTypeLevel>& groups,
                                         std::string_view source = "group_type_level_data");
GroupTopicLevelIndex indexGroupTopicLevels(const std::vector<GroupTopicLevel>& groups,
                                           std::string_view source = "group_topic_level_data");
// Keyed by the last path component of `file`, so "export/tasks.json" is found as "tasks.json".
ChangeLogIndex indexChangeLog(const ChangeLog& log, std::string_view source = "data_change_log");

// The last component of a slash-separated path.
std::string fileNameOf(std::string_view path);

// Whether a `countries` list admits the country setting: "ALL" in the list admits every country.
bool offeredIn(const std::vector<std::string>& countries, std::string_view country);

// The band with `from` 0 and `to` 99999 is a catch-all, never the current band.
bool isCatchAllBand(const GroupTaskLevel& band);
// The difficulty band of a match for a win count: the first band in index order whose range holds
// it, the catch-all band left out. Both match-setup mechanisms choose by this one rule.
std::optional<GroupTaskLevel> bandForWins(const GroupTaskLevelIndex& bands, int wins);

}  // namespace stylora
