#pragma once
// For test executables whose renderers and scenes name the game's sorting layers ("DressUp",
// "UI"...): installs the game's table before the first test, as the game does at start.
#include <gtest/gtest.h>

#include "game/boot/SortingLayers.h"

namespace test {

class GameLayersEnvironment : public ::testing::Environment {
public:
  void SetUp() override { stylora::installGameSortingLayers(); }
};

}  // namespace test

// One line in a .cpp of the test folder:  STYLORA_TEST_GAME_LAYERS();
#define STYLORA_TEST_GAME_LAYERS() \
  static ::testing::Environment* const gameLayersEnvironment = \
      ::testing::AddGlobalTestEnvironment(new ::test::GameLayersEnvironment)
