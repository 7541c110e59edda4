// The wardrobe on the software renderer at 750 x 1334, on the real GamePlay scene and generated art:
//  - item tap -> visible: a tap on a long dress with a built-in picture (not decoded yet), while
//    black-marker boots are worn, until the next frame shows it: decode, placement, mask re-bake;
//  - the busiest wardrobe frame: both models fully dressed, four masks (each model's hat and shoes
//    masks), the sparkle playing, against a plain copy of the same sprites (one SDL_RenderCopy each,
//    in the same draw order, no masks).
// p50_ms and p99_ms are timed by hand per frame (Google Benchmark reports only means); ratio_p99 is
// the busy frame's p99 over the plain copy's.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include "MatchOpening.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/app/FrameLoop.h"
#include "engine/core/MainThread.h"
#include "game/GameComponents.h"
#include "engine/core/Resources.h"
#include "engine/motion/Particles.h"
#include "engine/render/PictureCache.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/loading/ContentPath.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/judging/competitor/CompetitorModel.h"
#include "game/judging/competitor/RandomModel.h"
#include "game/judging/scoring/WinRateController.h"
#include "game/match/wardrobe/ItemController.h"
#include "game/services/ServiceComponents.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace T = stylora::TypeID;
using stylora::Item;

struct Timings {
  std::vector<double> ms;
  void add(Clock::time_point a, Clock::time_point b) { ms.push_back(std::chrono::duration<double, std::milli>(b - a).count()); }
  double pct(double p) const {
    if (ms.empty()) return 0;
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    return s[std::min(s.size() - 1, size_t(p * double(s.size() - 1) + 0.5))];
  }
  void report(benchmark::State& st, double plainP99 = 0) const {
    st.counters["p50_ms"] = pct(0.5);
    st.counters["p99_ms"] = pct(0.99);
    if (plainP99 > 0) st.counters["ratio_p99"] = pct(0.99) / plainP99;
  }
};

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

// The GamePlay scene of task 101 (a dress task of topic 1), every item owned.
struct Match {
  stylora::ItemController* wardrobe = nullptr;
  stylora::CompetitorModel* bot = nullptr;
  eng::RenderSystem system;
  Canvas canvas;

  Match() {
    // The one registration the game uses: with a partial list the scene's sorting layers and UI
    // were unknown, and the frame measured was not the screen a player sees.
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
    // The match screen plays its entrance first (cover, model coming on); timed frames come after.
    for (int i = 0; i < 140; ++i) frame();
    wardrobe = stylora::ItemController::instance();
    bot = stylora::CompetitorModel::instance();
    for (auto& [type, items] : wardrobe->itemData)
      for (Item& i : items) i.price = 0;
    stylora::RandomModel::instance()->LoadDefaultItem();
    settle();
    frame();
  }
  ~Match() { eng::resetEngineForTests(); }

  static void frame() { eng::frameLoop().frame(1.0 / 60); }
  void render() {
    std::vector<eng::Node*> roots;
    eng::scenes().forEachRoot([&](eng::Node& n) { roots.push_back(&n); });
    SDL_SetRenderDrawColor(canvas.renderer, 0, 0, 0, 255);
    SDL_RenderClear(canvas.renderer);
    system.render(canvas.renderer, roots);
  }
  // Ids of a type's items that pass the test.
  std::vector<int> items(int type, bool (*ok)(const Item&)) const {
    std::vector<int> out;
    for (const Item& i : wardrobe->itemData[type])
      if (ok(i)) out.push_back(i.id);
    return out;
  }
  void wear(int id) {
    for (const auto& [type, list] : wardrobe->itemData)
      for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) {
          const stylora::Types* t = wardrobe->typeOf(type);
          wardrobe->mode = t && t->category == "make_up" ? stylora::Mode::MakeUp : stylora::Mode::DressUp;
          if (wardrobe->typeID != type) wardrobe->ChangeType(type);
          wardrobe->SelectOnClick(int(i));
          settle();  // a tab change drops pictures still on their way, as a player's would be
          return;
        }
  }
};

bool black(const Item& i) { return i.thumb_top == stylora::LoadData::kMarkerBlack; }
bool any(const Item&) { return true; }
bool masking(const Item& i) { return i.thumb_top.empty(); }

void BM_ItemTapToVisible(benchmark::State& st) {
  Match m;
  auto dresses = m.items(T::DressSet, black);
  m.wear(m.items(T::Shoes, black)[0]);
  settle();
  m.render();
  Timings t;
  size_t next = 0;
  for (auto _ : st) {
    int id = dresses[next++ % dresses.size()];
    auto a = Clock::now();
    m.wear(id);
    Match::frame();
    m.render();
    t.add(a, Clock::now());
    benchmark::DoNotOptimize(m.canvas.surface->pixels);
  }
  t.report(st);
}
BENCHMARK(BM_ItemTapToVisible)->Unit(benchmark::kMillisecond)->Iterations(60);

