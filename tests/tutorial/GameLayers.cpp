// The guided match draws on the game's sorting layers.
#include "tests/GameLayers.h"

STYLORA_TEST_GAME_LAYERS();
