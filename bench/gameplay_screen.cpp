// The gameplay screen's busiest frame on the software renderer at 750 x 1334, on the real GamePlay
// scene with every room of the match built in: both models dressed as fully as the task allows
// with their hat and shoes masks, the countdown panel counting, both tab strips and the makeup tool
// sliding in and out, the dress-up sparkle and the entrance particles playing, the item strip, the
// currency bar and the info panels up. One frame is the frame loop's work (updates, fixed steps,
// routines, tweens) plus the drawing of the scene and its canvases.
// p50_ms, p99_ms and max_ms are timed by hand per frame (Google Benchmark reports only means), after
// two warm rounds of every move; upd_* is the frame loop's share, ren_* the drawing's. The slowest
// frames are the ones where a strip swaps in (every 30th).
//
// Against it, after every frame, the plain copy of that same frame: every image the frame shows,
// listed as its renderables place them (RenderContext::listing) — a sprite or particle as its
// picture, a masked sprite as the composite its masks leave, each UI graphic as the quads of its
// texture cut to its rect mask — drawn with one SDL_RenderCopy / SDL_RenderCopyEx (or a fill) each,
// with its colour and alpha, onto the same renderer, and nothing else: no scene walk, no sorting,
// no masks composed, no cached layers or canvases. Two baselines:
//   plain_*   the images at their sizes, SDL stretching the pictures as it copies;
//   plain1_*  the strictest: every upright image stretched beforehand (untimed), so each copy is
//             1:1 — only the blending of the frame's pixels is left.
// ratio_* is the frame over plain_*, ratio1_* over plain1_*; diff_pct, the share of pixels where
// the plain copy differs visibly from the frame (samplers differ at stretched edges), shows the list
// is the frame's content.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include "MatchOpening.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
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
#include "engine/ui/Canvas.h"
#include "engine/ui/UiPainter.h"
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
    openTask101Match([] { frame(); });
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

// A canvas's graphics as the images they show: each quad (a simple image or a label is one, a
// sliced image nine) is the part of its texture it shows and where that lands on the target, cut
// to the rect mask around it.
class UiImageLister : public eng::UiPainter {
public:
  UiImageLister(const eng::Affine2& worldToTarget, int w, int h, std::vector<eng::DrawnImage>& out)
      : toTarget_(worldToTarget), w_(w), h_(h), out_(out) {}
  SDL_Renderer* sdl() const override { return nullptr; }
  float pixelScale() const override { return std::sqrt(std::abs(toTarget_.determinant())) / 100.f; }

