#pragma once
// Drives the frame loop with simulated time: no window, no sleeping.
#include <gtest/gtest.h>

#include "engine/app/FrameLoop.h"
#include "engine/core/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Time.h"

class EngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    eng::resetEngineForTests();
    eng::setResourceRoot(STYLORA_TEST_DATA_DIR);
  }
  void TearDown() override { eng::resetEngineForTests(); }

  static void frames(int n, double dt) {
    for (int i = 0; i < n; ++i) eng::frameLoop().frame(dt);
  }
  // A node in the active scene (a scene is made on demand).
  eng::Node& sceneNode(const char* name) {
    if (!eng::scenes().activeScene()) {
      eng::scenes().setBuildList({"Empty"});
      EXPECT_TRUE(eng::scenes().loadScene("Empty"));
      eng::frameLoop().frame(0);
    }
    return eng::scenes().activeScene()->root().createChild(name);
  }
};
