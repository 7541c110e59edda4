/*
 * Drives the frame loop directly and through an App, then compares what ran with the expected
 * order, counts and pixels. Components, frame hooks, routines, timers and a preference store
 * report to one shared trace, which lands in the fixture's log. SetUp connects that log and
 * TearDown disconnects it, so reports outside a running test are dropped. The tests run a settling
 * frame before clearing the log where start calls would blur the result.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/app/App.h"
#include "engine/core/MainThread.h"
#include "engine/core/Random.h"
#include "engine/motion/Tween.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Timers.h"
#include "engine/store/PrefStore.h"

using namespace eng;

namespace {
// Components, hooks and stores hold no reference to the fixture, so they reach its log through
// this pointer. While it is null, trace() drops the message.
std::vector<std::string>* g_trace = nullptr;
void trace(const std::string& s) {
  if (g_trace) g_trace->push_back(s);
}

// The boolean callbacks map true to "focus" and "pause", and false to "blur" and "resume", so one
// log tells both directions apart.
struct Phases : Component {
  void onStart() override { trace("start"); }
  void onUpdate(float) override { trace("update"); }
  void onFixedUpdate(float) override { trace("fixed"); }
  void onLateUpdate(float) override { trace("late"); }
  void onAppFocus(bool f) override { trace(f ? "focus" : "blur"); }
  void onAppPause(bool p) override { trace(p ? "pause" : "resume"); }
};

struct CountingPrefs : MemoryPrefStore {
  // Borrowed from the test that installs the store, so the counter must outlive every commit made
  // through it.
  int* commits;
  explicit CountingPrefs(int* c) : commits(c) {}
  void commit() override {
    ++*commits;
    trace("commit");
  }
};

// The await comes before the trace, so starting the routine logs nothing; the first "routine"
// entry belongs to a frame.
Routine tracer() {
  for (;;) {
    co_await nextFrame();
    trace("routine");
  }
}
}  // namespace

class FrameLoopTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_trace = &log;
  }
  void TearDown() override {
    // The log is a member of this fixture, so tracing has to end before the fixture goes away.
    g_trace = nullptr;
    // A CountingPrefs installed by a test points at a counter local to the test body, which has
    // ended by now. Replacing the store before the base teardown keeps later commits off that dead
    // variable.
    installPrefs(std::make_unique<MemoryPrefStore>());
    EngineTest::TearDown();
  }
  std::vector<std::string> log;
};

TEST_F(FrameLoopTest, OneFrameRunsItsPhasesInOrder) {
  int commits = 0;
  installPrefs(std::make_unique<CountingPrefs>(&commits));
  Node& n = sceneNode("Probe");
  n.addComponent<Phases>();
  for (auto [phase, name] : std::vector<std::pair<FramePhase, const char*>>{{FramePhase::BeforeUpdate, "before-update"},
                                                                            {FramePhase::AfterUpdate, "after-update"},
                                                                            {FramePhase::AfterFixed, "after-fixed"},
                                                                            {FramePhase::AfterRoutines, "after-routines"},
                                                                            {FramePhase::BeforeRender, "before-render"},
                                                                            {FramePhase::AfterRender, "after-render"},
                                                                            {FramePhase::EndOfFrame, "end-of-frame"}})
    frameLoop().addFrameHook(phase, [name = std::string(name)] { trace(name); });
  frameLoop().setRender([] { trace("render"); });
  frameLoop().setPresent([] { trace("present"); });
  every(0.04, [] { trace("timer"); });
  startGlobalRoutine(tracer());
  Node& doomed = sceneNode("Doomed");
  struct Destroyed : Component {
    void onDestroy() override { trace("destroyed"); }
  };
  doomed.addComponent<Destroyed>();

  // This frame also moves the clocks to 0.02 s, which matters for the timer's beat in the measured
  // frame.
  frames(1, 0.02);  // settle: onStart and the first frame
  log.clear();
  commits = 0;
  // Destruction is deferred: "destroyed" is expected only after "present", so the node still
  // exists while the frame updates and renders. The task posted next runs later still, just before
  // the commit.
  doomed.destroy();
  postToMainThread([] { trace("main-thread task"); });
  frames(1, 0.04);  // two fixed steps and the timer's first beat
  // The measured frame runs from 0.02 s to 0.06 s. Its 0.04 s hold two fixed steps of 0.02 s, so
  // "fixed" and its hook appear twice as pairs, while the timer's beat at 0.04 s is passed once
  // and the next, at 0.08 s, is not reached.
  const std::vector<std::string> want = {
      "before-update", "update", "after-update", "fixed", "after-fixed", "fixed", "after-fixed", "timer",
      "routine", "after-routines", "late", "before-render", "render", "after-render", "present",
      "destroyed", "main-thread task", "commit", "end-of-frame"};
  EXPECT_EQ(log, want);
  EXPECT_EQ(commits, 1);  // once every frame
}

TEST_F(FrameLoopTest, EachManagerAdvancesOnceAFrame) {
  // A one-second tween and a one-second wait end together on 60 frames of 1/60 s: nothing in the
  // loop advances twice (or not at all) per frame.
  float value = 0;
  tweenValue(0, 1, 1.f, [&](float v) { value = v; }).ease(Ease::Linear);
  frames(30, 1 / 60.0);
  // Half of the linear second has passed, so 0.5 is due. The tolerance of 0.02 is just over one
  // frame's share, 1/60 or about 0.0167, while a tween advanced twice a frame would already be
  // near 1.
  EXPECT_NEAR(value, 0.5f, 0.02f);
  frames(30, 1 / 60.0);
  EXPECT_NEAR(value, 1.f, 1e-4f);
  EXPECT_EQ(gameTime().frameCount(), 60u);
  // Sixty frames of 1/60 s add up to one second, which holds 50 fixed steps of 0.02 s, so the step
  // count follows time and not the number of frames.
  EXPECT_EQ(gameTime().fixedStepCount(), 50u);
}

TEST_F(FrameLoopTest, HooksCanBeRemovedFromInsideThemselves) {
  int calls = 0;
  int id = 0;
  // The hook captures id by reference because addFrameHook returns the value only after the lambda
  // has been built. By the first frame id is set, and the hook can remove itself.
  id = frameLoop().addFrameHook(FramePhase::AfterUpdate, [&] {
    ++calls;
    frameLoop().removeFrameHook(id);
  });
  frames(3, 0.02);
  EXPECT_EQ(calls, 1);
}

TEST_F(FrameLoopTest, AppEventsReachComponentsAndHandlers) {
  AppConfig config;
  config.headless = true;
  // The process id keeps test binaries that run side by side out of each other's data folder.
  config.dataDir = std::filesystem::temp_directory_path() / ("stylora_app_" + std::to_string(::getpid()));
  App app(config);
  std::string error;
  ASSERT_TRUE(app.init(error)) << error;
  int commits = 0;
  installPrefs(std::make_unique<CountingPrefs>(&commits));
  sceneNode("Probe").addComponent<Phases>();
  // Lets the probe start and settle before any event is queued, so the later log begins with the
  // event callbacks.
  app.runFrame();

  std::vector<std::pair<int, int>> clicks;
  int seenByLater = 0;
  std::vector<std::pair<float, float>> fingers;
  // Handlers are asked in the order they were added, and returning true ends the round. The finger
  // event is recorded but returns false, so it is not consumed.
  app.addEventHandler([&](const SDL_Event& e) {
    if (e.type == SDL_FINGERDOWN) fingers.emplace_back(e.tfinger.x, e.tfinger.y);
    if (e.type != SDL_MOUSEBUTTONDOWN) return false;
    clicks.emplace_back(e.button.x, e.button.y);
    return true;  // consumed
  });
  app.addEventHandler([&](const SDL_Event& e) {
    if (e.type == SDL_MOUSEBUTTONDOWN) ++seenByLater;
    return false;
  });
  // The lambda returns nothing because ASSERT_EQ leaves its function with a plain return.
  // SDL_PushEvent gives 1 only when the event was queued, not when it was filtered out or failed.
  auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  push(e);
  // SDL_Event is a union, so it is cleared before each reuse to keep fields of the previous event
  // from leaking into the next.
  e = {};
  e.type = SDL_APP_WILLENTERBACKGROUND;
  push(e);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.x = 375;
  e.button.y = 667;
  push(e);
  e = {};
  e.type = SDL_FINGERDOWN;
  e.tfinger.x = 0.5f;  // SDL's fraction of the window
  e.tfinger.y = 0.25f;
  push(e);
  log.clear();
  commits = 0;
  app.runFrame();
  // Stops the test before the fixed indexes below could read past the end of a short log.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "blur");
  EXPECT_EQ(log[1], "pause");
  EXPECT_EQ(log[2], "commit");  // at once on going to the background, after the pause hooks wrote
  EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{375, 667}}));  // headless: canvas pixels as they are
  EXPECT_EQ(seenByLater, 0);
  // The fractions are scaled by the canvas: 0.5 * 750 = 375 and 0.25 * 1334 = 333.5.
  EXPECT_EQ(fingers, (std::vector<std::pair<float, float>>{{375.f, 333.5f}}));  // fingers too, in canvas pixels

  e = {};
  e.type = SDL_APP_DIDENTERFOREGROUND;
  push(e);
  e = {};
  e.type = SDL_QUIT;
  push(e);
  log.clear();
  app.runFrame();
  EXPECT_EQ(log[0], "resume");
  EXPECT_TRUE(app.quitRequested());

  // The capture sees the finished frame.
  FramePixels got;
  app.captureEndOfFrame([&](const FramePixels& px) { got = px; });
  app.setClearColor({10, 20, 30, 255});
  // The quit event only set a flag that the caller reads; runFrame still produces a whole frame
  // afterwards.
  app.runFrame();
  ASSERT_EQ(got.width, kCanvasWidth);
  ASSERT_EQ(got.height, kCanvasHeight);
  // The first four bytes are one pixel in red, green, blue, alpha order, and nothing is drawn over
  // the clear colour there.
  EXPECT_EQ(got.rgba[0], 10);
  EXPECT_EQ(got.rgba[1], 20);
  EXPECT_EQ(got.rgba[2], 30);
  std::filesystem::remove_all(config.dataDir);
}

TEST_F(FrameLoopTest, SeedFlagMakesEveryDrawRepeat) {
  // Each call builds an App, takes eight draws and returns them. The checks inside are EXPECT,
  // since ASSERT cannot be used in a function that returns a value.
  auto drawsAfterInit = [](std::optional<uint64_t> seed) {
    AppConfig config;
    config.headless = true;
    config.seed = seed;
    config.dataDir = std::filesystem::temp_directory_path() / ("stylora_seed_" + std::to_string(::getpid()));
    std::vector<int> draws;
    {
      // The inner block ends the App's life before its data folder is deleted below.
      App app(config);
      std::string error;
      EXPECT_TRUE(app.init(error)) << error;
      for (int i = 0; i < 8; ++i) draws.push_back(eng::random().range(0, 1000000));
    }
    std::filesystem::remove_all(config.dataDir);
    return draws;
  };
  EXPECT_EQ(drawsAfterInit(42), drawsAfterInit(42));
  EXPECT_NE(drawsAfterInit(42), drawsAfterInit(43));
  // Without a seed, two runs must differ. Eight draws from about a million values each make a
  // chance match practically impossible.
  EXPECT_NE(drawsAfterInit(std::nullopt), drawsAfterInit(std::nullopt));
  installDeviceClock(nullptr);
}
