#include "engine/time/Time.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/core/ServiceSlot.h"

namespace eng {
namespace {
// Sums of 0.02 drift in binary; a step that is due within this much counts as due.
constexpr double kEpsilon = 1e-9;
}  // namespace

int GameTime::beginFrame(double unscaledDt) {
  if (!(unscaledDt >= 0)) unscaledDt = 0;  // also catches NaN
  ++frameCount_;
  unscaledDelta_ = unscaledDt;
  realtime_ += unscaledDt;
  delta_ = paused_ ? 0.0 : unscaledDt * timeScale_;
  time_ += delta_;

  if (unscaledDt >= kLagDropThreshold) {
    // The process was suspended or stalled: catching up would run a burst of steps at once.
    // One step still runs so that fixed-step work keeps moving.
    accumulator_ = 0;
    return paused_ || timeScale_ == 0.f ? 0 : 1;
  }
  accumulator_ += delta_;
  int steps = int(std::floor((accumulator_ + kEpsilon) / kFixedStep));
  if (steps > kMaxFixedStepsPerFrame) {
    steps = kMaxFixedStepsPerFrame;
    accumulator_ -= steps * kFixedStep;
    // The backlog beyond the cap is never replayed either, or it would grow frame after frame.
    if (accumulator_ > kFixedStep) accumulator_ = std::fmod(accumulator_, kFixedStep);
  } else {
    accumulator_ -= steps * kFixedStep;
  }
  if (accumulator_ < 0) accumulator_ = 0;
  return steps;
}

void GameTime::advanceFixedStep() {
  ++fixedSteps_;
  fixedTime_ = double(fixedSteps_) * kFixedStep;
}

void GameTime::reset() { *this = GameTime{}; }

GameTime& gameTime() {
  static GameTime t;
  return t;
}

double SystemDeviceClock::utcSeconds() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

int SystemDeviceClock::utcOffsetSeconds() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return int(local.tm_gmtoff);
}

double FixedDeviceClock::utcSeconds() const {
  return follow_ ? utc_ + gameTime().realtimeSinceStartup() : utc_;
}

using ClockSlot = ServiceSlot<DeviceClock, makeDefault<DeviceClock, SystemDeviceClock>>;

DeviceClock& deviceClock() { return ClockSlot::get(); }

DeviceClock& installDeviceClock(std::unique_ptr<DeviceClock> clock) { return ClockSlot::install(std::move(clock)); }

int64_t utcUnixTime() { return int64_t(std::floor(deviceClock().utcSeconds())); }

int64_t localUnixTime() { return int64_t(std::floor(deviceClock().utcSeconds() + deviceClock().utcOffsetSeconds())); }

}  // namespace eng
