// The strip and the pop-ups are drawn on the game's sorting layers.
#include "tests/GameLayers.h"

STYLORA_TEST_GAME_LAYERS();
