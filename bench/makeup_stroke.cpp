// Painting at frame rate on the real GamePlay scene and generated art, the face zoomed in, on the
// software renderer at 750 x 1334: for each painted type one colour is chosen and the finger sweeps
// across its canvas at 40 canvas pixels a frame (one stamp interpolated over the whole move), the
// other colours of the type erasing under it. Per frame:
//  - paint_p99_ms: the frame's logic (the brush on every canvas of the type and its upload), timed
//    against the same frame with the finger lifted (idle_p99_ms);
//  - frame_p99_ms: logic and drawing (mask composites included) of the painting frames, against
//    idle_frame_p99_ms, the same face with nothing painted.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include "MatchOpening.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/app/FrameLoop.h"
#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/input/Input.h"
#include "engine/motion/Particles.h"
#include "engine/render/PictureCache.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/UiSystem.h"
#include "game/GameComponents.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/loading/ContentPath.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/judging/competitor/CompetitorModel.h"
#include "game/judging/competitor/RandomModel.h"
#include "game/match/makeup/DragItemController.h"
#include "game/match/makeup/DrawController.h"
#include "game/match/wardrobe/ItemController.h"
#include "game/services/ServiceComponents.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace T = stylora::TypeID;

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }
double p99(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(0.99 * double(v.size() - 1) + 0.5))];
}

void settle() {
  do {
    eng::pictures().waitForDecodes();
    eng::runMainThreadTasks();
  } while (eng::pictures().pendingCount() > 0);
}

SDL_Event mouse(uint32_t type, eng::Vec2 design) {
  SDL_Event e{};
  e.type = type;
  int x = int(std::lround(design.x)), y = int(std::lround(design.y));
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x, e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT, e.button.x = x, e.button.y = y;
  }
  return e;
}

struct Match {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 750, 1334, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  eng::RenderSystem system;
  stylora::ItemController* wardrobe = nullptr;
  stylora::DrawController* draw = nullptr;

  Match() {
    // The one registration the game uses: with a partial list the screen's own components were
    // skipped as unknown, and the frame measured was not the screen a player sees.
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
    stylora::RandomModel::instance()->LoadDefaultItem();
    settle();
    frame();
    draw = stylora::DrawController::instance();
    eng::Node* player = eng::scenes().activeScene()->root().find("Stage/Player");
    player->setLocalScale({2.4f, 2.4f});  // the match flow's face zoom
    player->setPosition({0, -11.f});
    eng::input().reset();
    frame();
    render();
  }
  ~Match() {
    eng::input().reset();
    eng::resetEngineForTests();
    eng::releaseRenderResources(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  static void frame() { eng::frameLoop().frame(1.0 / 60); }
  void render() {
    std::vector<eng::Node*> roots;
    eng::scenes().forEachRoot([&](eng::Node& n) { roots.push_back(&n); });
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    system.render(renderer, roots);
  }
  // Five colours of the type on the face, the first one chosen last: it paints, four erase.
  stylora::MaskControl* chooseColours(int type) {
    wardrobe->mode = stylora::Mode::MakeUp;
    wardrobe->ChangeType(type);
    auto* sub = draw->subDrawOf(type);
    for (int i : {4, 3, 2, 1, 0}) {
      draw->MouseDown(i);
      settle();
      frame();
      draw->MouseUp();
    }
    draw->MouseDown(0);
    settle();
    frame();
    return sub->lastVisible();
  }
  // The finger's design point that puts the brush on canvas pixel px of m.
  static eng::Vec2 fingerFor(const stylora::MaskControl* m, eng::Vec2 px) {
    eng::Vec2 d = stylora::DragItemController::instance()->deltaSize;
    const auto& s = *m->drawable->drawable_sprite;
    eng::Vec2 c{px.x + float(int(d.x) / 2), px.y - float(int(d.y) / 2)};
    eng::Vec2 w = m->mask->node().worldMatrix().apply(
        {(c.x - s.rect.w / 2.f) / s.pixelsPerUnit, (c.y - s.rect.h / 2.f) / s.pixelsPerUnit});
    return {w.x * 100.f + 375.f, 667.f - w.y * 100.f};
  }
};

void BM_MakeupStroke(benchmark::State& st) {
  const int type = int(st.range(0));
  Match m;
  stylora::MaskControl* colour = m.chooseColours(type);
  const auto& s = *colour->drawable->drawable_sprite;
  const float y = s.rect.h / 2.f, left = 10.f, right = float(s.rect.w) - 10.f;
  // Back and forth across the canvas, 40 canvas pixels a frame.
  float x = left, dir = 1.f;
  eng::input().handleEvent(mouse(SDL_MOUSEBUTTONDOWN, Match::fingerFor(colour, {x, y})));
  std::vector<double> paint, idle, whole, idleWhole;
  for (auto _ : st) {
    x += dir * 40.f;
    if (x > right || x < left) dir = -dir, x += 2 * dir * 40.f;
    eng::input().handleEvent(mouse(SDL_MOUSEMOTION, Match::fingerFor(colour, {x, y})));
    auto a = Clock::now();
    Match::frame();
    auto b = Clock::now();
    m.render();
    auto c = Clock::now();
    paint.push_back(ms(a, b));
    whole.push_back(ms(a, c));
    benchmark::DoNotOptimize(m.surface->pixels);
  }
  // The same frames without a finger on the face.
  eng::input().handleEvent(mouse(SDL_MOUSEBUTTONUP, Match::fingerFor(colour, {x, y})));
  for (int i = 0; i < 300; ++i) {
    auto a = Clock::now();
    Match::frame();
    auto b = Clock::now();
    m.render();
    idle.push_back(ms(a, b));
    idleWhole.push_back(ms(a, Clock::now()));
  }
  st.counters["paint_p99_ms"] = p99(paint);
  st.counters["idle_p99_ms"] = p99(idle);
  st.counters["frame_p99_ms"] = p99(whole);
  st.counters["idle_frame_p99_ms"] = p99(idleWhole);
}
BENCHMARK(BM_MakeupStroke)
    ->ArgName("type")
    ->Arg(T::Blush)
    ->Arg(T::Lips)
    ->Arg(T::Eyeshadow)
    ->Arg(T::Eyebrows)
    ->Arg(T::Mascara)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);

}  // namespace