// Dresses both models as fully as the task allows, with both masks on each.
void dressBoth(Match& m) {
  m.wear(m.items(T::DressSet, black)[0]);
  m.wear(m.items(T::Shoes, black)[0]);
  m.wear(m.items(T::Hair, any)[0]);
  m.wear(m.items(T::Hat, masking)[0]);
  for (int type : {T::Bag, T::Glass, T::Necklace, T::Lens, T::Socks})
    if (!m.items(type, any).empty()) m.wear(m.items(type, any)[0]);
  settle();
  // The competitor wears the player's choice one step worse, drawn with the same rules.
  stylora::WinRateController::instance()->isPlayerDefinitelyWin = true;
  eng::Node* competitor = eng::scenes().activeScene()->root().find("Stage/Competitor");
  competitor->setActive(true);
  competitor->setLocalPosition({1.9f, -0.38f});
  competitor->setLocalScale({0.8f, 0.8f});
  m.bot->RandomItem();
  settle();
  m.bot->ShowSubTypeItem();
  // The competitor's long dress with its boots and a masking hat: both masks on that model too.
  for (auto [type, ok] : {std::pair{int(T::DressSet), &black}, {int(T::Shoes), &black}, {int(T::Hat), &masking}}) {
    const auto& list = m.wardrobe->itemData[type];
    for (size_t i = 0; i < list.size(); ++i)
      if (ok(list[i])) {
        m.bot->items[type] = int(i);
        break;
      }
  }
  m.bot->LoadRendererItem();
  settle();
  for (int i = 0; i < 60; ++i) Match::frame();  // fades and the mask copy are over
  auto* sparkle = eng::scenes().activeScene()->root().find("Stage/Sparkle")->getComponent<eng::ParticleSystem>();
  sparkle->looping = true;
  sparkle->rateOverTime = 30;
  sparkle->play();
}

double plainP99 = 0;

void BM_BusiestWardrobeFrame(benchmark::State& st) {
  Match m;
  dressBoth(m);
  for (int i = 0; i < 10; ++i) {
    Match::frame();
    m.render();
  }
  Timings t;
  for (auto _ : st) {
    auto a = Clock::now();
    Match::frame();
    m.render();
    t.add(a, Clock::now());
  }
  // The four masks of the wardrobe (hat and shoes on each model) that are on.
  int masks = 0;
  for (const char* path : {"Stage/Player/HatMask", "Stage/Player/ShoesMask", "Stage/Competitor/HatMask",
                           "Stage/Competitor/ShoesMask"}) {
    eng::Node* n = eng::scenes().activeScene()->root().find(path);
    auto* mk = n ? n->getComponent<eng::SpriteMask>() : nullptr;
    if (mk && mk->sprite() && n->activeInHierarchy()) ++masks;
  }
  st.counters["masks"] = masks;
  st.counters["drawn"] = double(m.system.lastDrawOrder().size());

  // The plain copy: every sprite renderer drawn this frame, one SDL_RenderCopy each, no masks.
  struct Draw {
    SDL_Texture* tex;
    SDL_Rect src, dst;
  };
  std::vector<Draw> draws;
  for (eng::Renderable* r : m.system.lastDrawOrder()) {
    auto* s = dynamic_cast<eng::SpriteRenderer*>(r);
    if (!s || !s->sprite() || !s->sprite()->texture) continue;
    eng::Bounds b = s->worldBounds();
    eng::Vec2 p0 = m.system.camera().worldToScreen({b.min.x, b.max.y});
    eng::Vec2 p1 = m.system.camera().worldToScreen({b.max.x, b.min.y});
    SDL_Rect dst{int(p0.x), int(p0.y), std::max(1, int(p1.x - p0.x)), std::max(1, int(p1.y - p0.y))};
    draws.push_back({s->sprite()->texture->gpuTexture(m.canvas.renderer), s->sprite()->rect, dst});
  }
  Timings plain;
  for (int i = 0; i < 200; ++i) {
    auto a = Clock::now();
    SDL_SetRenderDrawColor(m.canvas.renderer, 0, 0, 0, 255);
    SDL_RenderClear(m.canvas.renderer);
    for (auto& d : draws) SDL_RenderCopy(m.canvas.renderer, d.tex, &d.src, &d.dst);
    plain.add(a, Clock::now());
  }
  plainP99 = plain.pct(0.99);
  st.counters["plain_p99_ms"] = plainP99;
  t.report(st, plainP99);
}
BENCHMARK(BM_BusiestWardrobeFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