  void triangles(eng::Texture* tex, const eng::UiVertex* v, int n, const int* idx, int ni) override {
    for (int t = 0; t + 5 < ni; t += 6) {
      int ids[4], k = 0;
      for (int j = 0; j < 6; ++j) {
        int i = idx[t + j];
        if (i < 0 || i >= n) return;
        if (std::find(ids, ids + k, i) == ids + k) {
          if (k == 4) break;
          ids[k++] = i;
        }
      }
      if (k == 4) quad(tex, v, ids);
    }
  }

protected:
  void submit(eng::Texture*, const eng::UiVertex*, int, const int*, int) override {}

private:
  void quad(eng::Texture* tex, const eng::UiVertex* v, const int ids[4]) {
    float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
    for (int j = 0; j < 4; ++j) {
      u0 = std::min(u0, v[ids[j]].uv.x), u1 = std::max(u1, v[ids[j]].uv.x);
      v0 = std::min(v0, v[ids[j]].uv.y), v1 = std::max(v1, v[ids[j]].uv.y);
    }
    // The corners by where they sample: top-left, top-right and bottom-left of the picture.
    auto at = [&](float u, float vv) -> const eng::UiVertex* {
      for (int j = 0; j < 4; ++j)
        if (std::abs(v[ids[j]].uv.x - u) < 1e-6f && std::abs(v[ids[j]].uv.y - vv) < 1e-6f) return &v[ids[j]];
      return nullptr;
    };
    const eng::UiVertex *tl = at(u0, v0), *tr = at(u1, v0), *bl = at(u0, v1);
    if (!tl || !tr || !bl) return;
    eng::Vec2 p = toTarget_.apply(tl->world);
    eng::Vec2 across = toTarget_.apply(tr->world) - p, down = toTarget_.apply(bl->world) - p;
    float w = std::hypot(across.x, across.y), h = std::hypot(down.x, down.y);
    if (w < 0.5f || h < 0.5f) return;
    eng::DrawnImage d;
    d.texture = tex;
    d.tint = tl->color;
    d.opaque = tex && tex->opaque();
    d.angle = std::atan2(across.y, across.x) * 180.f / 3.14159265f;
    if (across.x * down.y - across.y * down.x < 0) d.flip |= SDL_FLIP_VERTICAL;
    if (d.angle > 90.f || d.angle < -90.f) {
      d.angle += d.angle > 0 ? -180.f : 180.f;
      d.flip ^= SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL;
    }
    if (std::abs(d.angle) < 1e-3f) d.angle = 0.f;
    eng::Vec2 c = p + (across + down) * 0.5f;
    float x0 = c.x - w * 0.5f, y0 = c.y - h * 0.5f, x1 = c.x + w * 0.5f, y1 = c.y + h * 0.5f;
    const int tw = tex ? tex->width() : 1, th = tex ? tex->height() : 1;
    float sx0 = u0 * tw, sx1 = u1 * tw, sy0 = v0 * th, sy1 = v1 * th;
    if (clipOn() && d.angle == 0.f) {
      eng::Vec2 a = toTarget_.apply({clipX0(), clipY0()}), b = toTarget_.apply({clipX1(), clipY1()});
      float cx0 = std::min(a.x, b.x), cx1 = std::max(a.x, b.x), cy0 = std::min(a.y, b.y), cy1 = std::max(a.y, b.y);
      float nx0 = std::max(x0, cx0), nx1 = std::min(x1, cx1), ny0 = std::max(y0, cy0), ny1 = std::min(y1, cy1);
      if (nx1 <= nx0 || ny1 <= ny0) return;
      // The same cut of the picture, mirrored where the picture is.
      const bool fx = d.flip & SDL_FLIP_HORIZONTAL, fy = d.flip & SDL_FLIP_VERTICAL;
      float su = (sx1 - sx0) / (x1 - x0), sv = (sy1 - sy0) / (y1 - y0);
      float l = (nx0 - x0) * su, r = (x1 - nx1) * su, tp = (ny0 - y0) * sv, bt = (y1 - ny1) * sv;
      sx0 += fx ? r : l, sx1 -= fx ? l : r, sy0 += fy ? bt : tp, sy1 -= fy ? tp : bt;
      x0 = nx0, x1 = nx1, y0 = ny0, y1 = ny1;
    }
    d.dst = {int(std::lround(x0)), int(std::lround(y0)), 0, 0};
    d.dst.w = int(std::lround(x1)) - d.dst.x;
    d.dst.h = int(std::lround(y1)) - d.dst.y;
    d.src = {int(std::lround(sx0)), int(std::lround(sy0)), 0, 0};
    d.src.w = std::max(1, int(std::lround(sx1)) - d.src.x);
    d.src.h = std::max(1, int(std::lround(sy1)) - d.src.y);
    if (d.dst.w <= 0 || d.dst.h <= 0) return;
    if (d.angle == 0.f && (d.dst.x >= w_ || d.dst.y >= h_ || d.dst.x + d.dst.w <= 0 || d.dst.y + d.dst.h <= 0)) return;
    out_.push_back(d);
  }

  eng::Affine2 toTarget_;
  int w_, h_;
  std::vector<eng::DrawnImage>& out_;
};

// Every image the last frame showed, in draw order, placed as it was drawn.
std::vector<eng::DrawnImage> listLastFrame(eng::RenderSystem& system, SDL_Renderer* renderer, int w, int h) {
  std::vector<eng::DrawnImage> out;
  eng::RenderContext ctx;
  ctx.sdl = renderer;
  ctx.camera = &system.camera();
  ctx.worldToTarget = system.camera().worldToScreenMatrix();
  ctx.targetWidth = w;
  ctx.targetHeight = h;
  ctx.frame = system.frame();
  ctx.listing = &out;
  for (eng::Renderable* r : system.lastDrawOrder()) {
    if (auto* canvas = dynamic_cast<eng::Canvas*>(r)) {
      UiImageLister ui(ctx.worldToTarget, w, h, out);
      canvas->drawUi(ui);
    } else {
      r->draw(ctx);
    }
  }
  return out;
}

