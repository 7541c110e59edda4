#pragma once
// Step-wise routines: C++20 coroutines the frame loop resumes.
//
//   eng::Routine blink(Node& eye) {
//     for (;;) {
//       co_await eng::waitSeconds(3.0);            // game time: stands still while paused
//       eye.setActive(false);
//       co_await eng::nextFrame();
//       eye.setActive(true);
//     }
//   }
//   eng::startRoutine(blink(*eye), eye);              // stopped when `eye` is destroyed
//
// A started routine runs at once up to its first wait. Waits end in the frame's routine phase
// (after the fixed steps and the timers), with "now" sampled once per frame so every routine of a
// frame sees the same time, and never in the frame that began them. nextFixedStep() ends right
// after the next fixed step instead. A routine may co_await another Routine; the caller continues
// when the callee finishes, and stopping the caller stops the callee.
//
// Ownership: no routine outlives its owner. Routines started on a node stop when the node is
// destroyed or stops being active in the hierarchy; routines started on the scene stop when the
// active scene changes. Their frames are destroyed, so locals and captured references die with them.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace eng {

class Node;
class Routine;

namespace detail {

enum class Wait { None, NextFrame, FixedStep, GameTime, RealTime, Until, Child };

struct RoutinePromise {
  Wait wait = Wait::None;
  double until = 0;
  uint64_t sinceFrame = 0;
  std::function<bool()> predicate;
  std::coroutine_handle<RoutinePromise> child;
  std::coroutine_handle<RoutinePromise> parent;
  std::exception_ptr error;

  Routine get_return_object();
  std::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<RoutinePromise> h) noexcept {
      if (auto p = h.promise().parent) return p;
      return std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception() { error = std::current_exception(); }
};

using RoutineHandleRaw = std::coroutine_handle<RoutinePromise>;

uint64_t currentFrame();
double currentGameTime();
double currentRealTime();

}  // namespace detail

// The coroutine type. Move-only; owns its frame until it is started or awaited.
class [[nodiscard]] Routine {
public:
  using promise_type = detail::RoutinePromise;
  Routine() = default;
  explicit Routine(detail::RoutineHandleRaw h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  bool valid() const { return bool(h_); }
  detail::RoutineHandleRaw release() { return std::exchange(h_, {}); }

  // co_await another routine: runs it now and continues when it has finished.
  struct Awaiter {
    detail::RoutineHandleRaw child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(detail::RoutineHandleRaw parent) noexcept {
      child.promise().parent = parent;
      parent.promise().wait = detail::Wait::Child;
      parent.promise().child = child;
      return child;
    }
    void await_resume() {
      if (!child) return;
      auto parent = child.promise().parent;
      if (parent) {
        parent.promise().child = {};
        parent.promise().wait = detail::Wait::None;
      }
      if (auto e = child.promise().error) std::rethrow_exception(e);
    }
  };
  Awaiter operator co_await() && noexcept { return Awaiter{h_}; }

private:
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  detail::RoutineHandleRaw h_;
};

inline Routine detail::RoutinePromise::get_return_object() {
  return Routine(detail::RoutineHandleRaw::from_promise(*this));
}

namespace detail {
struct WaitAwaiter {
  Wait kind;
  double seconds = 0;
  std::function<bool()> predicate;
  bool await_ready() const {
    if (kind == Wait::Until) return !predicate || predicate();
    return false;
  }
  void await_suspend(RoutineHandleRaw h) {
    auto& p = h.promise();
    p.wait = kind;
    p.sinceFrame = currentFrame();
    if (kind == Wait::GameTime) p.until = currentGameTime() + seconds;
    if (kind == Wait::RealTime) p.until = currentRealTime() + seconds;
    if (kind == Wait::Until) p.predicate = std::move(predicate);
  }
  void await_resume() noexcept {}
};
}  // namespace detail

// Waits `seconds` of game time (scaled by timeScale, frozen while paused).
inline detail::WaitAwaiter waitSeconds(double seconds) { return {detail::Wait::GameTime, seconds, {}}; }
// Waits `seconds` of real time (unscaled, runs while the game is paused).
inline detail::WaitAwaiter waitSecondsRealtime(double seconds) { return {detail::Wait::RealTime, seconds, {}}; }
// Continues in the next frame's routine phase.
inline detail::WaitAwaiter nextFrame() { return {detail::Wait::NextFrame, 0, {}}; }
// Continues right after the next fixed step (0.02 s of game time).
inline detail::WaitAwaiter nextFixedStep() { return {detail::Wait::FixedStep, 0, {}}; }
// Continues at once when `pred` already holds, else in the first routine phase in which it holds.
inline detail::WaitAwaiter waitUntil(std::function<bool()> pred) {
  return {detail::Wait::Until, 0, std::move(pred)};
}

// Names a started routine; stopping a finished or stopped one does nothing.
class RoutineHandle {
public:
  RoutineHandle() = default;
  explicit RoutineHandle(uint64_t id) : id_(id) {}
  bool running() const;
  void stop() const;
  uint64_t id() const { return id_; }
  explicit operator bool() const { return running(); }

private:
  uint64_t id_ = 0;
};

// Starts a routine owned by `owner` (stopped with it), on the active scene (stopped when it
// changes) or global (runs until it ends or is stopped: long-lived services on the persistent root
// should prefer an owner node).
RoutineHandle startRoutine(Routine r, Node* owner);
RoutineHandle startSceneRoutine(Routine r);
RoutineHandle startGlobalRoutine(Routine r);
void stopRoutinesOf(const Node* owner);

}  // namespace eng
