// Frame cost on the software renderer at 750 x 1334: two fully layered models (30 sprites each,
// scaled as on stage) with 4 masks, against plain SDL_RenderCopy of the same sprites; the mask
// re-bake after one item change; a makeup canvas mask repainted every frame.
//
// Each case reports p50_ms and p99_ms of its own frames (timed by hand: Google Benchmark gives
// only means) and, for the render system cases, ratio_p99 to the plain copy's p99 measured once.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/CachedGroup.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SortingGroup.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "game/boot/SortingLayers.h"

namespace eng {
namespace {

using Clock = std::chrono::steady_clock;

struct Timings {
  std::vector<double> ms;
  void add(Clock::time_point a, Clock::time_point b) { ms.push_back(std::chrono::duration<double, std::milli>(b - a).count()); }
  double pct(double p) {
    if (ms.empty()) return 0;
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    return s[std::min(s.size() - 1, size_t(p * double(s.size() - 1) + 0.5))];
  }
  void report(benchmark::State& st, double plainP99 = 0) {
    st.counters["p50_ms"] = pct(0.5);
    st.counters["p99_ms"] = pct(0.99);
    if (plainP99 > 0) st.counters["ratio_p99"] = pct(0.99) / plainP99;
  }
};

struct Canvas {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 750, 1334, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ~Canvas() {
    releaseRenderResources(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
};

// A soft-edged picture: an ellipse with a shaded fill and a 6-pixel anti-aliased rim, like item art.
std::shared_ptr<Sprite> itemPicture(int w, int h, Color32 c, float ppu = 100.f) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float dx = (x + 0.5f - w / 2.f) / (w / 2.f), dy = (y + 0.5f - h / 2.f) / (h / 2.f);
      float d = std::sqrt(dx * dx + dy * dy);
      float rim = 6.f / std::min(w, h) * 2.f;
      float a = std::clamp((1.f - d) / rim, 0.f, 1.f);
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      float shade = 0.75f + 0.25f * (1.f - float(y) / h);
      p[0] = uint8_t(c.r * shade);
      p[1] = uint8_t(c.g * shade);
      p[2] = uint8_t(c.b * shade);
      p[3] = uint8_t(a * c.a);
    }
  auto tex = std::make_shared<Texture>(w, h);
  tex->setImage(w, h, std::move(px));
  return Sprite::create(tex, ppu);
}

struct Layer {
  const char* name;
  int w, h;
  int order;
  float x, y;     // local position on the model (world units before the model's scale)
  float ppu = 100.f;
};

// 30 visible layers of a dressed model, back parts at negative orders, makeup on 50 ppu canvases.
const Layer kLayers[] = {
    {"HairBack", 420, 620, -19, 0, 3.1f},   {"DressBack", 440, 640, -1, 0, 0.2f}, {"JacketBack", 460, 560, -28, 0, 1.0f},
    {"Body", 300, 1150, 0, 0, 0.f},         {"Socks", 220, 240, 26, 0, -4.2f},    {"Shoes", 260, 200, 4, 0, -5.0f},
    {"Bottom", 360, 520, 3, 0, -1.4f},      {"Dress", 440, 760, 1, 0, 0.0f},      {"Top", 380, 420, 2, 0, 1.2f},
    {"Jacket", 460, 560, 28, 0, 1.0f},      {"Tattoo", 120, 120, 27, -0.9f, 0.9f}, {"Necklace", 200, 140, 15, 0, 2.0f},
    {"Bag", 240, 260, 7, 1.3f, -0.6f},      {"Head", 240, 300, 10, 0, 3.4f},      {"Skin", 240, 300, 41, 0, 3.4f},
    {"Blush", 140, 60, 16, 0, 3.2f, 50.f},  {"Eyebrows", 160, 40, 17, 0, 3.7f, 50.f}, {"Eyeshadow", 160, 50, 18, 0, 3.55f, 50.f},
    {"Mascara", 170, 50, 22, 0, 3.5f, 50.f}, {"Lens", 120, 40, 20, 0, 3.5f},       {"Lips", 80, 40, 21, 0, 3.05f, 50.f},
    {"EyeL", 50, 36, 19, -0.25f, 3.5f},     {"EyeR", 50, 36, 19, 0.25f, 3.5f},    {"Facemask", 200, 140, 24, 0, 3.1f},
    {"Hair", 420, 560, 30, 0, 3.6f},        {"Earrings", 140, 120, 5, 0, 3.2f},   {"Glass", 220, 90, 25, 0, 3.5f},
    {"Flowers", 160, 160, 23, 0.7f, 4.1f},  {"Hat", 380, 260, 32, 0, 4.4f},       {"Accessory", 180, 180, 6, -1.2f, -0.2f},
};

struct Model {
  Node* root = nullptr;
  std::vector<SpriteRenderer*> layers;
  SpriteRenderer* byName(std::string_view n) {
    for (auto* r : layers)
      if (r->node().name() == n) return r;
    return nullptr;
  }
  SpriteMask* shoesMask = nullptr;
  SpriteMask* hatMask = nullptr;
};

struct Stage {
  Canvas canvas;
  Node root{"root"};
  Model player, competitor;
  RenderSystem rs;

