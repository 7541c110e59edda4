#pragma once
// The project's one sorting layer order, back to front. Every renderer, canvas, label and particle
// system names one of these layers; the draw order compares the layer first, then the sorting order
// inside the layer, then tree order (see compareSortKeys).
//
// Why each layer sits where it does:
//   "Background"     match and menu backdrops while nothing asks for more: behind every model.
//   "PlayerLose"     the player's model once the competitor wins (or while the competitor is graded),
//                    so it stands behind the competitor. The match background and the score panel
//                    move here when the competitor appears; they keep an order below every model
//                    renderer (kBehindModelsOrder), so they stay behind both models, including the
//                    back parts of clothes, which sort at negative orders.
//   "Default"        what nobody places anywhere else, and the winning player's shadow: above the
//                    background (now on "PlayerLose") so it shows, below "DressUp" so it lies under
//                    the winner's feet.
//   "Bot Competitor" the competitor: in front of a losing player, behind a winning one.
//   "DressUp"        the player's model while dressing and when it wins: in front of the competitor.
//   "Effect"         sparks, particles and the makeup tool cursor fly over both models.
//   "UI"             screen canvases, labels and buttons over the whole stage.
//   "Overlay"        the transition cover and anything that must hide everything else.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

namespace layers {
inline constexpr std::string_view Background = "Background";
inline constexpr std::string_view PlayerLose = "PlayerLose";
inline constexpr std::string_view Default = "Default";
inline constexpr std::string_view BotCompetitor = "Bot Competitor";
inline constexpr std::string_view DressUp = "DressUp";
inline constexpr std::string_view Effect = "Effect";
inline constexpr std::string_view UI = "UI";
inline constexpr std::string_view Overlay = "Overlay";
}  // namespace layers

// Sorting order that keeps a backdrop (the match background, the score panel) behind every renderer
// of a model sharing its layer; clothes' back parts go down to minus their largest order_layer.
inline constexpr int kBehindModelsOrder = -10000;

// Layer names back to front; the index is the layer's rank.
const std::vector<std::string>& sortingLayerNames();
// Rank of a layer name, or -1 when the name is not in the table.
int sortingLayerIndex(std::string_view name);
// Rank of a layer name; an unknown name logs a warning once and sorts as "Default".
int sortingLayerIndexOrDefault(std::string_view name);
int defaultSortingLayerIndex();
const std::string& sortingLayerName(int index);  // "Default" for an index outside the table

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

}  // namespace eng
