#include "engine/render/SortingLayers.h"

#include <mutex>
#include <set>

#include "engine/core/Log.h"

namespace eng {

const std::vector<std::string>& sortingLayerNames() {
  static const std::vector<std::string> names = {
      std::string(layers::Background),    std::string(layers::PlayerLose), std::string(layers::Default),
      std::string(layers::BotCompetitor), std::string(layers::DressUp),    std::string(layers::Effect),
      std::string(layers::UI),            std::string(layers::Overlay)};
  return names;
}

int sortingLayerIndex(std::string_view name) {
  const auto& names = sortingLayerNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return int(i);
  return -1;
}

int defaultSortingLayerIndex() {
  static const int index = sortingLayerIndex(layers::Default);
  return index;
}

int sortingLayerIndexOrDefault(std::string_view name) {
  int index = sortingLayerIndex(name);
  if (index >= 0) return index;
  static std::mutex mutex;
  static std::set<std::string, std::less<>> warned;
  std::lock_guard lock(mutex);
  if (warned.emplace(name).second) logWarning("Unknown sorting layer \"", name, "\"; drawn on \"Default\"");
  return defaultSortingLayerIndex();
}

const std::string& sortingLayerName(int index) {
  const auto& names = sortingLayerNames();
  if (index < 0 || size_t(index) >= names.size()) return names[size_t(defaultSortingLayerIndex())];
  return names[size_t(index)];
}

bool drawsBefore(const SortKey& a, const SortKey& b) {
  size_t n = std::min(a.entries.size(), b.entries.size());
  for (size_t i = 0; i < n; ++i) {
    const auto& x = a.entries[i];
    const auto& y = b.entries[i];
    if (x.value != y.value) return x.value < y.value;
    if (x.treeIndex != y.treeIndex) return x.treeIndex < y.treeIndex;
  }
  // Same path so far: the group itself (shorter key) cannot be drawn both as a unit and inside
  // itself, so this only happens for a renderable on a group's own node; it draws first.
  return a.entries.size() < b.entries.size();
}

}  // namespace eng
