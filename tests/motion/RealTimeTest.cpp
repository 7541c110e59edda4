// Animators, particles and tweens in real-time mode keep moving while a full-screen ad pauses the
// game clock; in game-time mode they stand still with it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/app/FrameLoop.h"
#include "engine/motion/Animator.h"
#include "engine/motion/Particles.h"
#include "engine/motion/Tween.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Time.h"

using namespace eng;

namespace {

// Moves x from 0 to 10 in one second, so x reads as ten times the elapsed seconds. The empty path
// targets the node that carries the Animator.
AnimatorController slide() {
  AnimatorController c;
  EXPECT_TRUE(AnimatorController::fromJson(nlohmann::json::parse(R"({"default": "Go",
    "clips": {"Go": {"curves": [{"path": "", "property": "position.x", "keys": [[0, 0], [1, 10]]}]}},
    "states": [{"name": "Go"}]})"),
                                           c));
  return c;
}

TEST(RealTimeMotion, OnlyTheRealTimeModesMoveWhileTheGameIsPaused) {
  for (bool unscaled : {false, true}) {
    // Both passes use the same global scenes, clock and tweens, so each starts from a reset
    // engine.
    resetEngineForTests();
    scenes().setBuildList({});
    Node& root = scenes().persistentRoot();
    Node& animated = root.createChild("Animated");
    auto& anim = animated.addComponent<Animator>(slide());
    anim.unscaledTime = unscaled;
    Node& sparks = root.createChild("Sparks");
    auto& ps = sparks.addComponent<ParticleSystem>();
    ps.playOnAwake = false;
    ps.looping = true;
    ps.rateOverTime = 50.f;
    ps.startLifetime = 5.f;
    ps.unscaledTime = unscaled;
    ps.play();
    Node& moved = root.createChild("Moved");
    tweenMoveX(moved, 4.f, 1.f).ease(Ease::Linear).unscaled(unscaled);

    // A zero-length frame runs before the pause, so nothing has advanced when the game clock
    // stops.
    frameLoop().frame(0.0);
    gameTime().setPaused(true);
    for (int i = 0; i < 25; ++i) frameLoop().frame(0.02);  // half a second of real time
    if (unscaled) {
      // After 25 frames of 0.02 s, 0.5 s has passed: the clip is at 10 * 0.5 = 5, the emitter has
      // made about 50 * 0.5 = 25 particles, none older than their 5 s lifetime, and the tween is
      // at 4 * 0.5 = 2. The tolerances leave room for a frame or so of difference.
      EXPECT_NEAR(animated.localPosition().x, 5.f, 0.3f);
      EXPECT_GE(ps.particleCount(), 20u);
      EXPECT_NEAR(moved.position().x, 2.f, 0.2f);
    } else {
      EXPECT_EQ(animated.localPosition().x, 0.f);
      EXPECT_EQ(ps.particleCount(), 0u);
      EXPECT_EQ(moved.position().x, 0.f);
    }
    gameTime().setPaused(false);
  }
  resetEngineForTests();
}

TEST(RealTimeMotion, SceneFilesSetTheMode) {
  auto anim = std::make_unique<Animator>();
  anim->load(nlohmann::json{{"type", "Animator"}, {"unscaledTime", true}});
  EXPECT_TRUE(anim->unscaledTime);
  // clone() hands back a base type, so the cast is needed to read the flag on the copy.
  EXPECT_TRUE(static_cast<Animator&>(*anim->clone()).unscaledTime);
  ParticleSystem ps;
  ps.load(nlohmann::json{{"type", "ParticleSystem"}, {"unscaledTime", true}});
  EXPECT_TRUE(ps.unscaledTime);
  EXPECT_TRUE(static_cast<ParticleSystem&>(*ps.clone()).unscaledTime);
}

}  // namespace