  Stage() {
    stylora::installGameSortingLayers();
    Node& bg = root.createChild("Background");
    auto& bgr = bg.addComponent<SpriteRenderer>();
    std::vector<uint8_t> px(750 * 1334 * 4);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = uint8_t(i / 4 % 750 / 3), px[i + 1] = 120, px[i + 2] = 160, px[i + 3] = 255;
    auto tex = std::make_shared<Texture>(750, 1334);
    tex->setImage(750, 1334, std::move(px));
    bgr.setSprite(Sprite::create(tex));
    bgr.setSortingLayer("PlayerLose");
    bgr.setSortingOrder(stylora::kBehindModelsOrder);
    player = makeModel("Player", "DressUp", {-1.7f, -0.3f}, 0);
    competitor = makeModel("Competitor", "Bot Competitor", {1.7f, -0.3f}, 1);
  }

  Model makeModel(const char* name, std::string_view layer, Vec2 at, int seed) {
    Model m;
    m.root = &root.createChild(name);
    m.root->setLocalPosition(at);
    m.root->setLocalScale({0.55f, 0.55f});  // item art is drawn larger than it stands on stage
    m.root->addComponent<CachedGroup>();
    int i = 0;
    for (const Layer& l : kLayers) {
      Node& n = m.root->createChild(l.name);
      n.setLocalPosition({l.x, l.y});
      auto& r = n.addComponent<SpriteRenderer>();
      Color32 c{uint8_t(60 + (i * 37 + seed * 90) % 190), uint8_t(40 + (i * 53) % 200), uint8_t(50 + (i * 71 + seed * 30) % 200), 255};
      r.setSprite(itemPicture(l.w, l.h, c, l.ppu));
      r.setSortingLayer(layer);
      r.setSortingOrder(l.order);
      m.layers.push_back(&r);
      ++i;
    }
    auto mask = [&](const char* mname, Layer shape, int back, int front, SpriteRenderer* target) {
      Node& n = m.root->createChild(mname);
      n.setLocalPosition({shape.x, shape.y});
      auto& sm = n.addComponent<SpriteMask>();
      sm.setSprite(makeMaskSprite(*itemPicture(shape.w, shape.h, {0, 0, 0, 255})));
      sm.setSortingLayer(layer);
      sm.setBackSortingOrder(back);
      sm.setFrontSortingOrder(front);
      target->setMaskInteraction(MaskInteraction::VisibleInsideMask);
      return &sm;
    };
    // The shoe mask brackets the dress and bottom; the hat mask the hair.
    m.shoesMask = mask("ShoesMask", {"", 400, 900, 0, 0, -0.4f}, 0, 3, m.byName("Dress"));
    m.byName("Bottom")->setMaskInteraction(MaskInteraction::VisibleInsideMask);
    m.hatMask = mask("HatMask", {"", 460, 520, 0, 0, 3.9f}, 29, 31, m.byName("Hair"));
    return m;
  }

