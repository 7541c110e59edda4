// Frames of the real Showcase scene in a headless App (software renderer, 750 x 1334), timed one
// by one: p50_ms, p99_ms and max_ms of the frames of each case (Google Benchmark gives means).
//   Idle             nothing touched: the tweens, the spinner, the animator and its particles run.
//   Session          a repeating script: the list dragged down and back, a tap, a carousel swipe,
//                    two language switches, every frame's tweens.
//   SdlGeometryDraw  the canvas tree drawn through SDL's geometry API each frame, as frames were
//                    drawn before the canvas cache (the figure the cache is compared with).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "engine/app/App.h"
#include "engine/input/Input.h"
#include "engine/motion/Particles.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/EngineComponents.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiSystem.h"

using namespace eng;
using Clock = std::chrono::steady_clock;

namespace {

struct Timings {
  std::vector<double> ms;
  double pct(double p) const {
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s[std::min(s.size() - 1, size_t(p * double(s.size() - 1) + 0.5))];
  }
  void report(benchmark::State& st) const {
    st.counters["p50_ms"] = pct(0.5);
    st.counters["p99_ms"] = pct(0.99);
    st.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
  }
};

// The game's own start-up for one scene, minus the parts a benchmark does not need (script, audio).
struct Showcase {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("stylora_bench_showcase_" + std::to_string(getpid()));
  std::unique_ptr<App> app;
  RenderSystem rs;
  Node* canvasNode = nullptr;

  Showcase() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::remove_all(dir);
    registerEngineComponents();
    registerRenderComponents();
    registerParticleComponents();
    AppConfig c;
    c.headless = true;
    c.offline = true;
    c.seed = 1;
    c.scene = "Showcase";
    c.dataDir = dir;
    c.resources = STYLORA_BINARY_DIR "/resources";
    app = std::make_unique<App>(c);
    std::string error;
    if (!app->init(error)) std::abort();
    rs.clearFirst = false;
    rs.callerCleared = true;
    app->setSceneRenderer([this](SDL_Renderer* r) {
      std::vector<Node*> roots;
      scenes().forEachRoot([&](Node& n) { roots.push_back(&n); });
      rs.render(r, roots);
    });
    App* a = app.get();
    app->addShutdownHook([a] { releaseRenderResources(a->renderer()); });
    installUi(*app, &rs);
    scenes().loadScene("Showcase");
    // Until the string tables are in and the first labels are drawn.
    for (int i = 0; i < 30; ++i) app->runFrame();
    scenes().forEachRoot([&](Node& n) {
      if (canvasNode) return;
      if (n.name() == "Canvas") canvasNode = &n;
      else if (Node* c = n.find("Canvas")) canvasNode = c;
    });
    if (!canvasNode) std::abort();
  }
  ~Showcase() {
    app.reset();
    std::filesystem::remove_all(dir);
  }
  Vec2 centre(const char* path) {
    Node* n = canvasNode ? canvasNode->find(path) : nullptr;
    return n ? Input::worldToDesign(rectOf(*n).worldCenter()) : Vec2{375, 667};
  }
  double frame() {
    auto t0 = Clock::now();
    app->runFrame();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
};

// One step of a 480-frame script, before frame f of it.
void scriptStep(Showcase& s, int f) {
  auto& es = eventSystem();
  if (f == 0) es.pointerDown({375, 1150});
  if (f > 0 && f < 40) es.pointerMove({375, 1150.f - 6.f * f});
  if (f == 40) es.pointerUp({375, 1150 - 240});
  if (f == 70) es.pointerDown({375, 950});
  if (f > 70 && f < 110) es.pointerMove({375, 950.f + 6.f * (f - 70)});
  if (f == 110) es.pointerUp({375, 950 + 240});
  if (f == 140) {
    es.pointerDown(s.centre("Buttons/Tap"));
    es.pointerUp(s.centre("Buttons/Tap"));
  }
  if (f == 160) es.pointerDown({600, 840});
  if (f > 160 && f < 172) es.pointerMove({600.f - 35.f * (f - 160), 840});
  if (f == 172) es.pointerUp({180, 840});
  const char* language = f == 220 ? "Languages/FR" : f == 330 ? "Languages/EN" : nullptr;
  if (language) {
    es.pointerDown(s.centre(language));
    es.pointerUp(s.centre(language));
  }
}

}  // namespace

static void BM_ShowcaseFrameIdle(benchmark::State& state) {
  Showcase s;
  Timings t;
  for (auto _ : state) t.ms.push_back(s.frame());
  t.report(state);
}
BENCHMARK(BM_ShowcaseFrameIdle)->Unit(benchmark::kMillisecond)->Iterations(600);

static void BM_ShowcaseFrameSession(benchmark::State& state) {
  Showcase s;
  Timings t;
  int f = 0;
  for (auto _ : state) {
    scriptStep(s, f++ % 480);
    t.ms.push_back(s.frame());
  }
  t.report(state);
}
BENCHMARK(BM_ShowcaseFrameSession)->Unit(benchmark::kMillisecond)->Iterations(960);

static void BM_ShowcaseSdlGeometryDraw(benchmark::State& state) {
  Showcase s;
  Timings t;
  SDL_Renderer* r = s.app->renderer();
  Canvas* canvas = s.canvasNode ? s.canvasNode->getComponent<Canvas>() : nullptr;
  for (auto _ : state) {
    s.frame();
    auto t0 = Clock::now();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SdlUiPainter painter(r, s.rs.camera().worldToScreenMatrix());
    if (canvas) canvas->drawUi(painter);
    SDL_RenderFlush(r);
    t.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    state.counters["triangle_batches"] = painter.drawCalls;
  }
  t.report(state);
}
BENCHMARK(BM_ShowcaseSdlGeometryDraw)->Unit(benchmark::kMillisecond)->Iterations(120);
