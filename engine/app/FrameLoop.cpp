/*
 * Runs one frame as a fixed sequence of clock, scene, scheduler, tween, render and clean-up steps,
 * with registered hooks called between them. Hooks sit in one list shared by the phases, and each
 * pass picks out its own phase in order of registration. Removing a hook only empties its entry;
 * the entry itself goes at the end of the frame, when no pass is walking the list.
 */
#include "engine/app/FrameLoop.h"

#include <algorithm>

#include "engine/core/MainThread.h"
#include "engine/motion/Tween.h"
#include "engine/routine/Scheduler.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "engine/time/Time.h"

namespace eng {

// Ids count upwards and reset() does not rewind them, so an old id can't remove a newer hook.
int FrameLoop::addFrameHook(FramePhase phase, Hook fn) {
  int id = nextId_++;
  hooks_.push_back({id, phase, std::move(fn)});
  return id;
}

void FrameLoop::removeFrameHook(int id) {
  for (auto& h : hooks_)
    if (h.id == id) h.fn = nullptr;  // erased after the pass: a hook may remove itself
}

void FrameLoop::runHooks(FramePhase phase) {
  // The count is fixed first, so a hook added during this pass waits for the next pass of its
  // phase.
  size_t count = hooks_.size();
  for (size_t i = 0; i < count; ++i) {
    if (hooks_[i].phase != phase || !hooks_[i].fn) continue;
    // A copy is called because the hook may add another, which can move the vector's storage, or
    // remove itself, which empties the stored function while it runs.
    Hook fn = hooks_[i].fn;
    fn();
  }
}

void FrameLoop::frame(double unscaledDt) {
  GameTime& t = gameTime();
  int steps = t.beginFrame(unscaledDt);
  SceneManager& sm = scenes();

  runHooks(FramePhase::BeforeUpdate);
  sm.beginFrame();

  float dt = t.deltaTime();
  sm.forEachRoot([&](Node& r) { r.update(dt); });
  runHooks(FramePhase::AfterUpdate);

  for (int i = 0; i < steps; ++i) {
    t.advanceFixedStep();
    float fdt = t.fixedDeltaTime();
    sm.forEachRoot([&](Node& r) { r.fixedUpdate(fdt); });
    runHooks(FramePhase::AfterFixed);
    scheduler().runFixedStep();
  }

  scheduler().runTimers();
  scheduler().runRoutines();
  // Tweens move after the routines that start them, so a tween begun this frame shows from the next.
  tweens().update(dt, t.unscaledDeltaTime());
  runHooks(FramePhase::AfterRoutines);

  sm.forEachRoot([&](Node& r) { r.lateUpdate(dt); });

  runHooks(FramePhase::BeforeRender);
  if (render_) render_();
  runHooks(FramePhase::AfterRender);
  if (present_) present_();

  sm.endFrame();
  sm.forEachRoot([&](Node& r) { r.flushDestroyed(); });
  runMainThreadTasks();
  prefs().commit();
  runHooks(FramePhase::EndOfFrame);
  std::erase_if(hooks_, [](const Entry& e) { return !e.fn; });
}

void FrameLoop::reset() {
  hooks_.clear();
  render_ = nullptr;
  present_ = nullptr;
}

FrameLoop& frameLoop() {
  static FrameLoop l;
  return l;
}

void resetEngineForTests() {
  scheduler().stopAll();
  tweens().killAll();
  scenes().reset();
  frameLoop().reset();
  gameTime().reset();
  runMainThreadTasks();
}

}  // namespace eng
