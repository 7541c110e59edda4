/*
 * Keeps started routines and timers in two vectors and advances them through runFixedStep,
 * runTimers and runRoutines. Starting a routine stores its coroutine frame, runs it to its first
 * wait and returns an id; later passes find the innermost waiting coroutine, test its wait against
 * the clocks and resume it. Stopping marks an entry dead and leaves the erasing to compact(), so
 * the indices of a running pass stay valid while callbacks add or stop entries. Handles and
 * destroy listeners hold ids rather than pointers, because the vectors reallocate.
 */
#include "engine/routine/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Timers.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Time.h"

namespace eng {

uint64_t detail::currentFrame() { return gameTime().frameCount(); }
double detail::currentGameTime() { return gameTime().time(); }
double detail::currentRealTime() { return gameTime().realtimeSinceStartup(); }

namespace {

// Elapsed sums of 1/60 or 0.02 land a hair below the exact figure; a wait due within this is due.
constexpr double kEpsilon = 1e-6;

enum class Scope { Node, Scene, Global };

// Ties an entry to a node: the listener id is kept so that an entry ending first can take its
// callback off the node again.
struct Owned {
  Node* owner = nullptr;
  int listener = 0;
};

struct RoutineEntry {
  uint64_t id;
  // The outermost coroutine. Routines it awaits live inside its frame, so destroying this one
  // destroys the whole chain.
  detail::RoutineHandleRaw handle;
  Scope scope;
  Owned own;
  bool dead = false;
};

struct TimerEntry {
  uint64_t id;
  double interval;
  double next;
  bool repeat;
  TimeBase base;
  std::function<void()> fn;
  Owned own;
  bool dead = false;
  // Set when the timer was started without an owner while a scene was active; with no active scene
  // it outlives scene changes.
  bool sceneScoped = false;
};

struct State {
  std::vector<RoutineEntry> routines;
  std::vector<TimerEntry> timers;
  uint64_t nextId = 1;
  uint64_t running = 0;  // the routine being resumed: stopping it is deferred until it suspends
  int iterating = 0;     // entries are addressed by index while a pass runs: no compaction then
};

struct Pass {
  Pass();
  ~Pass();
};

State& state() {
  static State s;
  return s;
}

RoutineEntry* findRoutine(uint64_t id) {
  for (auto& e : state().routines)
    if (e.id == id && !e.dead) return &e;
  return nullptr;
}

TimerEntry* findTimer(uint64_t id) {
  for (auto& e : state().timers)
    if (e.id == id && !e.dead) return &e;
  return nullptr;
}

void releaseOwner(Owned& o) {
  if (o.owner && o.listener) o.owner->destroyListeners.remove(o.listener);
  o.owner = nullptr;
  o.listener = 0;
}

// An inactive owner counts as gone: the routine is ended, not paused, and does not come back when
// the node is activated again.
bool ownerGone(const Owned& o, Scope scope) {
  return scope == Scope::Node && (!o.owner || !o.owner->activeInHierarchy());
}

// Marks the entry dead before anything else, so lookups by id stop finding it at once. A coroutine
// must not be destroyed while it is executing, hence the early return for the running one, which
// leaves the handle set.
void killRoutine(RoutineEntry& e) {
  if (e.dead) return;
  e.dead = true;
  releaseOwner(e.own);
  if (state().running == e.id) return;  // runRoutines destroys it once the resume returns
  if (e.handle) e.handle.destroy();
  e.handle = {};
}

Pass::Pass() { ++state().iterating; }
Pass::~Pass() { --state().iterating; }

void compact() {
  auto& s = state();
  if (s.iterating) return;
  // A dead entry that still has its handle is a routine stopped from within itself; it stays until
  // its frame has been destroyed.
  std::erase_if(s.routines, [](const RoutineEntry& e) { return e.dead && !e.handle; });
  std::erase_if(s.timers, [](const TimerEntry& e) { return e.dead; });
}

// Follows the co_await chain to the coroutine that is really waiting. If A awaits B and B awaits
// waitSeconds, this returns B; when B finishes, its final awaiter passes control to A within the
// same resume.
detail::RoutineHandleRaw leafOf(detail::RoutineHandleRaw h) {
  while (h.promise().wait == detail::Wait::Child && h.promise().child && !h.promise().child.done())
    h = h.promise().child;
  return h;
}

void reportError(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    logError("Routine failed: ", ex.what());
  } catch (...) {
    logError("Routine failed with an unknown error");
  }
}

// Resumes one routine entry and settles it; `index` is its slot (entries may be added meanwhile).
void resumeEntry(size_t index, detail::RoutineHandleRaw leaf) {
  auto& s = state();
  uint64_t id = s.routines[index].id;
  s.running = id;
  // Cleared before resuming because the coroutine records its next wait during resume().
  // Afterwards the leaf must not be touched: it may have finished and been destroyed by its
  // parent.
  leaf.promise().wait = detail::Wait::None;
  leaf.promise().predicate = nullptr;
  leaf.resume();
  s.running = 0;
  RoutineEntry& e = s.routines[index];  // re-read: the vector may have grown
  if (e.dead) {
    if (e.handle) e.handle.destroy();
    e.handle = {};
    return;
  }
  if (e.handle.done()) {
    // An awaited routine's exception is rethrown in its caller, so one nobody caught ends up here
    // in the outermost promise. It is read before killRoutine destroys that promise.
    if (auto err = e.handle.promise().error) reportError(err);
    killRoutine(e);
  }
}

RoutineHandle start(Routine r, Scope scope, Node* owner) {
  auto h = r.release();
  if (!h) return {};
  auto& s = state();
  uint64_t id = s.nextId++;
  RoutineEntry e{id, h, scope, {}, false};
  if (scope == Scope::Node) {
    if (!owner) {
      h.destroy();
      return {};
    }
    e.own.owner = owner;
    e.own.listener = owner->destroyListeners.add([id](Node&) {
      if (auto* r = findRoutine(id)) {
        r->own.owner = nullptr;  // the node is going away: its listener list is already taken
        r->own.listener = 0;
        killRoutine(*r);
      }
    });
  }
  // Stored before the first resume, so the routine can already be found and stopped by id during
  // its first step.
  s.routines.push_back(std::move(e));
  resumeEntry(s.routines.size() - 1, h);
  return RoutineHandle(id);
}

TimerHandle addTimer(double interval, double first, bool repeat, std::function<void()> fn, Node* owner, TimeBase base) {
  auto& s = state();
  uint64_t id = s.nextId++;
  double now = base == TimeBase::Game ? gameTime().time() : gameTime().realtimeSinceStartup();
  TimerEntry t{id, interval, now + first, repeat, base, std::move(fn), {}, false, !owner && scenes().activeScene()};
  if (owner) {
    t.own.owner = owner;
    t.own.listener = owner->destroyListeners.add([id](Node&) {
      if (auto* e = findTimer(id)) {
        e->own = {};
        e->dead = true;
      }
    });
  }
  s.timers.push_back(std::move(t));
  return TimerHandle(id);
}

}  // namespace

