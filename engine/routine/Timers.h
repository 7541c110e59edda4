#pragma once
// Repeating and one-shot timers on the game clock (or real time), run in the frame's timer phase,
// before the routines. A timer keeps its own schedule (first + n * interval), so it never drifts;
// after a long stall it fires once and skips the intervals it missed instead of firing in a burst.
#include <cstdint>
#include <functional>

namespace eng {

class Node;

enum class TimeBase { Game, Real };

class TimerHandle {
public:
  TimerHandle() = default;
  explicit TimerHandle(uint64_t id) : id_(id) {}
  bool running() const;
  void stop() const;
  explicit operator bool() const { return running(); }

private:
  uint64_t id_ = 0;
};

// Calls `fn` every `interval` seconds, first `interval` seconds from now. With an owner the timer
// stops when the owner is destroyed or stops being active in the hierarchy; without one, started
// while a scene is active, it stops when the active scene changes (long-lived services pass their
// node on the persistent root; a timer started before the first scene runs until stopped).
TimerHandle every(double interval, std::function<void()> fn, Node* owner = nullptr, TimeBase base = TimeBase::Game);
// Calls `fn` once, `delay` seconds from now.
TimerHandle after(double delay, std::function<void()> fn, Node* owner = nullptr, TimeBase base = TimeBase::Game);

}  // namespace eng
