#pragma once
// The game's sorting layers, back to front, handed to the engine at start (installSortingLayers).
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
//   "UI"             screen canvases, labels and buttons over the whole stage (canvases go here
//                    unless their scene says otherwise).
//   "Overlay"        the transition cover and anything that must hide everything else.
#include <string_view>

#include "engine/render/SortingLayers.h"

namespace stylora {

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

// The table above, for the engine.
eng::SortingLayerTable gameSortingLayers();
// Installs it (at start, and in tests that draw the game's layers).
void installGameSortingLayers();

}  // namespace stylora