uint8_t mod8(float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// A frame's images as plain SDL copies.
class PlainCopy {
public:
  explicit PlainCopy(SDL_Renderer* r) : sdl_(r) {}
  ~PlainCopy() {
    for (auto& [key, e] : stretched_) SDL_DestroyTexture(e.tex);
  }
  // oneToOne: upright images come from copies already at their size (made here, untimed).
  void prepare(const std::vector<eng::DrawnImage>& images, bool oneToOne) {
    ops_.clear();
    ++round_;
    for (const eng::DrawnImage& d : images) {
      Op op{nullptr, d.src, d.dst, d.angle, SDL_RendererFlip(d.flip), mod8(d.tint.r), mod8(d.tint.g), mod8(d.tint.b),
            mod8(d.tint.a), d.opaque && d.tint.a >= 1.f ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND, false};
      if (!d.texture && !d.sdlTexture) {
        op.fill = true;
        op.blend = op.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        ops_.push_back(op);
        continue;
      }
      op.tex = d.texture ? d.texture->gpuTexture(sdl_) : d.sdlTexture;
      if (!op.tex) continue;
      if (oneToOne && d.angle == 0.f && (d.flip || d.dst.w != d.src.w || d.dst.h != d.src.h)) {
        if (SDL_Texture* s = stretched(d, op.tex)) {
          op.tex = s;
          op.src = {0, 0, d.dst.w, d.dst.h};
          op.flip = SDL_FLIP_NONE;
        }
      }
      ops_.push_back(op);
    }
    // Sizes no longer drawn (a particle shrinking, a tween's steps) are let go.
    std::erase_if(stretched_, [&](auto& e) {
      if (e.second.round + 2 >= round_) return false;
      SDL_DestroyTexture(e.second.tex);
      return true;
    });
  }
  void draw() const {
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    for (const Op& o : ops_) {
      if (o.fill) {
        SDL_SetRenderDrawBlendMode(sdl_, o.blend);
        SDL_SetRenderDrawColor(sdl_, o.r, o.g, o.b, o.a);
        SDL_RenderFillRect(sdl_, &o.dst);
        continue;
      }
      SDL_SetTextureColorMod(o.tex, o.r, o.g, o.b);
      SDL_SetTextureAlphaMod(o.tex, o.a);
      SDL_SetTextureBlendMode(o.tex, o.blend);
      if (o.angle == 0.f && o.flip == SDL_FLIP_NONE)
        SDL_RenderCopy(sdl_, o.tex, &o.src, &o.dst);
      else
        SDL_RenderCopyEx(sdl_, o.tex, &o.src, &o.dst, o.angle, nullptr, o.flip);
    }
  }
  size_t size() const { return ops_.size(); }

private:
  struct Op {
    SDL_Texture* tex;
    SDL_Rect src, dst;
    double angle;
    SDL_RendererFlip flip;
    uint8_t r, g, b, a;
    SDL_BlendMode blend;
    bool fill;
  };
  struct Stretched {
    SDL_Texture* tex;
    uint64_t round;
  };
  using Key = std::tuple<uint64_t, uint64_t, const void*, int, int, int, int, int, int, int>;
  SDL_Texture* stretched(const eng::DrawnImage& d, SDL_Texture* base) {
    if (d.dst.w > 4096 || d.dst.h > 4096 || int64_t(d.dst.w) * d.dst.h > 750 * 1334) return nullptr;
    Key key{d.texture ? d.texture->id() : 0, d.texture ? d.texture->version() : 0, d.texture ? nullptr : base,
            d.src.x, d.src.y, d.src.w, d.src.h, d.dst.w, d.dst.h, d.flip};
    auto it = stretched_.find(key);
    if (it != stretched_.end()) {
      it->second.round = round_;
      return it->second.tex;
    }
    SDL_Texture* t = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, d.dst.w, d.dst.h);
    if (!t) return nullptr;
    SDL_Texture* previous = SDL_GetRenderTarget(sdl_);
    SDL_SetRenderTarget(sdl_, t);
    SDL_SetTextureBlendMode(base, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(base, 255, 255, 255);
    SDL_SetTextureAlphaMod(base, 255);
    SDL_Rect whole{0, 0, d.dst.w, d.dst.h};
    SDL_RenderCopyEx(sdl_, base, &d.src, &whole, 0, nullptr, SDL_RendererFlip(d.flip));
    SDL_SetRenderTarget(sdl_, previous);
    stretched_[key] = {t, round_};
    return t;
  }

  SDL_Renderer* sdl_;
  std::vector<Op> ops_;
  std::map<Key, Stretched> stretched_;
  uint64_t round_ = 0;
};

// Share of pixels where two ARGB frames differ by more than a glance shows (24 summed over the
// channels), in percent.
double differingPercent(const std::vector<uint32_t>& a, const SDL_Surface* b) {
  size_t n = std::min(a.size(), size_t(b->w) * b->h), differ = 0;
  const auto* q = static_cast<const uint32_t*>(b->pixels);
  for (size_t i = 0; i < n; ++i) {
    uint32_t x = a[i], y = q[i];
    int d = 0;
    for (int s = 0; s < 24; s += 8) d += std::abs(int((x >> s) & 255) - int((y >> s) & 255));
    if (d > 24) ++differ;
  }
  return n ? 100.0 * double(differ) / double(n) : 0;
}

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
  PlainCopy plain(s.renderer), plain1(s.renderer);
  Timings plainT, plain1T;
  double images = 0, diff = 0;
  std::vector<uint32_t> framePixels;
  for (auto _ : st) {
    auto [a, b] = busyFrame();
    t.add(a, b);
    // The same frame's images, copied plainly: listed and made ready untimed, then timed.
    std::vector<eng::DrawnImage> list = listLastFrame(s.system, s.renderer, s.surface->w, s.surface->h);
    images += double(list.size());
    const bool compare = t.ms.size() % 100 == 1;
    if (compare) {
      const auto* px = static_cast<const uint32_t*>(s.surface->pixels);
      framePixels.assign(px, px + size_t(s.surface->w) * s.surface->h);
    }
    plain.prepare(list, false);
    plain1.prepare(list, true);
    auto c = Clock::now();
    plain.draw();
    auto d = Clock::now();
    plainT.add(c, d);
    if (compare) diff = std::max(diff, differingPercent(framePixels, s.surface));
    c = Clock::now();
    plain1.draw();
    d = Clock::now();
    plain1T.add(c, d);
    benchmark::DoNotOptimize(s.surface->pixels);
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
  st.counters["images"] = t.ms.empty() ? 0 : images / double(t.ms.size());
  st.counters["plain_p50"] = plainT.pct(0.5);
  st.counters["plain_p99"] = plainT.pct(0.99);
  st.counters["plain1_p50"] = plain1T.pct(0.5);
  st.counters["plain1_p99"] = plain1T.pct(0.99);
  st.counters["ratio_p50"] = t.pct(0.5) / std::max(1e-9, plainT.pct(0.5));
  st.counters["ratio_p99"] = t.pct(0.99) / std::max(1e-9, plainT.pct(0.99));
  st.counters["ratio1_p50"] = t.pct(0.5) / std::max(1e-9, plain1T.pct(0.5));
  st.counters["ratio1_p99"] = t.pct(0.99) / std::max(1e-9, plain1T.pct(0.99));
  st.counters["diff_pct"] = diff;
  // A look at the plain copy of the last frame: STYLORA_BENCH_PLAIN_SHOT=file.bmp
  if (const char* shot = std::getenv("STYLORA_BENCH_PLAIN_SHOT")) {
    plain.draw();
    SDL_SaveBMP(s.surface, shot);
  }
  // A look at that frame: STYLORA_BENCH_SHOT=file.png
  if (const char* shot = std::getenv("STYLORA_BENCH_SHOT")) {
    s.render();
    SDL_SaveBMP(s.surface, shot);
  }
}
BENCHMARK(BM_BusiestGameplayFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
