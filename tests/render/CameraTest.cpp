// World <-> design <-> screen with the canvas letterboxed into windows of any shape.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"

namespace eng {
namespace {

TEST(Camera, DesignPixelsMapToWorldAsItemPositionsSay) {
  Camera cam;
  struct Case {
    Vec2 design, world;
  };
  const Case cases[] = {{{375, 667}, {0, 0}}, {{0, 0}, {-3.75f, 6.67f}}, {{750, 1334}, {3.75f, -6.67f}},
                        {{475, 567}, {1, 1}}};
  for (const auto& c : cases) {
    EXPECT_NEAR(cam.designToWorld(c.design).x, c.world.x, 1e-5f);
    EXPECT_NEAR(cam.designToWorld(c.design).y, c.world.y, 1e-5f);
    EXPECT_NEAR(cam.worldToDesign(c.world).x, c.design.x, 1e-3f);
    EXPECT_NEAR(cam.worldToDesign(c.world).y, c.design.y, 1e-3f);
  }
}

TEST(Camera, LetterboxesAndRoundTripsAtAnyWindowSize) {
  struct Case {
    int w, h;
    SDL_Rect canvas;
  };
  const Case cases[] = {
      {750, 1334, {0, 0, 750, 1334}},  // the canvas itself
      {375, 667, {0, 0, 375, 667}},    // half
      {1920, 1080, {657, 0, 607, 1080}},  // landscape: bars left and right
      {750, 2000, {0, 333, 750, 1334}},   // tall phone: bars above and below
  };
  for (const auto& c : cases) {
    Camera cam;
    cam.setViewport(c.w, c.h);
    SDL_Rect r = cam.canvasRect();
    EXPECT_NEAR(r.x, c.canvas.x, 1) << c.w << "x" << c.h;
    EXPECT_NEAR(r.y, c.canvas.y, 1);
    EXPECT_NEAR(r.w, c.canvas.w, 1);
    EXPECT_NEAR(r.h, c.canvas.h, 1);
    // The canvas corners are the world's corners; the centre is the world origin.
    Vec2 tl = cam.worldToScreen({-3.75f, 6.67f});
    EXPECT_NEAR(tl.x, cam.canvasOrigin().x, 1e-2f);
    EXPECT_NEAR(tl.y, cam.canvasOrigin().y, 1e-2f);
    Vec2 centre = cam.worldToScreen({0, 0});
    EXPECT_NEAR(centre.x, c.w / 2.f, 1e-2f);
    EXPECT_NEAR(centre.y, c.h / 2.f, 1e-2f);
    for (Vec2 w : {Vec2{1.25f, -2.5f}, Vec2{-3.7f, 6.6f}, Vec2{0.01f, 0.02f}}) {
      Vec2 back = cam.screenToWorld(cam.worldToScreen(w));
      EXPECT_NEAR(back.x, w.x, 1e-4f);
      EXPECT_NEAR(back.y, w.y, 1e-4f);
      Affine2 m = cam.worldToScreenMatrix();
      EXPECT_NEAR(m.apply(w).x, cam.worldToScreen(w).x, 1e-3f);
      EXPECT_NEAR(m.apply(w).y, cam.worldToScreen(w).y, 1e-3f);
    }
    // A tap on a letterbox bar is outside the canvas.
    if (r.x > 1) EXPECT_FALSE(cam.insideCanvas({float(r.x) - 1.f, c.h / 2.f}));
    if (r.y > 1) EXPECT_FALSE(cam.insideCanvas({c.w / 2.f, float(r.y) - 1.f}));
    EXPECT_TRUE(cam.insideCanvas({c.w / 2.f, c.h / 2.f}));
  }
}

TEST(Camera, PositionShiftsTheView) {
  Camera cam;
  cam.setPosition({1, -2});
  Vec2 s = cam.worldToScreen({1, -2});
  EXPECT_NEAR(s.x, 375, 1e-3f);
  EXPECT_NEAR(s.y, 667, 1e-3f);
  Vec2 w = cam.screenToWorld({475, 667});
  EXPECT_NEAR(w.x, 2, 1e-4f);
  EXPECT_NEAR(w.y, -2, 1e-4f);
}

}  // namespace
}  // namespace eng
