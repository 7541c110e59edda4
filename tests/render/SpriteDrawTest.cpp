// Where a sprite's pixels land: pivot, pixels per unit, flips, rotation, negative scale, tint.
#include <gtest/gtest.h>

#include "tests/render/RenderFixture.h"

namespace eng {
namespace {

using namespace test;

// 40 x 20 picture: left half red, right half blue, with a green top-right quarter.
std::shared_ptr<Sprite> quarters(float ppu = 100.f) {
  return paintedSprite(40, 20, [](int x, int y) {
    if (x >= 20 && y < 10) return kGreen;
    return x < 20 ? kRed : kBlue;
  }, ppu);
}

struct DrawCase {
  const char* what;
  bool flipX, flipY;
  float rotation;
  Vec2 scale;
  // Expected colours at world offsets from the node (in units of the sprite's 100 ppu size).
  Color32 left, right, topRight;
};
// Names the case in test listings instead of a byte dump of the struct.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.what; }

class SpritePlacement : public ::testing::TestWithParam<DrawCase> {};

TEST_P(SpritePlacement, PixelsLandWhereTheTransformPutsThem) {
  const DrawCase& c = GetParam();
  OffscreenCanvas canvas(750, 1334);
  Node root("root");
  auto& r = addSprite(root, "s", quarters(), "Default", 0, {1.f, 2.f});
  r.setFlipX(c.flipX);
  r.setFlipY(c.flipY);
  r.node().setLocalRotation(c.rotation);
  r.node().setLocalScale(c.scale);
  RenderSystem rs;
  rs.render(canvas.renderer, {&root});
  // Probe points in the unrotated picture's frame, mapped by the node's rotation and scale.
  auto probe = [&](Vec2 local) {
    Vec2 w = r.node().worldMatrix().apply(local);
    return canvas.atWorld(rs.camera(), w);
  };
  // Picture-local probes: left half, right-bottom, right-top (pivot at the centre). They follow
  // the node (rotation, scale, mirroring by a negative scale) but not the renderer's flips.
  EXPECT_EQ(probe({-0.1f / std::fabs(c.scale.x), -0.05f / std::fabs(c.scale.y)}), c.left) << c.what;
  EXPECT_EQ(probe({0.1f / std::fabs(c.scale.x), -0.05f / std::fabs(c.scale.y)}), c.right) << c.what;
  EXPECT_EQ(probe({0.1f / std::fabs(c.scale.x), 0.05f / std::fabs(c.scale.y)}), c.topRight) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpritePlacement,
    ::testing::Values(DrawCase{"plain", false, false, 0, {1, 1}, kRed, kBlue, kGreen},
                      DrawCase{"flipX", true, false, 0, {1, 1}, kBlue, kRed, kRed},
                      DrawCase{"flipY", false, true, 0, {1, 1}, kRed, kGreen, kBlue},
                      DrawCase{"both flips", true, true, 0, {1, 1}, kGreen, kRed, kRed},
                      DrawCase{"negative x scale moves pixels with the node", false, false, 0, {-1, 1}, kRed, kBlue, kGreen},
                      DrawCase{"rotated 90", false, false, 90, {1, 1}, kRed, kBlue, kGreen},
                      DrawCase{"rotated -30 and scaled", false, false, -30, {2.5f, 1.5f}, kRed, kBlue, kGreen},
                      DrawCase{"rotated 180 with flipX", true, false, 180, {1, 1}, kBlue, kRed, kRed}),
    [](const auto& info) {
      std::string s = info.param.what;
      for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

TEST(SpriteDrawing, SizeFollowsPixelsPerUnitAndPivotAndTintMultiplies) {
  OffscreenCanvas canvas(750, 1334);
  Node root("root");
  // 100 x 100 at 50 ppu covers 2 x 2 units; pivot at the bottom-left puts it up and right of the node.
  auto sprite = solidSprite(100, 100, kWhite, 50.f);
  sprite->pivot = {0, 0};
  auto& r = addSprite(root, "s", sprite, "Default", 0, {0, 0});
  r.setColor({1, 0.5f, 0, 1});
  RenderSystem rs;
  rs.render(canvas.renderer, {&root});
  const Camera& cam = rs.camera();
  EXPECT_EQ(canvas.atWorld(cam, {1.95f, 1.95f}), (Color32{255, 128, 0, 255}));
  EXPECT_EQ(canvas.atWorld(cam, {0.05f, 0.05f}), (Color32{255, 128, 0, 255}));
  EXPECT_EQ(canvas.atWorld(cam, {2.05f, 1.f}), kBlack);
  EXPECT_EQ(canvas.atWorld(cam, {-0.05f, 1.f}), kBlack);
  Bounds b = r.worldBounds();
  EXPECT_NEAR(b.min.x, 0, 1e-5f);
  EXPECT_NEAR(b.max.y, 2, 1e-5f);
  // Half alpha blends with what is beneath.
  r.setColor({1, 1, 1, 0.5f});
  rs.render(canvas.renderer, {&root});
  Color32 p = canvas.atWorld(cam, {1, 1});
  EXPECT_NEAR(p.r, 128, 2);
  EXPECT_NEAR(p.g, 128, 2);
}

TEST(SpriteDrawing, StretchedPictureFollowsAppliedPixelsAndNewSizes) {
  OffscreenCanvas canvas(750, 1334);
  Node root("root");
  auto sprite = solidSprite(10, 10, kRed);
  auto& r = addSprite(root, "s", sprite, "Default", 0);
  r.node().setLocalScale({3, 2});
  RenderSystem rs;
  rs.render(canvas.renderer, {&root});
  const Camera& cam = rs.camera();
  EXPECT_EQ(canvas.atWorld(cam, {0.1f, 0.05f}), kRed);
  sprite->texture->fill(Color::rgba8(0, 0, 255));
  rs.render(canvas.renderer, {&root});
  EXPECT_EQ(canvas.atWorld(cam, {0.1f, 0.05f}), kRed) << "not applied yet";
  sprite->texture->apply();
  rs.render(canvas.renderer, {&root});
  EXPECT_EQ(canvas.atWorld(cam, {0.1f, 0.05f}), kBlue);
  // A scale tween: every size lands exactly where the transform says.
  for (float sx : {3.f, 3.5f, 4.f, 1.f}) {
    r.node().setLocalScale({sx, 2});
    rs.render(canvas.renderer, {&root});
    EXPECT_EQ(canvas.atWorld(cam, {0.05f * sx - 0.005f, 0}), kBlue) << sx;
    EXPECT_EQ(canvas.atWorld(cam, {0.05f * sx + 0.015f, 0}), kBlack) << sx;
  }
}

}  // namespace
}  // namespace eng
