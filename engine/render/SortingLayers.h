#pragma once
// Sorting layers: the draw order compares a renderer's layer first, then its sorting order inside
// the layer, then tree order (see drawsBefore). Which layers exist, their order and why each sits
// where it does are the game's to say: it installs its table at start, before any scene loads
// (tests install the game's table or one of their own). Until then there is one layer, "Default".
//
// A layer is held as its rank in the table, so install the table before components are made.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace eng {

struct SortingLayerTable {
  std::vector<std::string> layers;      // back to front; the index is the layer's rank
  std::string defaultLayer = "Default";  // for renderers that name none (and for unknown names)
  std::string canvasLayer = "Default";   // where canvases go unless their scene says otherwise
};

// Replaces the table (a table without its default or canvas layer is refused with a log line).
bool installSortingLayers(SortingLayerTable table);
const SortingLayerTable& sortingLayers();

// Layer names back to front.
const std::vector<std::string>& sortingLayerNames();
// Rank of a layer name, or -1 when the name is not in the table.
int sortingLayerIndex(std::string_view name);
// Rank of a layer name; an unknown name logs a warning once and sorts as the default layer.
int sortingLayerIndexOrDefault(std::string_view name);
int defaultSortingLayerIndex();
int canvasSortingLayerIndex();
const std::string& sortingLayerName(int index);  // the default layer for an index outside the table

// A position in the draw order at one nesting level: layer rank, order inside the layer.
struct SortValue {
  int layer = 0;
  int order = 0;
  constexpr auto operator<=>(const SortValue&) const = default;
};

// The full draw-order key of one renderable: one entry per enclosing SortingGroup (outermost first)
// and a last entry for the renderable itself. Each entry is the layer and order at that level and
// a tie-breaker (tree order of the group or renderable node), so equal layer and order keep the
// order the nodes have in the scene tree.
struct SortKeyEntry {
  SortValue value;
  uint32_t treeIndex = 0;
};
struct SortKey {
  std::vector<SortKeyEntry> entries;
};

// true when a draws before b. The one comparison the render system sorts by.
bool drawsBefore(const SortKey& a, const SortKey& b);

// Scene files write a layer by name: {"sortingLayer": "UI"}. An unknown name is a field error.
struct SortingLayerField {
  static bool read(const nlohmann::json& j, int& rank, std::string& why);
  static std::string write(int rank) { return sortingLayerName(rank); }
};

}  // namespace eng
