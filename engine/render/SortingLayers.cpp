/*
 * Holds the one installed layer table, answers rank and name lookups from it, and compares
 * draw-order keys. Installing checks the new table before replacing the old, so the stored default
 * and canvas ranks point into it. Lookup by name has a strict form giving -1 and a forgiving one
 * that falls back to the default layer; scene files go through the strict one.
 */
#include "engine/render/SortingLayers.h"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/Log.h"

namespace eng {

namespace {
struct Installed {
  SortingLayerTable table{{"Default"}, "Default", "Default"};
  int defaultIndex = 0, canvasIndex = 0;
};
Installed& installed() {
  static Installed i;
  return i;
}
std::mutex warnMutex;
std::set<std::string, std::less<>>& warned() {
  static std::set<std::string, std::less<>> w;
  return w;
}
int indexIn(const std::vector<std::string>& names, std::string_view name) {
  auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : int(it - names.begin());
}
}  // namespace

bool installSortingLayers(SortingLayerTable table) {
  int d = indexIn(table.layers, table.defaultLayer), c = indexIn(table.layers, table.canvasLayer);
  if (d < 0 || c < 0) {
    logError("Sorting layer table without its default layer \"", table.defaultLayer, "\" or canvas layer \"",
             table.canvasLayer, "\"; not installed");
    return false;
  }
  auto& i = installed();
  i.table = std::move(table);
  i.defaultIndex = d;
  i.canvasIndex = c;
  std::lock_guard lock(warnMutex);
  // A name already warned about may be reported again under the new table.
  warned().clear();
  return true;
}

const SortingLayerTable& sortingLayers() { return installed().table; }
const std::vector<std::string>& sortingLayerNames() { return installed().table.layers; }
int sortingLayerIndex(std::string_view name) { return indexIn(sortingLayerNames(), name); }
int defaultSortingLayerIndex() { return installed().defaultIndex; }
int canvasSortingLayerIndex() { return installed().canvasIndex; }

int sortingLayerIndexOrDefault(std::string_view name) {
  int index = sortingLayerIndex(name);
  if (index >= 0) return index;
  std::lock_guard lock(warnMutex);
  // Only the first insertion of a name reports true, so a repeated one logs once.
  if (warned().emplace(name).second)
    logWarning("Unknown sorting layer \"", name, "\"; drawn on \"", installed().table.defaultLayer, "\"");
  return defaultSortingLayerIndex();
}

const std::string& sortingLayerName(int index) {
  const auto& names = sortingLayerNames();
  // The default rank is a valid index here, since installing refuses a table without its default
  // layer.
  if (index < 0 || size_t(index) >= names.size()) return names[size_t(defaultSortingLayerIndex())];
  return names[size_t(index)];
}

bool SortingLayerField::read(const nlohmann::json& j, int& rank, std::string& why) {
  if (!j.is_string()) return why = "expects a sorting layer name", false;
  int index = sortingLayerIndex(j.get_ref<const std::string&>());
  // rank is written only on success, so an unknown name leaves the earlier value.
  if (index < 0) return why = "unknown sorting layer \"" + j.get<std::string>() + "\"", false;
  rank = index;
  return true;
}

// Compares level by level from the outermost group. A member keyed {(1,0), (9,9)} draws before a
// loose renderable at (1,2), because the first entries settle it and the inner layer 9 is not
// looked at. The tree index separates two groups with equal values, so their members do not
// interleave. Equal keys give false, as sorting requires.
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
