// Painting at frame rate: stamps blend where they land and mark only that area; the GPU copy and
// the mask composites of a painted canvas update by region and end up exactly as if rebuilt whole.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/SpriteMask.h"
#include "tests/render/RenderFixture.h"

namespace eng {
namespace {

using namespace test;

std::vector<Color32> pixels(const Texture& t) { return t.getPixels32(); }

TEST(Stamps, DiscBlendsSourceOverInsideItsRadiusOnly) {
  struct Case {
    const char* name;
    Color32 under;
    Color paint;
    float alpha;
    Color32 centre;  // expected at the disc's centre
  };
  const Case cases[] = {
      {"opaque paint replaces", {10, 20, 30, 255}, {1, 0, 0, 1}, 1.f, {255, 0, 0, 255}},
      {"half alpha over opaque mixes", {0, 0, 255, 255}, {1, 0, 0, 1}, 0.5f, {128, 0, 127, 255}},
      {"colour alpha and stamp alpha multiply", {0, 0, 255, 255}, {1, 0, 0, 0.5f}, 0.5f, {64, 0, 191, 255}},
      {"onto transparent keeps the colour, takes the alpha", {0, 0, 0, 0}, {0, 1, 0, 1}, 0.25f, {0, 255, 0, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Texture t(40, 30, c.under);
    // Centre (20, 10) with y up is image row 30 - 10 = 20.
    SDL_Rect r = t.stampDisc({20.f, 10.f}, 5.f, c.paint, c.alpha);
    auto px = pixels(t);
    auto at = [&](int x, int y) { return px[size_t(y) * 40 + x]; };
    Color32 got = at(19, 9);
    EXPECT_NEAR(got.r, c.centre.r, 1);
    EXPECT_NEAR(got.g, c.centre.g, 1);
    EXPECT_NEAR(got.b, c.centre.b, 1);
    EXPECT_NEAR(got.a, c.centre.a, 1);
    // Outside the radius (and its one-pixel soft edge) nothing changed.
    EXPECT_EQ(at(19, 16), c.under);
    EXPECT_EQ(at(26, 9), c.under);
    EXPECT_EQ(at(0, 0), c.under);
    // The returned rectangle (image order) holds every touched pixel.
    EXPECT_LE(r.x, 14);
    EXPECT_GE(r.x + r.w, 26);
    EXPECT_LE(r.y, 14);
    EXPECT_GE(r.y + r.h, 26);
    EXPECT_LE(r.w, 13);
  }
}

TEST(Stamps, BrushUsesItsAlphaAsCoverageAndIsClippedAtTheEdges) {
  // A 4 x 2 brush: left half opaque, right half transparent; colours of the brush are ignored.
  Texture brush(4, 2, {9, 9, 9, 255});
  for (int y = 0; y < 2; ++y)
    for (int x = 2; x < 4; ++x) brush.setPixel(x, y, {9 / 255.f, 9 / 255.f, 9 / 255.f, 0});
  brush.apply();

  Texture t(10, 10, {0, 0, 0, 0});
  // Scaled 2x: 8 x 4 pixels centred at (5, 5): columns 1..8, image rows 3..6.
  SDL_Rect r = t.stampBrush(brush, {5.f, 5.f}, {1, 1, 1, 1}, 1.f, 2.f);
  EXPECT_EQ(r.x, 1);
  EXPECT_EQ(r.y, 3);
  EXPECT_EQ(r.w, 8);
  EXPECT_EQ(r.h, 4);
  auto px = pixels(t);
  // Back to image order: pixels32 counts rows from the bottom.
  auto img = [&](int x, int row) { return px[size_t(9 - row) * 10 + x]; };
  for (int row = 3; row < 7; ++row) {
    for (int x = 1; x < 5; ++x) EXPECT_EQ(img(x, row), (Color32{255, 255, 255, 255})) << x << "," << row;
    for (int x = 5; x < 9; ++x) EXPECT_EQ(img(x, row).a, 0) << x << "," << row;
  }
  EXPECT_EQ(img(1, 2).a, 0);

  // Half off the texture: only what lands on it is painted and marked.
  Texture edge(10, 10);
  SDL_Rect e = edge.stampBrush(brush, {0.f, 5.f}, {1, 0, 0, 1}, 1.f, 2.f);
  EXPECT_EQ(e.x, 0);
  EXPECT_EQ(e.w, 4);
}

TEST(Stamps, ApplyPublishesOnlyWhatWasPaintedSinceAVersion) {
  Texture t(100, 80);
  t.apply();
  const uint64_t start = t.version();
  EXPECT_EQ(t.changedSince(start).w, 0) << "nothing changed since the current version";

  SDL_Rect a = t.stampDisc({10.f, 70.f}, 3.f, {1, 0, 0, 1});
  t.apply();
  const uint64_t afterA = t.version();
  SDL_Rect b = t.stampDisc({60.f, 20.f}, 4.f, {0, 1, 0, 1});
  t.apply();

  SDL_Rect onlyB = t.changedSince(afterA);
  EXPECT_EQ(onlyB.x, b.x);
  EXPECT_EQ(onlyB.y, b.y);
  EXPECT_EQ(onlyB.w, b.w);
  EXPECT_EQ(onlyB.h, b.h);
  SDL_Rect both = t.changedSince(start);
  SDL_Rect want;
  SDL_UnionRect(&a, &b, &want);
  EXPECT_EQ(both.x, want.x);
  EXPECT_EQ(both.y, want.y);
  EXPECT_EQ(both.w, want.w);
  EXPECT_EQ(both.h, want.h);

  // Writes that mark nothing, a version the history no longer reaches, or a version of another
  // texture: the whole picture.
  t.data()[0] = 1;
  t.apply();
  EXPECT_EQ(t.changedSince(afterA).w, 100);
  for (int i = 0; i < 80; ++i) {
    t.stampDisc({50.f, 40.f}, 1.f, {0, 0, 1, 1});
    t.apply();
  }
  EXPECT_EQ(t.changedSince(start).w, 100);
  Texture other(100, 80);
  other.apply();
  EXPECT_EQ(t.changedSince(other.version()).h, 80);
}

TEST(Stamps, PaintedCanvasOnScreenMatchesAFreshUploadAfterEveryStroke) {
  // The GPU copy is updated by region: after several strokes it must show exactly what a texture
  // uploaded whole from the same pixels shows.
  OffscreenCanvas painted, fresh;  // design-sized: drawn 1:1
  RenderSystem rsA, rsB;
  Node rootA{"a"}, rootB{"b"};
  auto canvasTex = std::make_shared<Texture>(120, 100, Color32{20, 40, 60, 255});
  addSprite(rootA, "Canvas", Sprite::create(canvasTex), "Default", 0);
  auto& freshR = addSprite(rootB, "Canvas", nullptr, "Default", 0);
  rsA.render(painted.renderer, {&rootA});
  const Vec2 strokes[] = {{10, 10}, {30, 15}, {50, 30}, {90, 80}, {118, 98}};
  for (Vec2 p : strokes) {
    canvasTex->stampDisc(p, 6.f, {1, 0.5f, 0, 1}, 0.7f);
    canvasTex->apply();
    rsA.render(painted.renderer, {&rootA});
    auto copy = canvasTex->copy();
    freshR.setSprite(Sprite::create(copy));
    rsB.render(fresh.renderer, {&rootB});
    ASSERT_EQ(painted.snapshot(), fresh.snapshot()) << p.x << "," << p.y;
  }
}

// A face-sized canvas under two masks (the skin and a cut-out), painted stroke by stroke.
struct MaskedCanvas {
  OffscreenCanvas screen;
  RenderSystem rs;
  Node root{"root"};
  std::shared_ptr<Texture> canvas = std::make_shared<Texture>(224, 308);
  SpriteRenderer* painted = nullptr;
  MaskedCanvas() {
    auto& r = addSprite(root, "Blush", Sprite::create(canvas, 200.f), "DressUp", 5);
    r.setMaskInteraction(MaskInteraction::VisibleInsideMask);
    painted = &r;
    auto face = paintedSprite(112, 154, [](int x, int y) {
      float dx = (x - 56) / 56.f, dy = (y - 77) / 77.f;
      return dx * dx + dy * dy <= 1.f ? kBlack : kClear;
    });
    auto band = paintedSprite(112, 40, [](int x, int) { return x % 20 < 12 ? kBlack : kClear; });
    for (auto [name, s] : {std::pair{"Face", face}, std::pair{"Band", band}}) {
      auto& m = root.createChild(name).addComponent<SpriteMask>();
      m.setSprite(s);
    }
  }
  void frame() { rs.render(screen.renderer, {&root}); }
};

TEST(Stamps, MaskCompositeOfAPaintedCanvasUpdatesByRegionAndEqualsAWholeRebuild) {
  MaskedCanvas scene;
  scene.frame();
  const uint64_t fullBakes = scene.rs.stats().maskBakes;
  ASSERT_EQ(fullBakes, 1u);
  const Vec2 strokes[] = {{112, 154}, {60, 200}, {150, 40}, {5, 5}, {220, 300}};
  for (size_t i = 0; i < std::size(strokes); ++i) {
    scene.canvas->stampDisc(strokes[i], 9.f, {0.9f, 0.3f, 0.4f, 1}, 0.8f);
    scene.canvas->apply();
    scene.frame();
    EXPECT_EQ(scene.rs.stats().maskRegionBakes, i + 1) << "a stroke redoes only where it landed";

    // The same pixels composited from scratch by a renderer that never saw the strokes.
    MaskedCanvas whole;
    whole.canvas->setPixels32(scene.canvas->getPixels32());
    whole.canvas->apply();
    whole.frame();
    ASSERT_TRUE(whole.painted->maskedTexture());
    ASSERT_EQ(pixels(*scene.painted->maskedTexture()), pixels(*whole.painted->maskedTexture())) << i;
    ASSERT_EQ(scene.screen.snapshot(), whole.screen.snapshot()) << i;
  }
  // Moving a mask is not a paint stroke: the composite is rebuilt whole.
  scene.root.find("Band")->setLocalPosition({0.05f, 0});
  scene.frame();
  EXPECT_EQ(scene.rs.stats().maskRegionBakes, std::size(strokes));
  EXPECT_EQ(scene.rs.stats().maskBakes, 1 + std::size(strokes) + 1);
}

}  // namespace
}  // namespace eng
