/*
 * Feeds the game clock hand-picked frame lengths and checks how many fixed steps each frame
 * yields, then checks UTC and local time against a clock the tests set. Each GameTime is local to
 * its test and starts fresh. The device clock is shared, so a test that replaces it installs null
 * before it ends.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Node.h"

using eng::GameTime;

TEST(GameTime, FixedStepsFollowAccumulatedTimeWithCapAndLagDrop) {
  struct Case {
    const char* what;
    std::vector<double> frames;
    std::vector<int> steps;
  };
  // A step is 0.02 s. With 1/60 s frames the first leaves 0.0167 s, too little for a step; the
  // second makes 0.0333 s, which runs one step and carries 0.0133 s.
  const Case cases[] = {
      {"a frame of exactly one step", {0.02, 0.02, 0.02}, {1, 1, 1}},
      {"1/60 frames carry the remainder", {1 / 60.0, 1 / 60.0, 1 / 60.0, 1 / 60.0, 1 / 60.0, 1 / 60.0}, {0, 1, 1, 1, 1, 1}},
      {"a slow frame runs several steps", {0.05, 0.05}, {2, 3}},
      {"at most five steps however slow", {0.15, 0.15}, {5, 5}},
      {"a lag of 0.2 s or more is dropped, not replayed", {0.199, 0.2, 0.02, 3.0, 0.02}, {5, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    GameTime t;
    std::vector<int> got;
    for (double dt : c.frames) got.push_back(t.beginFrame(dt));
    EXPECT_EQ(got, c.steps) << c.what;
  }
}

TEST(GameTime, ScaleAndPauseMoveGameTimeOnly) {
  GameTime t;
  t.setTimeScale(2);
  // Scaled time does not trigger the lag drop: this frame is 0.1 s long, so its 0.2 s of game time
  // still runs five steps, not one.
  EXPECT_EQ(t.beginFrame(0.1), 5);  // 0.2 s of game time: ten steps due, five run
  EXPECT_DOUBLE_EQ(t.time(), 0.2);
  t.setPaused(true);
  EXPECT_EQ(t.beginFrame(0.1), 0);
  EXPECT_DOUBLE_EQ(t.time(), 0.2);
  EXPECT_FLOAT_EQ(t.deltaTime(), 0.f);
  EXPECT_FLOAT_EQ(t.unscaledDeltaTime(), 0.1f);
  EXPECT_DOUBLE_EQ(t.realtimeSinceStartup(), 0.2);
  // A paused game runs no fixed steps even after a stall.
  EXPECT_EQ(t.beginFrame(5.0), 0);
}

TEST(DeviceClock, LocalUnixTimeIsUtcPlusZoneOffsetEachSetOnItsOwn) {
  auto& clock = static_cast<eng::FixedDeviceClock&>(
      eng::installDeviceClock(std::make_unique<eng::FixedDeviceClock>(86399.75, 0)));
  EXPECT_EQ(eng::utcUnixTime(), 86399);
  EXPECT_EQ(eng::localUnixTime(), 86399);
  clock.setUtcOffsetSeconds(7 * 3600);  // local midnight has passed, UTC midnight has not
  EXPECT_EQ(eng::utcUnixTime(), 86399);
  EXPECT_EQ(eng::localUnixTime(), 86399 + 7 * 3600);
  clock.setUtcOffsetSeconds(-5 * 3600);
  clock.setUtcSeconds(1000);
  EXPECT_EQ(eng::localUnixTime(), 1000 - 5 * 3600);
  EXPECT_EQ(eng::utcUnixTime(), 1000);
  // Null brings the system clock back, which the next check compares with std::time.
  eng::installDeviceClock(nullptr);
  EXPECT_NEAR(double(eng::utcUnixTime()), double(std::time(nullptr)), 2.0);
}

TEST_F(EngineTest, SeededDeviceClockFollowsSimulatedRealTime) {
  eng::installDeviceClock(std::make_unique<eng::FixedDeviceClock>(eng::kSeededDeviceClockStart, 0, true));
  // 120 frames of 0.5 s make the 60 s expected below.
  frames(120, 0.5);
  EXPECT_EQ(eng::utcUnixTime(), eng::kSeededDeviceClockStart + 60);
  eng::installDeviceClock(nullptr);
}
