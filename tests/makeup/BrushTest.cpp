// The brush on one canvas: which pixels a stamp writes (worked out by hand, at the canvas edges
// and with the tool offset), the line of stamps between two finger positions, and a stroke that
// runs over frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/SpriteMask.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"
#include "game/match/makeup/Drawable.h"

namespace {

using stylora::Drawable;

// A canvas of w x h pixels on its own node, with a fixed tool offset.
struct Canvas {
  eng::Node node{"Mask"};
  Drawable* d = nullptr;
  int w, h;
  Canvas(int width, int height, eng::Vec2 toolOffset = {}, float ppu = 50.f) : w(width), h(height) {
    auto& mask = node.addComponent<eng::SpriteMask>();
    mask.setSprite(eng::Sprite::create(std::make_shared<eng::Texture>(w, h), ppu));
    d = &node.addComponent<Drawable>();
    d->toolOffset = [toolOffset] { return toolOffset; };
    d->Init();
  }
  // Top row first, as the canvas looks: '#' painted, '.' clear.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (int y = h - 1; y >= 0; --y) {
      std::string r;
      for (int x = 0; x < w; ++x) r += d->drawable_texture->getPixel(x, y).a > 0.5f ? '#' : '.';
      out.push_back(r);
    }
    return out;
  }
};

const eng::Color32 kPaint{0, 0, 0, 255};

TEST(BrushTest, AStampIsTheDiscOfTheRuleAndLosesWhatFallsOffTheCanvas) {
  struct Case {
    const char* what;
    eng::Vec2 c;
    int r;
    eng::Vec2 offset;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"inside", {2, 2}, 2, {}, {"......", "..#...", ".###..", ".###..", "..#..."}},
      {"bottom-left corner", {0, 0}, 2, {}, {"......", "......", "......", "#.....", "##...."}},
      {"top-right corner", {5, 4}, 2, {}, {"....##", "....##", ".....#", "......", "......"}},
      // Half the tool offset, each whole part halved toward zero: x - 5/2 = x - 2, y + (-7)/2 = y - 3.
      {"tool offset", {4, 5}, 2, {5, -7}, {"......", "..#...", ".###..", ".###..", "..#..."}},
      // Whole parts toward zero: -0.6 -> 0, 2.7 -> 2.
      {"fractional, off the left edge", {-0.6f, 2.7f}, 2, {}, {"......", "#.....", "##....", "##....", "#....."}},
      {"radius one", {3, 3}, 1, {}, {"......", "...#..", "...#..", "......", "......"}},
      {"wholly outside", {-5, 2}, 2, {}, {"......", "......", "......", "......", "......"}},
  };
  for (const Case& k : cases) {
    Canvas cv(6, 5, k.offset);
    int landed = 0;
    Drawable::paintLanded() = [&] { ++landed; };
    cv.d->MarkPixelsToColour(k.c, k.r, kPaint);
    EXPECT_EQ(cv.rows(), k.expected) << k.what;
    EXPECT_EQ(landed > 0, k.expected != cases.back().expected) << k.what << ": paint that lands is reported";
  }
  Drawable::paintLanded() = nullptr;
}

TEST(BrushTest, FingerPositionsRoundHalvesToTheEvenPixel) {
  // 2 pixels per unit: a quarter unit is half a pixel.
  Canvas cv(10, 6, {}, 2.f);
  struct Case {
    float worldX;
    float pixelX;
  } cases[] = {{0.f, 5}, {0.25f, 6}, {0.75f, 6}, {1.25f, 8}, {-0.25f, 4}};
  for (auto k : cases) EXPECT_EQ(cv.d->WorldToPixelCoordinates({k.worldX, 0.25f}), (eng::Vec2{k.pixelX, 4})) << k.worldX;
}

TEST(BrushTest, ALineOfStampsReachesBothEnds) {
  Canvas straight(16, 3);
  straight.d->ColourBetween({2, 1}, {12, 1}, 1, kPaint);
  EXPECT_EQ(straight.rows(), (std::vector<std::string>{"................", "..###########...", "..###########..."}));

  // Five steps from (0, 1) to (3, 5): (0, 1) (0.6, 1.8) (1.2, 2.6) (1.8, 3.4) (2.4, 4.2) (3, 5).
  Canvas diagonal(4, 6);
  diagonal.d->ColourBetween({0, 1}, {3, 5}, 1, kPaint);
  EXPECT_EQ(diagonal.rows(), (std::vector<std::string>{"...#", "..##", ".##.", ".#..", "##..", "#..."}));

  Canvas still(4, 3);
  still.d->ColourBetween({1, 1}, {1, 1}, 1, kPaint);
  EXPECT_EQ(still.rows(), (std::vector<std::string>{"....", ".#..", ".#.."}));
}

TEST(BrushTest, AStrokeJoinsItsFramesAndPublishesOnlyWhatChanged) {
  Canvas cv(12, 3, {}, 1.f);  // one pixel per unit: world x = pixel x - 6
  cv.d->Pen_Width = 1;
  cv.d->Pen_Colour = kPaint;
  const uint64_t v0 = cv.d->drawable_texture->version();
  cv.d->PenBrush({-4, -0.5f});  // pixel (2, 1): the first frame stamps once
  EXPECT_EQ(cv.rows(), (std::vector<std::string>{"............", "..#.........", "..#........."}));
  cv.d->PenBrush({1, -0.5f});   // pixel (7, 1): joined to the last stamp
  EXPECT_EQ(cv.rows(), (std::vector<std::string>{"............", "..######....", "..######...."}));
  const uint64_t v1 = cv.d->drawable_texture->version();
  EXPECT_GT(v1, v0);
  SDL_Rect changed = cv.d->drawable_texture->changedSince(v0);
  EXPECT_EQ(changed.w, 6);  // columns 2..7, not the whole canvas

  // Erasing where nothing is painted changes nothing and publishes nothing.
  cv.d->previous_drag_position = {};
  cv.d->Pen_Colour = cv.d->eraseColor;
  cv.d->PenBrush({4, -0.5f});
  EXPECT_EQ(cv.d->drawable_texture->version(), v1);
  cv.d->PenBrush({-5, -0.5f});  // back over the paint: erased from pixel 10 down to 1
  EXPECT_EQ(cv.rows(), (std::vector<std::string>{"............", "............", "............"}));
}

TEST(BrushTest, ASharedPictureIsNeverACanvas) {
  eng::Node node{"Mask"};
  auto& mask = node.addComponent<eng::SpriteMask>();
  auto tex = std::make_shared<eng::Texture>(4, 4);
  tex->markShared();
  mask.setSprite(eng::Sprite::create(tex, 50.f));
  auto& d = node.addComponent<Drawable>();
  d.Init();
  EXPECT_FALSE(d.isInit);
  d.MarkPixelsToColour({2, 2}, 2, kPaint);  // ignored, no crash
  EXPECT_EQ(tex->getPixel(2, 2).a, 0.f);
}

}  // namespace
