// The gameplay screen's busiest frame on the software renderer at 750 x 1334, on the real GamePlay
// scene with every room of the match built in: both models dressed as fully as the task allows
// with their hat and shoes masks, the countdown panel counting, both tab strips and the makeup tool
// sliding in and out, the dress-up sparkle and the entrance particles playing, the item strip, the
// currency bar and the info panels up. One frame is the frame loop's work (updates, fixed steps,
// routines, tweens) plus the drawing of the scene and its canvases.
// p50_ms, p99_ms and max_ms are timed by hand per frame (Google Benchmark reports only means), after
// two warm rounds of every move; upd_* is the frame loop's share, ren_* the drawing's. The slowest
// frames are the ones where a strip swaps in (every 30th).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <memory>
#include <vector>

#include "game/GameComponents.h"
#include "engine/app/FrameLoop.h"
#include "engine/core/MainThread.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/motion/Animator.h"
#include "engine/motion/Particles.h"
#include "engine/render/PictureCache.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/EngineComponents.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/UiSystem.h"
#include "game/boot/BootComponents.h"
#include "game/boot/SortingLayers.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/loading/ContentPath.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/judging/competitor/CompetitorModel.h"
#include "game/judging/scoring/WinRateController.h"
#include "game/match/browser/ItemScrollView.h"
#include "game/match/flow/GameController.h"
#include "game/match/makeup/DrawController.h"
#include "game/match/result/ResultModule.h"
#include "game/match/screen/UIController.h"
#include "game/match/screen/parts/ScreenParts.h"
#include "game/match/tutorial/TutorialGameplay.h"
#include "game/match/wardrobe/ItemController.h"
#include "game/menu/MenuPopups.h"
#include "game/services/ServiceComponents.h"
#include "game/ui/CurrencyFly.h"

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
};

void settle() {
  do {
    eng::pictures().waitForDecodes();
    eng::runMainThreadTasks();
  } while (eng::pictures().pendingCount() > 0);
}

void frame() {
  eng::frameLoop().frame(1.0 / 60);
  settle();
}

void registerOnce() {
  static bool done = [] {
    stylora::registerGameComponents();
    return true;
  }();
  (void)done;
}

bool black(const Item& i) { return i.thumb_top == stylora::LoadData::kMarkerBlack; }
bool masking(const Item& i) { return i.thumb_top.empty(); }
bool any(const Item&) { return true; }

struct Screen {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 750, 1334, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  eng::RenderSystem system;
  stylora::ItemController* wardrobe = nullptr;
  stylora::UIController* ui = nullptr;

  Screen() {
    registerOnce();
    eng::resetEngineForTests();
    eng::setResourceRoot(STYLORA_RESOURCE_DIR);
    eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
    eng::random().seed(3);
    eng::prefs().setInt("IS_TUT_DONE", 1);
    eng::prefs().setInt("FIRST_TIME_PLAYGAME", 1);
    eng::prefs().setInt("isPlayFirstTime", 0);
    eng::prefs().setInt(stylora::GameManager::WIN_COUNT, 60);
    eng::scenes().setBuildList({"Loading", "MainMenu", "GamePlay"});
    eng::scenes().loadScene("GamePlay");
    frame();
    frame();
    auto* ld = stylora::LoadData::instance();
    for (const auto& t : ld->taskData.tasks)
      if (t.id == 101) ld->task = t;
    ld->GetTopic();
    ld->GetTopicData(stylora::topicFileName(1), [](const std::string&) {});
    stylora::GameManager::instance()->GetValue();
    eng::scenes().loadScene("GamePlay");
    frame();
    wardrobe = stylora::ItemController::instance();
    ui = stylora::UIController::instance();
    for (auto& [type, items] : wardrobe->itemData)
      for (Item& i : items) i.price = 0;
    for (int i = 0; i < 140; ++i) frame();  // the entrance
  }
  ~Screen() {
    eng::resetEngineForTests();
    eng::releaseRenderResources(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }

  void render() {
    std::vector<eng::Node*> roots;
    eng::scenes().forEachRoot([&](eng::Node& n) { roots.push_back(&n); });
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    system.render(renderer, roots);
  }
  int first(int type, bool (*ok)(const Item&)) const {
    for (const Item& i : wardrobe->itemData[type])
      if (ok(i)) return i.id;
    return 0;
  }
  void wear(int id) {
    for (const auto& [type, list] : wardrobe->itemData)
      for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) {
          const stylora::Types* t = wardrobe->typeOf(type);
          wardrobe->mode = t && t->category == "make_up" ? stylora::Mode::MakeUp : stylora::Mode::DressUp;
          if (wardrobe->typeID != type) wardrobe->ChangeType(type);
          wardrobe->SelectOnClick(int(i));
          settle();
          return;
        }
  }
  eng::Node* node(const char* path) const { return eng::scenes().activeScene()->root().find(path); }
};

