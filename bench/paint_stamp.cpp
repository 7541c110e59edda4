// A makeup stroke at frame rate on the software renderer (750 x 1334): one brush stamp per frame
// into a face-sized paint canvas (448 x 616, four picture pixels per design pixel of the 112 x 154
// face) shown through two masks, on a model inside a cached group over a screen-sized backdrop.
//
// Frames with a stamp alternate with frames without one, so both see the same machine state; each
// case reports the p50 and mean of both and their difference, the stroke's extra cost per frame.
// "Region" is the game's path (the stamp's rectangle is uploaded and re-composited); "Whole" marks
// the whole canvas changed each frame, as every stroke did before stamps marked their rectangle.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "engine/render/CachedGroup.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"

namespace eng {
namespace {

using Clock = std::chrono::steady_clock;

struct Times {
  std::vector<double> ms;
  double p50() const {
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s[s.size() / 2];
  }
  double mean() const { return ms.empty() ? 0 : std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size()); }
};

// A picture filled by f(u, v) with u, v in -1..1 across it.
template <class F>
std::shared_ptr<Texture> picture(int w, int h, F f) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Color32 c = f((x + 0.5f) / w * 2 - 1, (y + 0.5f) / h * 2 - 1);
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  auto t = std::make_shared<Texture>(w, h);
  t->setImage(w, h, std::move(px));
  return t;
}

struct FaceScene {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 750, 1334, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  RenderSystem rs;
  Node root{"root"};
  std::shared_ptr<Texture> canvas = std::make_shared<Texture>(448, 616);
  std::shared_ptr<Texture> brush = picture(48, 48, [](float u, float v) {
    float d = std::sqrt(u * u + v * v);
    return Color32{255, 255, 255, uint8_t(std::clamp(1.f - d, 0.f, 1.f) * 255)};
  });
  int n = 0;

  FaceScene() {
    auto& back = root.createChild("Backdrop").addComponent<SpriteRenderer>();
    back.setSprite(Sprite::create(picture(750, 1334, [](float u, float v) {
      return Color32{uint8_t(200 + 40 * u), uint8_t(180 + 40 * v), 210, 255};
    })));
    back.setSortingLayer("Background");
    // The model: body and face in one cached group, as on stage; the face area is design pixels
    // x 319-431, y 108-262 (assets/art/README.md), the world point ((x - 375) / 100, (667 - y) / 100).
    Node& model = root.createChild("Model");
    model.addComponent<CachedGroup>();
    auto& body = model.createChild("Body").addComponent<SpriteRenderer>();
    body.setSprite(Sprite::create(picture(180, 1200, [](float u, float v) {
      return std::fabs(u) < 0.8f ? Color32{230, 190, 170, 255} : Color32{0, 0, 0, 0};
    })));
    body.node().setLocalPosition({0, (667 - 705) / 100.f});
    body.setSortingLayer("DressUp");
    const Vec2 face{0, (667 - 185) / 100.f};
    Node& paint = model.createChild("Blush");
    paint.setLocalPosition(face);
    paint.setLocalScale({0.25f, 0.25f});  // four picture pixels per design pixel
    auto& r = paint.addComponent<SpriteRenderer>();
    r.setSprite(Sprite::create(canvas, 100.f));
    r.setSortingLayer("DressUp");
    r.setSortingOrder(16);
    r.setMaskInteraction(MaskInteraction::VisibleInsideMask);
    // Two masks: the face oval and the cheeks' band.
    auto oval = picture(112, 154, [](float u, float v) {
      return u * u + v * v <= 1.f ? Color32{0, 0, 0, 255} : Color32{0, 0, 0, 0};
    });
    auto band = picture(112, 60, [](float u, float) {
      return std::fabs(u) > 0.2f ? Color32{0, 0, 0, 255} : Color32{0, 0, 0, 0};
    });
    for (auto [name, tex, y] : {std::tuple{"FaceMask", oval, 0.f}, std::tuple{"CheekMask", band, -0.3f}}) {
      Node& m = model.createChild(name);
      m.setLocalPosition({face.x, face.y + y});
      m.addComponent<SpriteMask>().setSprite(Sprite::create(tex));
    }
    for (int i = 0; i < 40; ++i) frame();  // settle the caches
  }
  ~FaceScene() {
    releaseRenderResources(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  void frame() {
    rs.render(renderer, {&root});
    SDL_RenderFlush(renderer);
  }
  // One dab of a stroke that sweeps across the cheeks.
  void stamp(bool whole) {
    ++n;
    float t = float(n % 240) / 240.f;
    Vec2 at{60.f + 328.f * t, 240.f + 80.f * std::sin(t * 12.f)};
    canvas->stampBrush(*brush, at, {0.9f, 0.35f, 0.45f, 1.f}, 0.35f);
    if (whole) canvas->markDirty({0, 0, canvas->width(), canvas->height()});
    canvas->apply();
  }
};

void strokeCase(benchmark::State& state, bool whole) {
  FaceScene s;
  Times plain, stroke;
  for (auto _ : state) {
    auto a = Clock::now();
    s.frame();
    auto b = Clock::now();
    s.stamp(whole);
    s.frame();
    auto c = Clock::now();
    plain.ms.push_back(std::chrono::duration<double, std::milli>(b - a).count());
    stroke.ms.push_back(std::chrono::duration<double, std::milli>(c - b).count());
  }
  state.counters["plain_p50_ms"] = plain.p50();
  state.counters["stroke_p50_ms"] = stroke.p50();
  state.counters["extra_p50_ms"] = stroke.p50() - plain.p50();
  state.counters["extra_mean_ms"] = stroke.mean() - plain.mean();
  state.counters["region_bakes"] = double(s.rs.stats().maskRegionBakes);
}

void BM_BrushStampPerFrame_Region(benchmark::State& state) { strokeCase(state, false); }
void BM_BrushStampPerFrame_Whole(benchmark::State& state) { strokeCase(state, true); }
BENCHMARK(BM_BrushStampPerFrame_Region)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_BrushStampPerFrame_Whole)->Unit(benchmark::kMillisecond)->Iterations(600);

// The stamp alone, on the CPU: what the stroke costs before anything is drawn.
void BM_StampBrushOnly(benchmark::State& state) {
  FaceScene s;
  for (auto _ : state) {
    s.canvas->stampBrush(*s.brush, {200.f, 300.f}, {0.9f, 0.35f, 0.45f, 1.f}, 0.35f);
    s.canvas->apply();
  }
}
BENCHMARK(BM_StampBrushOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace eng
