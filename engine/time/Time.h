#pragma once
// The clocks, in one place.
//
// Game time is what gameplay waits on: it scales with timeScale and stands still while paused
// (a full-screen ad pauses the game). Real time counts unscaled seconds since start-up and never
// pauses. Both advance once per frame, at the start of the frame, so everything in a frame sees
// the same "now". The fixed step (0.02 s, 50 per second) is driven by the frame loop from game time.
//
// The device's wall clock (UTC and its time-zone offset) is read only through DeviceClock, so tests
// can set each on its own and headless runs with a seed start at a fixed moment.
#include <cstdint>
#include <memory>

namespace eng {

class GameTime {
public:
  static constexpr double kFixedStep = 0.02;
  static constexpr int kMaxFixedStepsPerFrame = 5;
  // A frame this late or later is treated as a suspension: its lag is dropped, not replayed.
  static constexpr double kLagDropThreshold = 0.2;

  // Seconds of game time since start-up (scaled, paused).
  double time() const { return time_; }
  // Seconds of real time since start-up (unscaled, never paused).
  double realtimeSinceStartup() const { return realtime_; }
  // This frame's game delta (0 while paused) and its unscaled delta.
  float deltaTime() const { return float(delta_); }
  float unscaledDeltaTime() const { return float(unscaledDelta_); }
  // Game time at the last fixed step (advances by kFixedStep per step).
  double fixedTime() const { return fixedTime_; }
  float fixedDeltaTime() const { return float(kFixedStep); }
  uint64_t frameCount() const { return frameCount_; }
  uint64_t fixedStepCount() const { return fixedSteps_; }

  float timeScale() const { return timeScale_; }
  void setTimeScale(float s) { timeScale_ = s < 0.f ? 0.f : s; }
  bool paused() const { return paused_; }
  void setPaused(bool p) { paused_ = p; }

  // Frame loop only: starts a frame of `unscaledDt` real seconds and answers how many fixed steps
  // the frame runs (at most kMaxFixedStepsPerFrame; a lag of kLagDropThreshold or more runs one
  // step and drops the rest).
  int beginFrame(double unscaledDt);
  void advanceFixedStep();
  // Back to start-up (tests).
  void reset();

private:
  double time_ = 0, realtime_ = 0, delta_ = 0, unscaledDelta_ = 0;
  double fixedTime_ = 0, accumulator_ = 0;
  uint64_t frameCount_ = 0, fixedSteps_ = 0;
  float timeScale_ = 1.f;
  bool paused_ = false;
};

// The clocks the game reads.
GameTime& gameTime();

// The device's wall clock: seconds since 1970-01-01 UTC, and the local zone's offset from UTC.
class DeviceClock {
public:
  virtual ~DeviceClock() = default;
  virtual double utcSeconds() const = 0;
  virtual int utcOffsetSeconds() const = 0;
};

// The operating system's clock and zone.
class SystemDeviceClock : public DeviceClock {
public:
  double utcSeconds() const override;
  int utcOffsetSeconds() const override;
};

// A clock that says what it is told (tests), or one that follows game real time from a fixed
// start (deterministic headless runs: `followRealtime`).
class FixedDeviceClock : public DeviceClock {
public:
  explicit FixedDeviceClock(double utc = 0, int offset = 0, bool followRealtime = false)
      : utc_(utc), offset_(offset), follow_(followRealtime) {}
  double utcSeconds() const override;
  int utcOffsetSeconds() const override { return offset_; }
  void setUtcSeconds(double s) { utc_ = s; }
  void setUtcOffsetSeconds(int s) { offset_ = s; }
  void advance(double s) { utc_ += s; }

private:
  double utc_;
  int offset_;
  bool follow_;
};

// 2026-01-01 00:00:00 UTC: where seeded headless runs start their device clock.
inline constexpr int64_t kSeededDeviceClockStart = 1767225600;

DeviceClock& deviceClock();
// Installs a clock (nullptr restores the system clock); returns the installed clock.
DeviceClock& installDeviceClock(std::unique_ptr<DeviceClock> clock);

// Whole seconds since 1970 UTC, truncated.
int64_t utcUnixTime();
// Whole seconds from 1970-01-01 00:00:00 to the local date and time: UTC plus the zone offset.
int64_t localUnixTime();

}  // namespace eng
