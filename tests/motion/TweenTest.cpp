/*
 * Checks easing curves, tweens and path sampling with fixed time steps and no frame loop. Tweens
 * live in one global manager whose update takes two deltas, the first for ordinary tweens and the
 * second for unscaled ones, so a test can pause one kind while the other runs. The fixture kills
 * whatever is left after a test, since callbacks capture locals of the test body.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/motion/Tween.h"
#include "engine/scene/Node.h"

using namespace eng;

namespace {
struct TweenTest : ::testing::Test {
  void TearDown() override { tweens().killAll(); }
  static void run(float seconds, float dt = 0.01f) {
    // Both deltas are equal here, so game time and real time advance together. The 1e-6 slack
    // keeps rounding in the summed dt from adding an extra step.
    for (float t = 0; t < seconds - 1e-6f; t += dt) tweens().update(dt, dt);
  }
};
}  // namespace

TEST(Ease, EndpointsAndMidpoints) {
  struct Case {
    Ease ease;
    // Expected value at t = 0.5. InQuad gives 0.5 * 0.5 = 0.25 and OutQuad mirrors it as 1 - 0.25
    // = 0.75. The Back curves leave the 0 to 1 range on purpose: 1 - (-0.0876975) = 1.0876975.
    float mid;
  };
  // Midpoints worked out by hand from each curve's closed form.
  const Case cases[] = {{Ease::Linear, 0.5f},        {Ease::InQuad, 0.25f},       {Ease::OutQuad, 0.75f},
                        {Ease::InOutQuad, 0.5f},     {Ease::InCubic, 0.125f},     {Ease::OutCubic, 0.875f},
                        {Ease::InQuart, 0.0625f},    {Ease::OutQuart, 0.9375f},   {Ease::InSine, 0.2928932f},
                        {Ease::OutSine, 0.7071068f}, {Ease::InOutSine, 0.5f},     {Ease::SmoothStep, 0.5f},
                        {Ease::SmootherStep, 0.5f},  {Ease::InBack, -0.0876975f}, {Ease::OutBack, 1.0876975f},
                        {Ease::InOutBack, 0.5f},     {Ease::OutBounce, 0.765625f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(applyEase(c.ease, 0.f), 0.f) << int(c.ease);
    EXPECT_FLOAT_EQ(applyEase(c.ease, 1.f), 1.f) << int(c.ease);
    EXPECT_NEAR(applyEase(c.ease, 0.5f), c.mid, 1e-5f) << int(c.ease);
  }
  // Every curve, named or not, keeps its endpoints.
  for (int e = 0; e <= int(Ease::SmootherStep); ++e) {
    // The loop casts integers to Ease, so it relies on SmootherStep being the last enumerator; a
    // curve added after it would not be covered.
    EXPECT_NEAR(applyEase(Ease(e), 0.f), 0.f, 1e-6f) << e;
    EXPECT_NEAR(applyEase(Ease(e), 1.f), 1.f, 1e-6f) << e;
  }
  EXPECT_EQ(easeFromName("out-back"), Ease::OutBack);
  // Two names may map to one curve, while an unknown name gives an empty optional.
  EXPECT_EQ(easeFromName("overshoot"), Ease::OutBack);
  EXPECT_FALSE(easeFromName("wobble").has_value());
}

TEST_F(TweenTest, StartsFromCurrentValueAfterDelayAndCompletesOnce) {
  Node n("n");
  n.setLocalPosition({1, 0});
  int completed = 0;
  tweenMoveLocal(n, {3, 0}, 1.f).ease(Ease::Linear).delay(0.5f).onComplete([&] { ++completed; });
  run(0.25f);
  n.setLocalPosition({2, 0});  // moved during the delay: the tween starts from here
  // The first 0.25 s uses up the delay and the next 0.5 s is half the tween: from 2 to 3 that is
  // 2.5. Had the start been captured at creation, x would be 2.
  run(0.25f + 0.5f);
  EXPECT_NEAR(n.localPosition().x, 2.5f, 0.02f);
  run(0.6f);
  EXPECT_FLOAT_EQ(n.localPosition().x, 3.f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(tweens().activeCount(), 0u);
}

TEST_F(TweenTest, KillCompleteJumpsToEndAndDestroyedNodeStopsItsTweens) {
  auto root = std::make_unique<Node>("root");
  Node& a = root->createChild("a");
  bool done = false;
  Tween t = tweenScale(a, 2.f, 1.f).onComplete([&] { done = true; });
  run(0.1f);
  // Passing true applies the end value and runs onComplete at once, long before the 1 s is up.
  t.kill(true);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(a.localScale().x, 2.f);

  Node& b = root->createChild("b");
  bool bDone = false;
  tweenRotate(b, 90.f, 1.f).onComplete([&] { bDone = true; });
  b.destroy();
  // The flush frees b, so the reference is dead from here on.
  root->flushDestroyed();
  run(2.f);  // must not touch the freed node
  EXPECT_FALSE(bDone);
  EXPECT_EQ(tweens().activeCount(), 0u);
}

TEST_F(TweenTest, YoyoLoopsAndUnscaledTweensRunWhileGameIsPaused) {
  float v = 0.f;
  // Two plays of 1 s each: at 1.5 s the second play is halfway back, giving 0.5.
  tweenValue(0.f, 1.f, 1.f, [&](float x) { v = x; }).ease(Ease::Linear).loops(2, LoopType::Yoyo);
  run(1.5f);
  EXPECT_NEAR(v, 0.5f, 0.02f);  // on the way back
  run(0.6f);
  EXPECT_FLOAT_EQ(v, 0.f);  // two plays of a yoyo end where they began

  float paused = 0.f, live = 0.f;
  tweenValue(0.f, 1.f, 1.f, [&](float x) { paused = x; }).ease(Ease::Linear);
  tweenValue(0.f, 1.f, 1.f, [&](float x) { live = x; }).ease(Ease::Linear).unscaled();
  // Zero game time with 50 * 0.01 s of real time, so the unscaled tween alone advances, to 0.5.
  for (int i = 0; i < 50; ++i) tweens().update(0.f, 0.01f);
  EXPECT_FLOAT_EQ(paused, 0.f);
  EXPECT_NEAR(live, 0.5f, 0.02f);
}

TEST_F(TweenTest, TweenStartedFromOnCompleteContinuesFromWhereTheFirstEnded) {
  Node n("n");
  // The second tween is created while the manager is inside update, so adding to it from a
  // callback has to work. It starts at (1, 0), and 0.26 s of its 0.5 s brings y to about 1.
  tweenMoveLocal(n, {1, 0}, 0.5f).ease(Ease::Linear).onComplete([&] {
    tweenMoveLocal(n, {1, 2}, 0.5f).ease(Ease::Linear);
  });
  run(0.5f);
  run(0.26f);
  EXPECT_NEAR(n.localPosition().x, 1.f, 1e-5f);
  EXPECT_NEAR(n.localPosition().y, 1.f, 0.1f);
}

TEST(TweenPath, LinearPathMovesAtEvenSpeedThroughWaypoints) {
  std::vector<Vec2> pts = {{0, 0}, {3, 0}, {3, 1}};  // length 4
  // Progress is measured along the length: 0.5 * 4 = 2 lies on the first leg, and 0.875 * 4 = 3.5
  // is 0.5 up the second. Equal shares per leg would put the first sample at x = 3.
  Vec2 a = samplePath(pts, 0.5f, PathMode::Linear);
  EXPECT_NEAR(a.x, 2.f, 1e-5f);
  Vec2 b = samplePath(pts, 0.875f, PathMode::Linear);
  EXPECT_NEAR(b.x, 3.f, 1e-5f);
  EXPECT_NEAR(b.y, 0.5f, 1e-5f);
  // The smooth curve still passes through every waypoint and ends on the last.
  std::vector<Vec2> arc = {{0, 0}, {1, 1}, {2, 0}};
  Vec2 end = samplePath(arc, 1.f, PathMode::CatmullRom);
  EXPECT_NEAR(end.x, 2.f, 1e-5f);
  // The two halves of the arc are symmetric, so the midpoint falls at the middle waypoint.
  Vec2 top = samplePath(arc, 0.5f, PathMode::CatmullRom);
  EXPECT_NEAR(top.x, 1.f, 0.02f);
  EXPECT_NEAR(top.y, 1.f, 0.05f);
}

TEST_F(TweenTest, OneSecondTweenEndsOnTheSixtiethFrameAtSixtyFramesASecond) {
  bool done = false;
  float v = 0.f;
  tweenValue(0.f, 1.f, 1.f, [&](float x) { v = x; }).ease(Ease::Linear).onComplete([&] { done = true; });
  // 1/60 has no exact float value, so sixty additions need not give exactly 1. The tween has to
  // finish on frame 60 despite that rounding, and not on frame 59.
  const float dt = 1.f / 60.f;
  for (int i = 0; i < 59; ++i) tweens().update(dt, dt);
  EXPECT_FALSE(done);
  tweens().update(dt, dt);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(v, 1.f);
}
