// Building a screen from its scene file: read, parse, build every node and component, decode the
// pictures. "Cold": nothing else holds any of its pictures. "Switch": the same screen is already
// up while the next copy is built, as when the scene manager builds a scene before the one it
// replaces goes (or two screens share their art). Components are attached but never started.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/motion/Particles.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/EngineComponents.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UiSystem.h"

namespace eng {
namespace {

std::vector<std::unique_ptr<Node>> buildScene(const std::string& name) {
  auto text = readResourceText("scenes/" + name);
  auto doc = nlohmann::json::parse(text.value_or("{}"), nullptr, false);
  std::vector<std::unique_ptr<Node>> roots;
  PendingComponents pending;
  if (auto it = doc.find("nodes"); it != doc.end() && it->is_array())
    for (const auto& nd : *it)
      if (auto n = buildNode(nd, &pending)) roots.push_back(std::move(n));
  for (auto& [node, component] : pending) node->addComponent(std::move(component));
  return roots;
}

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  // STYLORA_BENCH_RESOURCES compares two builds on one set of scene files.
  const char* other = std::getenv("STYLORA_BENCH_RESOURCES");
  setResourceRoot(other ? other : STYLORA_BINARY_DIR "/resources");
  registerEngineComponents();
  registerRenderComponents();
  registerParticleComponents();
  registerUiComponents();
  setLogLevel(LogLevel::Error);
}

void BM_SceneLoadCold(benchmark::State& state, const char* scene) {
  setUp();
  buildScene(scene);  // the text and fonts warm, like any screen after the first
  for (auto _ : state) {
    auto roots = buildScene(scene);
    benchmark::DoNotOptimize(roots.data());
  }
}

void BM_SceneLoadSwitch(benchmark::State& state, const char* scene) {
  setUp();
  auto current = buildScene(scene);
  for (auto _ : state) {
    auto next = buildScene(scene);
    current = std::move(next);  // the old copy goes once the new one is up
  }
}

BENCHMARK_CAPTURE(BM_SceneLoadCold, EngineTest, "EngineTest")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoadSwitch, EngineTest, "EngineTest")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoadCold, Showcase, "Showcase")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoadSwitch, Showcase, "Showcase")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace eng