RoutineHandle startRoutine(Routine r, Node* owner) { return start(std::move(r), Scope::Node, owner); }
RoutineHandle startSceneRoutine(Routine r) { return start(std::move(r), Scope::Scene, nullptr); }
RoutineHandle startGlobalRoutine(Routine r) { return start(std::move(r), Scope::Global, nullptr); }

void stopRoutinesOf(const Node* owner) {
  for (auto& e : state().routines)
    if (!e.dead && e.own.owner == owner) killRoutine(e);
}

bool RoutineHandle::running() const { return id_ && findRoutine(id_); }

void RoutineHandle::stop() const {
  if (auto* e = findRoutine(id_)) killRoutine(*e);
}

bool TimerHandle::running() const { return id_ && findTimer(id_); }

void TimerHandle::stop() const {
  if (auto* e = findTimer(id_)) {
    releaseOwner(e->own);
    e->dead = true;
  }
}

TimerHandle every(double interval, std::function<void()> fn, Node* owner, TimeBase base) {
  if (!(interval > 0)) {
    logError("A repeating timer needs an interval above 0 (got ", interval, ")");
    return {};
  }
  return addTimer(interval, interval, true, std::move(fn), owner, base);
}

// A negative delay counts as 0. The callback is not run here even then, but in a later timer pass.
TimerHandle after(double delay, std::function<void()> fn, Node* owner, TimeBase base) {
  return addTimer(0, std::max(0.0, delay), false, std::move(fn), owner, base);
}