void BM_BusiestGameplayFrame(benchmark::State& st) {
  Screen s;
  // The player as fully dressed as the task allows, both masks on.
  s.wear(s.first(T::DressSet, black));
  s.wear(s.first(T::Shoes, black));
  s.wear(s.first(T::Hair, any));
  s.wear(s.first(T::Hat, masking));
  for (int type : {T::Bag, T::Glass, T::Necklace, T::Lens, T::Lips, T::Eyebrows})
    if (int id = s.first(type, any)) s.wear(id);
  for (int i = 0; i < 60; ++i) frame();
  // Submitted: the competitor dressed and on stage, the info panels and the countdown up.
  s.ui->countdownMin = s.ui->countdownMax = 5;
  stylora::GameController::instance()->Submit();
  for (int i = 0; i < 90; ++i) frame();
  if (auto* a = s.node("Stage/Competitor")->getComponent<eng::Animator>()) a->setTrigger("Submit");
  for (int i = 0; i < 60; ++i) frame();
  // Everything else that can move at once: both tab strips, the makeup tool, the item strip.
  for (const char* p : {"Canvas/DressUpTab", "Canvas/MakeUpTab", "Canvas/ItemStrip", "Canvas/MakeupTool"})
    if (eng::Node* n = s.node(p)) n->setActive(true);
  auto* sparkle = s.node("Stage/Sparkle")->getComponent<eng::ParticleSystem>();
  sparkle->looping = true;
  sparkle->rateOverTime = 30;
  sparkle->play();
  auto* appear = s.node("Stage/ModelAppear")->getComponent<eng::ParticleSystem>();

  Timings t, upd, ren;
  int n = 0;
  // One busy frame: the countdown keeps counting; the strips and the tool keep sliding; the
  // entrance sparkles.
  auto busyFrame = [&] {
    if (s.ui->waitingTime <= 1) s.ui->waitingTime = 5;
    s.ui->isWaiting = true;
    if (n % 30 == 0) {
      bool makeUp = (n / 30) % 2 == 0;
      s.ui->ItemButtonMove(makeUp ? stylora::UIController::Strip::MakeUp : stylora::UIController::Strip::DressUp,
                           makeUp ? stylora::UIController::Strip::DressUp : stylora::UIController::Strip::MakeUp);
      if (makeUp) s.ui->MakeupToolMoveOn();
      else s.ui->MakeupToolMoveOff();
      s.ui->RefreshItemScrollView(0.6f);
    }
    if (n % 50 == 0) appear->play();
    ++n;
    auto a = Clock::now();
    eng::frameLoop().frame(1.0 / 60);
    auto m = Clock::now();
    s.render();
    auto b = Clock::now();
    upd.add(a, m);
    ren.add(m, b);
    settle();
    benchmark::DoNotOptimize(s.surface->pixels);
    return std::pair{a, b};
  };
  // Two rounds of every move first: the first showing of each strip builds its pictures once.
  for (int i = 0; i < 120; ++i) busyFrame();
  n = 0;
  for (auto _ : st) {
    auto [a, b] = busyFrame();
    t.add(a, b);
  }
  // The slowest frames and where they fall in the 30-frame cycle of moves: STYLORA_BENCH_SLOW=1.
  if (std::getenv("STYLORA_BENCH_SLOW")) {
    std::vector<std::pair<double, int>> slow;
    for (size_t i = 0; i < t.ms.size(); ++i) slow.push_back({t.ms[i], int(i)});
    std::sort(slow.rbegin(), slow.rend());
    for (size_t i = 0; i < 14 && i < slow.size(); ++i)
      std::printf("slow frame %d: %.2f ms (mod30 %d mod50 %d)\n", slow[i].second, slow[i].first, slow[i].second % 30, slow[i].second % 50);
  }
  st.counters["upd_p50"] = upd.pct(0.5);
  st.counters["upd_p99"] = upd.pct(0.99);
  st.counters["ren_p50"] = ren.pct(0.5);
  st.counters["ren_p99"] = ren.pct(0.99);
  st.counters["p50_ms"] = t.pct(0.5);
  st.counters["p99_ms"] = t.pct(0.99);
  st.counters["max_ms"] = t.pct(1.0);
  st.counters["drawn"] = double(s.system.lastDrawOrder().size());
  // A look at that frame: STYLORA_BENCH_SHOT=file.png
  if (const char* shot = std::getenv("STYLORA_BENCH_SHOT")) {
    s.render();
    SDL_SaveBMP(s.surface, shot);
  }
}
BENCHMARK(BM_BusiestGameplayFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
