#pragma once
// One frame, in this order:
//
//   BeforeUpdate hooks            (input has been handled by the App just before)
//   scene switch                  (a scene loaded last frame, or a background load allowed to activate)
//   update                        (persistent root, then the active scene)
//   AfterUpdate hooks
//   fixed steps of 0.02 s         (0..5; each: fixedUpdate, AfterFixed hooks, routines waiting a step)
//   timers
//   routines                      (same "now" for all)
//   tweens                        (after the routines that start them)
//   AfterRoutines hooks
//   late update
//   BeforeRender hooks, render, AfterRender hooks (overlays), present
//   end of frame                  (background loads advance, destroyed nodes are flushed,
//                                  main-thread tasks run, preferences commit, EndOfFrame hooks)
//
// Main-thread tasks (network completions) run at the end of the frame so that a reply never lands
// between two components' updates of the same frame: everything sees it from the next frame on.
//
// The loop knows nothing of SDL: App feeds it the frame's duration and plugs in render and present,
// and tests drive it with simulated durations.
#include <functional>
#include <vector>

namespace eng {

enum class FramePhase { BeforeUpdate, AfterUpdate, AfterFixed, AfterRoutines, BeforeRender, AfterRender, EndOfFrame };

class FrameLoop {
public:
  using Hook = std::function<void()>;
  int addFrameHook(FramePhase phase, Hook fn);
  void removeFrameHook(int id);

  // What the render and present steps do (App sets them; empty in tests).
  void setRender(Hook fn) { render_ = std::move(fn); }
  void setPresent(Hook fn) { present_ = std::move(fn); }

  // Runs one frame of `unscaledDt` real seconds.
  void frame(double unscaledDt);

  // Tests: drops hooks and render/present.
  void reset();

private:
  void runHooks(FramePhase phase);
  struct Entry {
    int id;
    FramePhase phase;
    Hook fn;
  };
  std::vector<Entry> hooks_;
  int nextId_ = 1;
  Hook render_, present_;
};

FrameLoop& frameLoop();

// Puts the whole engine back to its start-up state: clocks, scenes, routines, timers, hooks (tests).
void resetEngineForTests();

}  // namespace eng
