/*
 * Builds the game's table of layers and hands it to the engine.
 */
#include "game/boot/SortingLayers.h"

namespace stylora {

eng::SortingLayerTable gameSortingLayers() {
  using namespace layers;
  // List order is back to front, so moving a name changes what covers what.
  return {{std::string(Background), std::string(PlayerLose), std::string(Default), std::string(BotCompetitor),
           std::string(DressUp), std::string(Effect), std::string(UI), std::string(Overlay)},
          std::string(Default),
          std::string(UI)};
}

void installGameSortingLayers() { eng::installSortingLayers(gameSortingLayers()); }

}  // namespace stylora
