// The main menu's held background load, as the boot screen starts it: from loadSceneAsync to the
// moment the load reports 0.9 (ready to activate), frames run back to back with no designed waits.
// Needs the generated content in build/resources.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/app/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/motion/Particles.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/EngineComponents.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/UiSystem.h"
#include "game/boot/BootComponents.h"
#include "game/menu/MenuPopups.h"
#include "game/services/ServiceComponents.h"

namespace {

void BM_MenuHeldLoadToReady(benchmark::State& state) {
  eng::setLogLevel(eng::LogLevel::Error);
  eng::registerEngineComponents();
  eng::registerRenderComponents();
  eng::registerParticleComponents();
  eng::registerUiComponents();
  stylora::registerServiceComponents();
  stylora::registerBootComponents();
  stylora::registerMenuComponents();
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    eng::resetEngineForTests();
    eng::setResourceRoot(std::filesystem::path(STYLORA_BINARY_DIR) / "resources");
    eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
    eng::scenes().setBuildList({"Loading", "MainMenu", "GamePlay"});
    state.ResumeTiming();
    auto load = eng::scenes().loadSceneAsync("MainMenu");
    frames = 0;
    while (load && !load->failed() && load->progress() < 0.9f) {
      eng::frameLoop().frame(1.0 / 60);
      ++frames;
    }
    benchmark::DoNotOptimize(load);
  }
  state.counters["frames"] = frames;
  eng::resetEngineForTests();
}
BENCHMARK(BM_MenuHeldLoadToReady)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
