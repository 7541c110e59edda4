#pragma once
// The frame loop's side of routines and timers. Game code uses Routine.h and Timers.h.
#include <cstddef>

namespace eng {

class Scheduler {
public:
  // Timer phase: fires the timers that are due.
  void runTimers();
  // Routine phase: resumes every routine whose wait has ended.
  void runRoutines();
  // Right after each fixed step: resumes the routines waiting for one.
  void runFixedStep();
  // The active scene changed: routines started on the scene and timers without an owner stop.
  void stopSceneRoutines();
  // Stops everything (tests, shutdown).
  void stopAll();
  size_t routineCount() const;
  size_t timerCount() const;
};

Scheduler& scheduler();

}  // namespace eng
