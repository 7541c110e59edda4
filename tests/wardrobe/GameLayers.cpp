// The wardrobe tests draw models on the game's sorting layers.
#include "tests/GameLayers.h"

STYLORA_TEST_GAME_LAYERS();
