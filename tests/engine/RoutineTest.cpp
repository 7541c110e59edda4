/*
 * Runs routines and timers on a simulated clock and checks the exact frame, step or time at which
 * each one resumes or ends. Small coroutines report through pointers to variables of the test,
 * which must outlive them. Starting a routine runs it at once to its first wait, and frames then
 * carry it on. The later tests check what ends a routine or timer: its handle, its owner, or the
 * scene it belongs to.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Scheduler.h"
#include "engine/routine/Timers.h"

using namespace eng;

namespace {
Routine waitThenMark(double seconds, bool realtime, int* doneAtFrame) {
  if (realtime) co_await waitSecondsRealtime(seconds);
  else co_await waitSeconds(seconds);
  *doneAtFrame = int(gameTime().frameCount());
}

// Counts after each wait, so several fixed steps within one frame give several counts. The fixed
// clock is noted only once all n steps are done.
Routine countFixedSteps(int n, int* count, double* doneAt) {
  for (int i = 0; i < n; ++i) {
    co_await nextFixedStep();
    ++*count;
  }
  *doneAt = gameTime().fixedTime();
}
}  // namespace

TEST_F(EngineTest, WaitsEndAtExactSimulatedTimes) {
  struct Case {
    const char* what;
    double dt;
    float timeScale;
    bool realtime;
    double seconds;
    int doneFrame;  // -1: still waiting after 200 frames
  };
  // The frame is the wait divided by the clock's advance per frame: at scale 2 a 0.02 s frame adds
  // 0.04 s of game time, so 1 / 0.04 = 25. Real-time waits leave the scale out and take 50.
  const Case cases[] = {
      {"1 s of 0.02 s frames is 50 frames, not 49", 0.02, 1, false, 1.0, 50},
      {"1 s of 1/60 frames", 1 / 60.0, 1, false, 1.0, 60},
      {"game time at scale 2 runs twice as fast", 0.02, 2, false, 1.0, 25},
      {"game time at scale 0 stands still", 0.02, 0, false, 1.0, -1},
      {"real time ignores scale 0", 0.02, 0, true, 1.0, 50},
      {"real time ignores scale 2", 0.02, 2, true, 1.0, 50},
      {"a zero wait still yields one frame", 0.02, 1, false, 0.0, 1},
  };
  for (const Case& c : cases) {
    // The frame count must start from zero for every case: without the reset, the second would end
    // at frame 50 + 60 = 110 and not at 60.
    resetEngineForTests();
    gameTime().setTimeScale(c.timeScale);
    int done = -1;
    startGlobalRoutine(waitThenMark(c.seconds, c.realtime, &done));
    // Stops at the frame that sets done, or after 200 frames for the wait that never ends.
    for (int f = 0; f < 200 && done < 0; ++f) frameLoop().frame(c.dt);
    EXPECT_EQ(done, c.doneFrame) << c.what;
  }
}

TEST_F(EngineTest, FixedStepWaitsCountEveryStepEvenSeveralPerFrame) {
  int count = 0;
  double doneAt = 0;
  startGlobalRoutine(countFixedSteps(50, &count, &doneAt));
  frames(10, 0.05);  // 25 steps over 10 frames, two or three a frame
  // Each frame holds 0.05 / 0.02 = 2.5 steps, and the remainder carries over, so ten frames give
  // 25 and not 20.
  EXPECT_EQ(count, 25);
  frames(10, 0.05);
  EXPECT_EQ(count, 50);
  EXPECT_NEAR(doneAt, 1.0, 1e-9);  // 50 fixed steps are one second
}

TEST_F(EngineTest, PausedGameHoldsGameWaitsAndFixedStepsButNotRealTime) {
  int game = -1, real = -1, steps = 0;
  double at = 0;
  startGlobalRoutine(waitThenMark(0.5, false, &game));
  startGlobalRoutine(waitThenMark(0.5, true, &real));
  startGlobalRoutine(countFixedSteps(1000, &steps, &at));
  gameTime().setPaused(true);  // a full-screen ad
  frames(50, 0.02);
  EXPECT_EQ(game, -1);
  // Frames are still counted during the pause, so the real wait ends at frame 0.5 / 0.02 = 25.
  EXPECT_EQ(real, 25);
  EXPECT_EQ(steps, 0);
  gameTime().setPaused(false);
  frames(25, 0.02);
  // The 50 paused frames add nothing to the wait, which then takes its full 25 frames: 50 + 25 =
  // 75.
  EXPECT_EQ(game, 75);
  EXPECT_EQ(steps, 25);
}

namespace {
Routine child(std::vector<std::string>* log) {
  log->push_back("child starts");
  co_await nextFrame();
  log->push_back("child ends");
}
Routine parent(std::vector<std::string>* log, bool* flag) {
  log->push_back("parent starts");
  // The child runs inside the parent's start up to its own first wait, and that wait suspends
  // both. When the child ends, the parent goes on in the same frame.
  co_await child(log);
  log->push_back("parent resumes");
  co_await waitUntil([flag] { return *flag; });
  log->push_back("flag seen");
}
}  // namespace

TEST_F(EngineTest, NestedRoutinesAndWaitUntil) {
  std::vector<std::string> log;
  bool flag = false;
  auto h = startGlobalRoutine(parent(&log, &flag));
  EXPECT_EQ(log, (std::vector<std::string>{"parent starts", "child starts"}));  // runs at once to the first wait
  frames(1, 0.02);
  EXPECT_EQ(log.back(), "parent resumes");
  frames(3, 0.02);
  EXPECT_TRUE(h.running());
  flag = true;
  frames(1, 0.02);
  EXPECT_EQ(log.back(), "flag seen");
  EXPECT_FALSE(h.running());
  EXPECT_EQ(scheduler().routineCount(), 0u);
}

namespace {
// The loop in forever() never finishes, so this destructor runs only when the coroutine frame is
// destroyed. A false flag therefore proves that the routine's locals are gone, not just that it
// stopped ticking.
struct Alive {
  bool* flag;
  ~Alive() { *flag = false; }
};
Routine forever(bool* alive, int* ticks) {
  Alive guard{alive};
  *alive = true;
  for (;;) {
    co_await nextFrame();
    ++*ticks;
  }
}
Routine stopsItself(RoutineHandle* self, int* after) {
  // This wait lets startGlobalRoutine return and fill in the handle that self points to before it
  // is used.
  co_await nextFrame();
  self->stop();
  ++*after;  // runs to its next wait; the frame is destroyed then, not under its own feet
  co_await nextFrame();
  ++*after;
}
}  // namespace

TEST_F(EngineTest, RoutinesStopWithTheirOwnerTheSceneOrTheirHandle) {
  Node& owner = sceneNode("Owner");
  Node& child = owner.createChild("Child");
  bool ownerAlive = false, childAlive = false, sceneAlive = false, globalAlive = false;
  int ticks = 0;
  startRoutine(forever(&ownerAlive, &ticks), &owner);
  startRoutine(forever(&childAlive, &ticks), &child);
  startSceneRoutine(forever(&sceneAlive, &ticks));
  auto global = startGlobalRoutine(forever(&globalAlive, &ticks));
  frames(2, 0.02);
  // Four routines tick once in each of two frames.
  EXPECT_EQ(ticks, 8);

  child.setActive(false);  // deactivating the owner stops its routines
  frames(1, 0.02);
  EXPECT_FALSE(childAlive);
  owner.destroy();
  frames(1, 0.02);
  EXPECT_FALSE(ownerAlive);  // locals of the routine died with it

  EXPECT_TRUE(sceneAlive);
  // The load takes effect during the next frame, which ends the scene's routine but not the global
  // one.
  EXPECT_TRUE(scenes().loadScene("Empty"));
  frames(1, 0.02);
  EXPECT_FALSE(sceneAlive);
  EXPECT_TRUE(globalAlive);
  global.stop();
  // The global routine is suspended here, so stop() destroys it at once, with no frame in between.
  EXPECT_FALSE(globalAlive);
  EXPECT_FALSE(global.running());

  // A waitUntil predicate that stops its own routine.
  RoutineHandle waiter;
  bool checked = false;
  // The lambda captures nothing and takes its pointers as parameters, because those are copied
  // into the coroutine frame. Captures would live in the temporary lambda, which is gone by the
  // time the routine resumes.
  waiter = startGlobalRoutine([](RoutineHandle* me, bool* checked) -> Routine {
    co_await waitUntil([me, checked] {
      if (!me->running()) return false;  // the first check runs inside start, before the handle exists
      *checked = true;
      me->stop();
      // Returning true reports the wait as over, but the stop takes precedence and the body after
      // the wait must not run.
      return true;
    });
    ADD_FAILURE() << "resumed after stopping itself";
  }(&waiter, &checked));
  frames(2, 0.02);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(waiter.running());

  RoutineHandle self;
  int after = 0;
  self = startGlobalRoutine(stopsItself(&self, &after));
  frames(3, 0.02);
  // The count of 1 comes from the line right after stop(); the second wait is never resumed.
  EXPECT_EQ(after, 1);
  EXPECT_EQ(scheduler().routineCount(), 0u);
}

TEST_F(EngineTest, RoutineStopsWhenItsOwnerIsDestroyedByASceneChange) {
  EXPECT_TRUE(scenes().loadScene("Empty"));
  frames(1, 0.02);
  Node& n = sceneNode("Runner");
  bool alive = false;
  int ticks = 0;
  auto h = startRoutine(forever(&alive, &ticks), &n);
  // Loading the scene of the same name again still replaces it, and its nodes with it.
  EXPECT_TRUE(scenes().loadScene("Empty"));
  frames(1, 0.02);
  EXPECT_FALSE(alive);
  EXPECT_FALSE(h.running());
}

TEST_F(EngineTest, RepeatingTimersKeepTheirScheduleOnTheGameClock) {
  Node& owner = sceneNode("Panel");
  std::vector<double> tenSecond, minute;
  every(10, [&] { tenSecond.push_back(gameTime().time()); });
  auto m = every(60, [&] { minute.push_back(gameTime().time()); });
  int owned = 0;
  every(10, [&] { ++owned; }, &owner);
  int realTicks = 0;
  every(10, [&] { ++realTicks; }, nullptr, TimeBase::Real);

  // 6000 * 0.02 = 120 s, which gives 12 beats of the ten-second timers and 2 of the minute timer.
  frames(6000, 0.02);  // 120 s
  ASSERT_EQ(tenSecond.size(), 12u);
  EXPECT_NEAR(tenSecond.front(), 10.0, 1e-6);
  EXPECT_NEAR(tenSecond.back(), 120.0, 1e-6);  // no drift after many frames
  EXPECT_EQ(minute.size(), 2u);
  EXPECT_EQ(owned, 12);

  owner.destroy();
  m.stop();
  gameTime().setTimeScale(0);
  frames(3000, 0.02);  // 60 s of real time, no game time
  EXPECT_EQ(tenSecond.size(), 12u);
  EXPECT_EQ(minute.size(), 2u);
  EXPECT_EQ(owned, 12);
  // Real time has reached 120 + 60 = 180 s, hence 18 beats, while the game clock stood still at
  // 120 s.
  EXPECT_EQ(realTicks, 18);

  // After a long stall a timer fires once, then keeps its own schedule.
  gameTime().setTimeScale(1);
  frames(1, 35.0);
  // The clock jumps from 120 s to 155 s, past the beats due at 130, 140 and 150 s, and the three
  // become a single call.
  EXPECT_EQ(tenSecond.size(), 13u);
  frames(250, 0.02);  // 120 s + 35 s + 5 s: the next beat is at 160 s
  EXPECT_EQ(tenSecond.size(), 14u);
  EXPECT_NEAR(tenSecond.back(), 160.0, 1e-6);

  // A timer without an owner goes with its scene; one owned by a persistent node stays.
  Node& service = scenes().persistentRoot().createChild("Service");
  int serviceTicks = 0;
  every(10, [&] { ++serviceTicks; }, &service);
  ASSERT_TRUE(scenes().loadScene("Empty"));
  frames(1000, 0.02);
  EXPECT_EQ(tenSecond.size(), 14u);
  // The 1000 frames last 20 s, which is two beats for the timer on the persistent node. The timer
  // without an owner went with the old scene and stays at 14.
  EXPECT_EQ(serviceTicks, 2);
}
