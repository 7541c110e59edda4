// What the frame loop itself costs, without drawing: a scene of 1000 nodes with a component each,
// routines waiting on game time and frames, and repeating timers. Everything is driven with
// simulated 1/60 s frames, as headless runs are.
#include <benchmark/benchmark.h>

#include "engine/app/FrameLoop.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Timers.h"
#include "engine/scene/SceneManager.h"

namespace {
struct Spin : eng::Component {
  float angle = 0;
  void onUpdate(float dt) override { angle += dt; }
};

eng::Routine blink(eng::Node* n) {
  for (;;) {
    co_await eng::waitSeconds(0.25);
    co_await eng::nextFrame();
    n->setLocalPosition({n->localPosition().x + 0.001f, 0});
  }
}

int g_ticks = 0;

void BM_FrameLoop(benchmark::State& state) {
  const int nodes = int(state.range(0)), routines = int(state.range(1));
  eng::resetEngineForTests();
  for (int i = 0; i < 20; ++i) eng::every(1.0 + i % 10, [] { ++g_ticks; });
  // Nodes made in code under the persistent root: the bench measures frames, not file parsing.
  eng::Node& root = eng::scenes().persistentRoot();
  for (int i = 0; i < nodes; ++i) {
    eng::Node& n = root.createChild("n");
    n.addComponent<Spin>();
    if (i < routines) eng::startRoutine(blink(&n), &n);
  }
  for (auto _ : state) eng::frameLoop().frame(1.0 / 60.0);
  state.counters["nodes"] = nodes;
  state.counters["routines"] = routines;
  eng::resetEngineForTests();
}
BENCHMARK(BM_FrameLoop)->Args({1000, 0})->Args({1000, 500})->Unit(benchmark::kMicrosecond);
}  // namespace
