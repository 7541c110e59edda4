// The item strip of a match on the software renderer at 750 x 1334, on the real GamePlay scene
// (the match screen, the tabs, the strip, the model): the strip sweeps from end to end and back
// while 30 thumbnails it has never shown stream in, half from the built-in content through the
// shared picture cache, half as bytes a server sent (decoded the way a fetched picture is),
// arriving a few frames apart. Each frame is timed by hand from the scroll step through the
// update to the finished picture (Google Benchmark reports only means): max_ms, p99_ms, p50_ms.
// The decodes run on the picture cache's worker; the bench lets it finish between frames, as a
// second core would.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include "MatchOpening.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "game/GameComponents.h"
#include "engine/app/FrameLoop.h"
#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/motion/Particles.h"
#include "engine/render/PictureCache.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/EngineComponents.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiSystem.h"
#include "game/boot/BootComponents.h"
#include "game/boot/SortingLayers.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/loading/ContentPath.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/judging/competitor/CompetitorModel.h"
#include "game/judging/competitor/RandomModel.h"
#include "game/match/browser/ItemScrollView.h"
#include "game/match/flow/GameController.h"
#include "game/match/makeup/DrawController.h"
#include "game/match/result/ResultModule.h"
#include "game/match/screen/UIController.h"
#include "game/match/screen/parts/ScreenParts.h"
#include "game/match/wardrobe/ItemController.h"
#include "game/menu/MenuPopups.h"
#include "game/services/ServiceComponents.h"
#include "game/ui/CurrencyFly.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace T = stylora::TypeID;
using stylora::Item;

struct Canvas {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 750, 1334, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ~Canvas() {
    eng::releaseRenderResources(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
};

void settle() {
  do {
    eng::pictures().waitForDecodes();
    eng::runMainThreadTasks();
  } while (eng::pictures().pendingCount() > 0);
}

void frame() { eng::frameLoop().frame(1.0 / 60); }

// A picture request the bench answers later, as a network would.
struct Pending {
  int dueFrame;
  std::string resource;
  std::function<void(std::shared_ptr<eng::Sprite>)> done;
};

void BM_StripScrollsWhileThumbnailsStreamIn(benchmark::State& st) {
  static bool registered = [] {
    stylora::registerGameComponents();
    return true;
  }();
  (void)registered;
  eng::resetEngineForTests();
  eng::setResourceRoot(STYLORA_RESOURCE_DIR);
  eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
  eng::prefs().setInt("IS_TUT_DONE", 1);
  eng::prefs().setInt(stylora::GameManager::WIN_COUNT, 60);
  eng::scenes().setBuildList({"GamePlay"});
  openTask101Match([] { frame(); });
  for (int i = 0; i < 200; ++i) frame(), settle();  // the entrance is over, the first tab is open

  auto* wardrobe = stylora::ItemController::instance();
  auto* strip = stylora::ItemScrollView::instance();
  if (!wardrobe || !strip) {
    st.SkipWithError("no match screen");
    return;
  }
  // Thirty thumbnails nobody holds yet: the other topics' pictures.
  std::vector<std::string> thumbs;
  for (auto& e : std::filesystem::recursive_directory_iterator(std::string(STYLORA_RESOURCE_DIR) + "/uploads/thumb"))
    if (e.path().extension() == ".png" && e.path().parent_path().filename() != "1")
      thumbs.push_back("uploads/thumb/" + e.path().parent_path().filename().string() + "/" + e.path().filename().string());
  std::sort(thumbs.begin(), thumbs.end());
  thumbs.resize(std::min<size_t>(thumbs.size(), 30));
  auto& list = wardrobe->itemData[T::DressSet];
  Item model = list.front();
  list.clear();
  for (size_t i = 0; i < thumbs.size(); ++i) {
    Item it = model;
    it.id = 900000 + int(i);
    it.thumb_bottom = thumbs[i] + ".bytes";
    it.in_local = i % 2 == 0 ? 1 : 0;
    it.price = i % 3 == 0 ? 120 : 0;
    it.price_unit = 1;
    list.push_back(it);
  }

  int frameNo = 0, arrived = 0;
  std::set<std::string> distinct;
  std::vector<Pending> network;
  // Built-in ones go through the loader (the shared cache, decoded on its worker); the others
  // come back from the "server" 3 to 9 frames later and are decoded from their bytes.
  strip->loadThumb = [&](const std::string& path, int inLocal, std::function<void(std::shared_ptr<eng::Sprite>)> done) {
    auto counted = [&arrived, &distinct, done](std::shared_ptr<eng::Sprite> s) {
      arrived += s != nullptr;
      if (s) distinct.insert(s->name);
      done(std::move(s));
    };
    if (inLocal == 1) return stylora::LoadData::instance()->LoadSprite(path, inLocal, counted, 100.f);
    network.push_back({frameNo + 3 + int(network.size() % 7), stylora::pictureResourceName(path), counted});
  };
  auto deliverDue = [&] {
    for (auto it = network.begin(); it != network.end();) {
      if (it->dueFrame > frameNo) {
        ++it;
        continue;
      }
      std::string name = it->resource;
      auto done = it->done;
      eng::pictures().decodeAsync(
          "server:" + name, [name] { return eng::readResourceBytes(name); },
          [done, name](std::shared_ptr<eng::Texture> tex, bool) {
            done(tex ? eng::Sprite::create(std::move(tex), 100.f, name) : nullptr);
          });
      it = network.erase(it);
    }
  };
  wardrobe->ChangeType(T::DressSet);
  for (int i = 0; i < 20; ++i) frame();

  Canvas canvas;
  eng::RenderSystem system;
  auto render = [&] {
    std::vector<eng::Node*> roots;
    eng::scenes().forEachRoot([&](eng::Node& n) { roots.push_back(&n); });
    SDL_SetRenderDrawColor(canvas.renderer, 0, 0, 0, 255);
    SDL_RenderClear(canvas.renderer);
    system.render(canvas.renderer, roots);
  };
  render();
  std::vector<double> ms;
  float pos = 0.f, dir = 1.f;
  for (auto _ : st) {
    auto a = Clock::now();
    pos += dir / 90.f;  // end to end in 1.5 s
    if (pos >= 1.f || pos <= 0.f) dir = -dir, pos = std::clamp(pos, 0.f, 1.f);
    strip->list()->setHorizontalNormalizedPosition(pos);
    deliverDue();
    frame();
    render();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    benchmark::DoNotOptimize(canvas.surface->pixels);
    ++frameNo;
    eng::pictures().waitForDecodes();  // the worker's share, off the frame
  }
  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) { return ms[std::min(ms.size() - 1, size_t(p * double(ms.size() - 1) + 0.5))]; };
  st.counters["max_ms"] = ms.back();
  st.counters["p99_ms"] = pct(0.99);
  st.counters["p50_ms"] = pct(0.5);
  st.counters["thumbs_arrived"] = arrived;  // every draw of a cell, cached ones at once
  st.counters["thumbs_distinct"] = double(distinct.size());
  st.counters["cells_created"] = strip->list()->cellsCreated();
  eng::resetEngineForTests();
}
BENCHMARK(BM_StripScrollsWhileThumbnailsStreamIn)->Unit(benchmark::kMillisecond)->Iterations(360);

}  // namespace