  void frame() {
    rs.render(canvas.renderer, {&root});
    SDL_RenderFlush(canvas.renderer);
  }
  void warm() {
    for (int i = 0; i < 3; ++i) frame();
  }
};

// The same sprites as the stage, drawn with one SDL_RenderCopy each in draw order, no masks.
struct PlainCopy {
  struct Draw {
    SDL_Texture* tex;
    SDL_Rect dst;
  };
  std::vector<Draw> draws;
  explicit PlainCopy(Stage& s, bool oneToOne) {
    s.frame();  // uploads the textures and fixes the order
    for (Renderable* r : s.rs.lastDrawOrder()) {
      auto* sr = dynamic_cast<SpriteRenderer*>(r);
      if (!sr || !sr->sprite()) continue;
      Bounds b = sr->worldBounds().transformed(s.rs.camera().worldToScreenMatrix());
      SDL_Rect dst{int(b.min.x), int(b.min.y), int(b.size().x), int(b.size().y)};
      if (oneToOne) dst.w = sr->sprite()->rect.w, dst.h = sr->sprite()->rect.h;
      SDL_Texture* t = sr->sprite()->texture->gpuTexture(s.canvas.renderer);
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      SDL_SetTextureColorMod(t, 255, 255, 255);
      SDL_SetTextureAlphaMod(t, 255);
      draws.push_back({t, dst});
    }
  }
  void frame(SDL_Renderer* r) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (auto& d : draws) SDL_RenderCopy(r, d.tex, nullptr, &d.dst);
    SDL_RenderFlush(r);
  }
};

double& plainScaledP99() {
  static double v = 0;
  return v;
}

void runPlain(benchmark::State& st, bool oneToOne) {
  Stage s;
  PlainCopy plain(s, oneToOne);
  Timings t;
  for (auto _ : st) {
    auto a = Clock::now();
    plain.frame(s.canvas.renderer);
    auto b = Clock::now();
    t.add(a, b);
    st.SetIterationTime(std::chrono::duration<double>(b - a).count());
  }
  st.counters["sprites"] = double(plain.draws.size());
  t.report(st);
  if (!oneToOne) plainScaledP99() = t.pct(0.99);
}

double plainP99() {
  if (plainScaledP99() <= 0) {
    Stage s;
    PlainCopy plain(s, false);
    Timings t;
    for (int i = 0; i < 40; ++i) {
      auto a = Clock::now();
      plain.frame(s.canvas.renderer);
      t.add(a, Clock::now());
    }
    plainScaledP99() = t.pct(0.99);
  }
  return plainScaledP99();
}

void BM_PlainCopyScaled(benchmark::State& st) { runPlain(st, false); }
void BM_PlainCopyOneToOne(benchmark::State& st) { runPlain(st, true); }

// Steady frames: nothing changes, the eyes blink now and then (drawn live while they do).
void BM_Frame(benchmark::State& st) {
  double ref = plainP99();
  Stage s;
  s.rs.flatteningEnabled = st.range(0) != 0;
  s.warm();
  auto eyeOpen = s.player.byName("EyeL")->sprite();
  auto eyeShut = itemPicture(50, 8, {40, 20, 20, 255});
  Timings t;
  int n = 0;
  for (auto _ : st) {
    // A blink of 6 frames every 120.
    bool shut = n % 120 < 6;
    for (const char* e : {"EyeL", "EyeR"}) s.player.byName(e)->setSprite(shut ? eyeShut : eyeOpen);
    ++n;
    auto a = Clock::now();
    s.frame();
    auto b = Clock::now();
    t.add(a, b);
    st.SetIterationTime(std::chrono::duration<double>(b - a).count());
  }
  st.counters["renderables"] = double(s.rs.lastDrawOrder().size());
  st.counters["flatten_bakes"] = double(s.rs.stats().flattenBakes);
  t.report(st, ref);
}

// One item change: a new dress picture (masked by the shoe mask). re-bake = the dress's mask
// composite alone; frame = the whole frame that follows the change.
void BM_ItemChange(benchmark::State& st) {
  Stage s;
  s.warm();
  auto dressA = s.player.byName("Dress")->sprite();
  auto dressB = itemPicture(440, 760, {30, 160, 90, 255});
  Timings rebake, frame;
  bool flip = false;
  std::vector<const SpriteMask*> masks{s.player.shoesMask};
  for (auto _ : st) {
    flip = !flip;
    SpriteRenderer* dress = s.player.byName("Dress");
    dress->setSprite(flip ? dressB : dressA);
    auto a = Clock::now();
    dress->prepareMasks(masks, nullptr);
    auto b = Clock::now();
    rebake.add(a, b);
    // The frame after the change: composites already fresh, flattened layers rebuilt.
    auto c = Clock::now();
    s.frame();
    auto d = Clock::now();
    frame.add(c, d);
    st.SetIterationTime(std::chrono::duration<double>(b - a).count());
  }
  st.counters["rebake_p50_ms"] = rebake.pct(0.5);
  st.counters["rebake_p99_ms"] = rebake.pct(0.99);
  st.counters["frame_p50_ms"] = frame.pct(0.5);
  st.counters["frame_p99_ms"] = frame.pct(0.99);
}

// A makeup stroke: the player's lips canvas (a 50 ppu mask) gets a brush stamp and apply() every
// frame; the lips colour shows only inside it.
void BM_MaskRepaintedEveryFrame(benchmark::State& st) {
  double ref = plainP99();
  Stage s;
  Node& face = *s.player.byName("Lips")->node().parent();
  Node& drawObj = face.createChild("DrawObject");
  drawObj.setLocalPosition({0, 3.05f});
  auto& group = drawObj.addComponent<SortingGroup>();
  group.setSortingLayer("DressUp");
  group.setSortingOrder(21);
  auto& pic = drawObj.createChild("Picture").addComponent<SpriteRenderer>();
  pic.setSprite(itemPicture(160, 80, {220, 20, 60, 255}));
  pic.setMaskInteraction(MaskInteraction::VisibleInsideMask);
  auto canvasTex = std::make_shared<Texture>(80, 40, Color32{0, 0, 0, 0});
  auto& mask = drawObj.createChild("Mask").addComponent<SpriteMask>();
  mask.setSprite(Sprite::create(canvasTex, 50.f));
  s.warm();
  Timings t;
  int n = 0;
  for (auto _ : st) {
    int cx = 10 + n % 60, cy = 20;
    ++n;
    for (int y = -5; y < 5; ++y)
      for (int x = -5; x < 5; ++x)
        if (x * x + y * y <= 25) canvasTex->setPixel(cx + x, cy + y, Color::black());
    auto a = Clock::now();
    canvasTex->apply();
    s.frame();
    auto b = Clock::now();
    t.add(a, b);
    st.SetIterationTime(std::chrono::duration<double>(b - a).count());
    if (n % 60 == 0) canvasTex->fill(Color::clear());
  }
  st.counters["mask_bakes"] = double(s.rs.stats().maskBakes);
  t.report(st, ref);
}

// The grading's scan sweep: a highlight slides across the dress inside a mask made from the
// dress's own picture, every frame (the highlight's composite is recomputed each frame).
void BM_ScanSweep(benchmark::State& st) {
  double ref = plainP99();
  Stage s;
  SpriteRenderer* dress = s.player.byName("Dress");
  Node& dn = dress->node();
  auto& itemMask = dn.addComponent<SpriteMask>();
  itemMask.setSprite(dress->sprite());
  itemMask.setSortingLayer("DressUp");
  itemMask.setBackSortingOrder(dress->sortingOrder() + 1);
  itemMask.setFrontSortingOrder(dress->sortingOrder() + 2);
  Node& scanNode = dn.createChild("Scan");
  auto& scan = scanNode.addComponent<SpriteRenderer>();
  scan.setSprite(itemPicture(120, 800, {255, 255, 255, 160}));
  scan.setSortingLayer("DressUp");
  scan.setSortingOrder(dress->sortingOrder() + 2);
  scan.setMaskInteraction(MaskInteraction::VisibleInsideMask);
  s.warm();
  Timings t;
  int n = 0;
  for (auto _ : st) {
    scanNode.setLocalPosition({2.5f - 5.f * float(n % 24) / 23.f, 0});  // 0.4 s at 60 frames a second
    ++n;
    auto a = Clock::now();
    s.frame();
    auto b = Clock::now();
    t.add(a, b);
    st.SetIterationTime(std::chrono::duration<double>(b - a).count());
  }
  st.counters["mask_bakes"] = double(s.rs.stats().maskBakes);
  t.report(st, ref);
}

BENCHMARK(BM_PlainCopyScaled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_PlainCopyOneToOne)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_Frame)->Arg(1)->Arg(0)->ArgName("flatten")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_ItemChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_MaskRepaintedEveryFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_ScanSweep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
}  // namespace eng