void Scheduler::runTimers() {
  {
  Pass pass;
  auto& s = state();
  double game = gameTime().time(), real = gameTime().realtimeSinceStartup();
  size_t count = s.timers.size();  // timers added by a callback wait for the next frame
  for (size_t i = 0; i < count; ++i) {
    TimerEntry& t = s.timers[i];
    if (t.dead) continue;
    if (t.own.owner && !t.own.owner->activeInHierarchy()) {
      releaseOwner(t.own);
      t.dead = true;
      continue;
    }
    double now = t.base == TimeBase::Game ? game : real;
    if (now + kEpsilon < t.next) continue;
    if (t.repeat) {
      t.next += t.interval;
      // After a long frame the timer fires once and skips the missed beats, keeping its rhythm.
      // With interval 1, next 5 and now 8.5, next becomes 6, then ceil(2.5) = 3 more intervals
      // make it 9.
      if (t.next <= now + kEpsilon) t.next += std::ceil((now + kEpsilon - t.next) / t.interval) * t.interval;
      if (t.next <= now + kEpsilon) t.next += t.interval;
    } else {
      releaseOwner(t.own);
      // Dead before the callback runs, so running() is already false inside it.
      t.dead = true;
    }
    auto fn = t.fn;  // the callback may add timers (reallocating) or stop this one
    fn();
  }
  }
  // Must come after the inner block: the Pass destructor at its end lowers the counter that would
  // make compact() return early.
  compact();
}

void Scheduler::runRoutines() {
  {
  Pass pass;
  auto& s = state();
  uint64_t frame = gameTime().frameCount();
  double game = gameTime().time(), real = gameTime().realtimeSinceStartup();
  // Routines started during this pass have already run to their first wait, so they are left for
  // the next one.
  size_t count = s.routines.size();
  for (size_t i = 0; i < count; ++i) {
    RoutineEntry& e = s.routines[i];
    if (e.dead) continue;
    if (ownerGone(e.own, e.scope)) {
      killRoutine(e);
      continue;
    }
    auto leaf = leafOf(e.handle);
    auto& p = leaf.promise();
    bool due = false;
    switch (p.wait) {
      case detail::Wait::None: due = true; break;
      // The frame check keeps a wait from ending in the frame that began it, even with a duration
      // of 0.
      case detail::Wait::NextFrame: due = frame > p.sinceFrame; break;
      case detail::Wait::GameTime: due = frame > p.sinceFrame && game + kEpsilon >= p.until; break;
      case detail::Wait::RealTime: due = frame > p.sinceFrame && real + kEpsilon >= p.until; break;
      case detail::Wait::Until:
        if (frame > p.sinceFrame) {
          // The predicate lives in the routine's frame: a stop from inside it must wait until it returns.
          uint64_t id = e.id;
          s.running = id;
          due = !p.predicate || p.predicate();
          s.running = 0;
          // The predicate may have started routines and moved the vector, so the entry is fetched
          // again by index.
          RoutineEntry& again = s.routines[i];
          if (again.dead) {
            if (again.handle) again.handle.destroy();
            again.handle = {};
            continue;
          }
        }
        break;
      case detail::Wait::FixedStep: due = false; break;
      case detail::Wait::Child: due = false; break;
    }
    if (due) resumeEntry(i, leaf);
  }
  }
  compact();
}

void Scheduler::runFixedStep() {
  {
  Pass pass;
  auto& s = state();
  size_t count = s.routines.size();
  for (size_t i = 0; i < count; ++i) {
    RoutineEntry& e = s.routines[i];
    if (e.dead) continue;
    if (ownerGone(e.own, e.scope)) {
      killRoutine(e);
      continue;
    }
    auto leaf = leafOf(e.handle);
    // There is no frame check here, so a routine looping on nextFixedStep() advances once per step
    // even when one frame runs several.
    if (leaf.promise().wait == detail::Wait::FixedStep) resumeEntry(i, leaf);
  }
  }
  compact();
}

void Scheduler::stopSceneRoutines() {
  for (auto& e : state().routines)
    if (e.scope == Scope::Scene) killRoutine(e);
  // Timers without an owner belong to the scene they were started in: their callbacks usually
  // capture a screen controller that is about to go.
  for (auto& t : state().timers)
    if (t.sceneScoped) t.dead = true;
  compact();
}

void Scheduler::stopAll() {
  for (auto& e : state().routines) killRoutine(e);
  for (auto& t : state().timers) {
    releaseOwner(t.own);
    t.dead = true;
  }
  compact();
}

// Dead entries can linger until the next compact(), so they are left out of the count.
size_t Scheduler::routineCount() const {
  return std::count_if(state().routines.begin(), state().routines.end(), [](auto& e) { return !e.dead; });
}

size_t Scheduler::timerCount() const {
  return std::count_if(state().timers.begin(), state().timers.end(), [](auto& e) { return !e.dead; });
}

Scheduler& scheduler() {
  static Scheduler s;
  return s;
}

}  // namespace eng
