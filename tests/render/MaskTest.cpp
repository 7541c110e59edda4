// Sprite masks: a masked renderer shows only where a mask covering its layer and order is opaque
// (or only where none is), and its composite is recomputed only when something it depends on moved.
#include <gtest/gtest.h>

#include "engine/render/CachedGroup.h"
#include "engine/render/SortingGroup.h"
#include "engine/render/SpriteMask.h"
#include "tests/render/RenderFixture.h"

namespace eng {
namespace {

using namespace test;

constexpr Color32 kHair{120, 60, 20, 255};

// 200 x 160 hair: an ellipse filling the picture.
std::shared_ptr<Sprite> hairSprite() {
  return paintedSprite(200, 160, [](int x, int y) {
    float dx = (x - 100) / 100.f, dy = (y - 80) / 80.f;
    return dx * dx + dy * dy <= 1.f ? kHair : kClear;
  });
}

// 200 x 160 hat silhouette: a dome over the middle of the top half and a brim across it.
std::shared_ptr<Sprite> hatMaskSprite() {
  auto hat = paintedSprite(200, 160, [](int x, int y) {
    float dx = (x - 100) / 60.f, dy = (y - 80) / 70.f;
    bool dome = y <= 80 && dx * dx + dy * dy <= 1.f;
    bool brim = y > 70 && y <= 85 && x >= 20 && x < 180;
    return dome || brim ? Color32{200, 30, 30, 255} : Color32{200, 30, 30, 0};
  });
  return makeMaskSprite(*hat);
}

struct MaskScene {
  OffscreenCanvas canvas;
  Node root{"root"};
  RenderSystem rs;
  MaskScene() { rs.clearColor = Color::black(); }
  void render() { rs.render(canvas.renderer, {&root}); }
  // Pixel at a sprite-image pixel of a 200 x 160 picture centred at world c (100 ppu).
  Color32 at(Vec2 c, int px, int py) {
    return canvas.atWorld(rs.camera(), {c.x + (px - 100 + 0.5f) / 100.f, c.y + (80 - py - 0.5f) / 100.f});
  }
  SpriteMask& addMask(Node& parent, const std::string& name, std::shared_ptr<Sprite> s, int back, int front,
                      std::string_view layer = "DressUp") {
    auto& m = parent.createChild(name).addComponent<SpriteMask>();
    m.setSprite(std::move(s));
    m.setSortingLayer(layer);
    m.setBackSortingOrder(back);
    m.setFrontSortingOrder(front);
    return m;
  }
};

TEST(SpriteMasks, HatMaskHidesHairOutsideItsSilhouette) {
  MaskScene s;
  auto& hair = addSprite(s.root, "Hair", hairSprite(), "DressUp", 19);
  hair.setMaskInteraction(MaskInteraction::VisibleInsideMask);
  auto& hairBack = addSprite(hair.node(), "HairBack", hairSprite(), "DressUp", -19);
  hairBack.node().setLocalPosition({0, -2.f});
  hairBack.setMaskInteraction(MaskInteraction::VisibleInsideMask);
  // The hat mask brackets the hair's order; its child brackets the back part's negative order.
  auto& hat = s.addMask(s.root, "HatMask", hatMaskSprite(), 18, 20);
  auto& child = s.addMask(hat.node(), "Child", hatMaskSprite(), -20, 1 - 19);
  child.node().setLocalPosition({0, -2.f});
  s.render();

  struct Probe {
    int x, y;
    bool inside;
  };
  const Probe probes[] = {{100, 30, true},  {100, 78, true},  {25, 78, true},   // dome and brim
                          {30, 50, false},  {100, 120, false}, {170, 100, false}};  // hair beside and below the hat
  for (Vec2 c : {Vec2{0, 0}, Vec2{0, -2.f}})
    for (const auto& p : probes)
      EXPECT_EQ(s.at(c, p.x, p.y), p.inside ? kHair : kBlack) << c.y << " @" << p.x << "," << p.y;

  // Taking the hat off: the hair shows whole again.
  hair.setMaskInteraction(MaskInteraction::None);
  hat.node().setActive(false);
  s.render();
  EXPECT_EQ(s.at({0, 0}, 30, 50), kHair);
  EXPECT_EQ(s.at({0, 0}, 100, 120), kHair);
}

TEST(SpriteMasks, RendererOutsideTheRangeOrGroupIsUnaffected) {
  MaskScene s;
  s.addMask(s.root, "HatMask", hatMaskSprite(), 18, 20);
  // Same place, not in (18, 20]: the hat mask must not clip them.
  auto& face = addSprite(s.root, "Face", solidSprite(200, 160, kBlue), "DressUp", 10);
  auto& masked = addSprite(s.root, "Below", solidSprite(200, 160, kGreen), "DressUp", 18, {0, -2});
  masked.setMaskInteraction(MaskInteraction::VisibleOutsideMask);
  auto& otherLayer = addSprite(s.root, "OtherLayer", solidSprite(200, 160, kRed), "Bot Competitor", 19, {0, 2});
  otherLayer.setMaskInteraction(MaskInteraction::VisibleOutsideMask);
  // In range, but inside a sorting group the mask is not part of.
  Node& group = s.root.createChild("Group");
  group.setLocalPosition({-2, 0});
  group.addComponent<SortingGroup>().setSortingLayer("DressUp");
  auto& grouped = addSprite(group, "Grouped", solidSprite(200, 160, kWhite), "DressUp", 19);
  grouped.setMaskInteraction(MaskInteraction::VisibleOutsideMask);
  s.addMask(s.root, "HatMask2", hatMaskSprite(), 18, 20).node().setLocalPosition({-2, 0});
  s.render();
  for (auto [x, y] : {std::pair{100, 30}, std::pair{30, 50}, std::pair{100, 140}}) {
    EXPECT_EQ(s.at({0, 0}, x, y), kBlue);
    EXPECT_EQ(s.at({0, -2}, x, y), kGreen);
    EXPECT_EQ(s.at({0, 2}, x, y), kRed);
    EXPECT_EQ(s.at({-2, 0}, x, y), kWhite);
  }
  (void)face;
}

TEST(SpriteMasks, VisibleOutsideShowsOnlyWhereNoMaskIsAndMasksUnite) {
  MaskScene s;
  auto& skirt = addSprite(s.root, "Skirt", solidSprite(200, 160, kGreen), "DressUp", 5);
  skirt.setMaskInteraction(MaskInteraction::VisibleOutsideMask);
  // Two masks, left and right halves of the picture with a gap in the middle.
  auto half = [](bool left) {
    return paintedSprite(200, 160, [left](int x, int) {
      bool on = left ? x < 80 : x >= 120;
      return on ? kBlack : kClear;
    });
  };
  s.addMask(s.root, "Left", half(true), 4, 5);
  s.addMask(s.root, "Right", half(false), 4, 5);
  s.render();
  EXPECT_EQ(s.at({0, 0}, 40, 80), kBlack);
  EXPECT_EQ(s.at({0, 0}, 160, 80), kBlack);
  EXPECT_EQ(s.at({0, 0}, 100, 80), kGreen);
  skirt.setMaskInteraction(MaskInteraction::VisibleInsideMask);
  s.render();
  EXPECT_EQ(s.at({0, 0}, 40, 80), kGreen);
  EXPECT_EQ(s.at({0, 0}, 160, 80), kGreen);
  EXPECT_EQ(s.at({0, 0}, 100, 80), kBlack);
}

TEST(SpriteMasks, MaskTurnedAndScaledRelativeToTheRenderer) {
  MaskScene s;
  auto& skirt = addSprite(s.root, "Skirt", solidSprite(200, 160, kGreen), "DressUp", 5);
  skirt.setMaskInteraction(MaskInteraction::VisibleInsideMask);
  // 160 x 40 bar, turned a quarter and stretched to 1.5 times its length: a vertical bar 40 wide
  // and 240 tall (clipped by the picture) through the picture's centre.
  auto& bar = s.addMask(s.root, "Bar", solidSprite(160, 40, kBlack), 4, 5);
  bar.node().setLocalRotation(90.f);
  bar.node().setLocalScale({1.5f, 1.f});
  s.render();
  EXPECT_EQ(s.at({0, 0}, 100, 10), kGreen);
  EXPECT_EQ(s.at({0, 0}, 100, 150), kGreen);
  EXPECT_EQ(s.at({0, 0}, 85, 80), kGreen);
  EXPECT_EQ(s.at({0, 0}, 70, 80), kBlack);
  EXPECT_EQ(s.at({0, 0}, 130, 80), kBlack);
  // Turned by 45 degrees: the centre stays covered, a corner on the bar's old line does not.
  bar.node().setLocalRotation(45.f);
  s.render();
  EXPECT_EQ(s.at({0, 0}, 100, 80), kGreen);
  EXPECT_EQ(s.at({0, 0}, 100, 10), kBlack);
  EXPECT_EQ(s.at({0, 0}, 160, 20), kGreen) << "on the diagonal";
}

TEST(SpriteMasks, MaskedRendererWithoutAnyCoveringMask) {
  MaskScene s;
  auto& inside = addSprite(s.root, "Inside", solidSprite(200, 160, kGreen), "DressUp", 5, {0, 2});
  inside.setMaskInteraction(MaskInteraction::VisibleInsideMask);
  auto& outside = addSprite(s.root, "Outside", solidSprite(200, 160, kRed), "DressUp", 5, {0, -2});
  outside.setMaskInteraction(MaskInteraction::VisibleOutsideMask);
  auto& empty = s.addMask(s.root, "NoPicture", nullptr, 0, 10);
  (void)empty;
  s.render();
  EXPECT_EQ(s.at({0, 2}, 100, 80), kBlack);
  EXPECT_EQ(s.at({0, -2}, 100, 80), kRed);
}

// The composite is cached per renderer: it is recomputed after a mask's pixels are applied and
// after the mask moves relative to the renderer, never for a frame where nothing changed or when
// the whole model moves together.
TEST(SpriteMasks, CompositeRecomputedOnlyWhenSomethingItDependsOnChanges) {
  MaskScene s;
  Node& model = s.root.createChild("Model");
  auto& lips = addSprite(model, "Lips", solidSprite(200, 160, kRed), "DressUp", 21);
  lips.setMaskInteraction(MaskInteraction::VisibleInsideMask);
  auto canvasTex = std::make_shared<Texture>(100, 80, kClear);  // a 50 ppu paint canvas
  auto& mask = s.addMask(model, "Canvas", Sprite::create(canvasTex, 50.f), 20, 22);
  auto bakes = [&] { return s.rs.stats().maskBakes; };

  s.render();
  uint64_t b0 = bakes();
  EXPECT_EQ(s.at({0, 0}, 100, 80), kBlack);  // nothing painted yet

  s.render();
  EXPECT_EQ(bakes(), b0) << "unchanged frame";

  model.setLocalPosition({1.5f, -1.f});  // the whole model moves: relative placement is the same
  s.render();
  EXPECT_EQ(bakes(), b0) << "model moved as a whole";
  Vec2 c{1.5f, -1.f};
  EXPECT_EQ(s.at(c, 100, 80), kBlack);

  // A brush stamp in the canvas centre (y up), applied: recomputed and visible at once.
  for (int y = 35; y < 45; ++y)
    for (int x = 45; x < 55; ++x) canvasTex->setPixel(x, y, Color::black());
  s.render();
  EXPECT_EQ(s.at(c, 100, 80), kBlack) << "pixels written but not applied yet";
  EXPECT_EQ(bakes(), b0);
  canvasTex->apply();
  s.render();
  EXPECT_EQ(bakes(), b0 + 1);
  EXPECT_EQ(s.at(c, 100, 80), kRed);
  EXPECT_EQ(s.at(c, 60, 80), kBlack);

  // The mask slides within the model (a scan sweep): recomputed each move.
  mask.node().setLocalPosition({-0.4f, 0});
  s.render();
  EXPECT_EQ(bakes(), b0 + 2);
  EXPECT_EQ(s.at(c, 60, 80), kRed);
  EXPECT_EQ(s.at(c, 100, 80), kBlack);

  // Changing the range so it no longer covers the renderer hides it; nothing else is recomputed.
  mask.setFrontSortingOrder(20);
  s.render();
  EXPECT_EQ(s.at(c, 60, 80), kBlack);
  s.render();
  EXPECT_EQ(bakes(), b0 + 2);
}

}  // namespace
}  // namespace eng
