#pragma once

namespace stylora {

// Every component type and sorting layer the game's scene files name. The game calls it at start;
// tests and benches that load the real scenes call it too, so none of them misses a room's types.
void registerGameComponents();

}  // namespace stylora
