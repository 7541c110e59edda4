// Flattened model layers (CachedGroup) must draw exactly what drawing every layer in turn draws,
// keep other renderers interleaved where the order puts them, and rebuild only on change.
#include <gtest/gtest.h>

#include "engine/render/CachedGroup.h"
#include "engine/render/SpriteMask.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/WidgetBuild.h"
#include "engine/ui/Widgets.h"
#include "tests/render/RenderFixture.h"

namespace eng {
namespace {

using namespace test;

// A small layered model: body, a dress with a back part, a half-transparent veil with soft edges,
// a shoe-masked skirt, hair; and a competitor sprite that sorts between the model's layers.
struct Stage {
  OffscreenCanvas canvas;
  Node root{"root"};
  Node* model = nullptr;
  SpriteRenderer* dress = nullptr;
  SpriteRenderer* veil = nullptr;
  SpriteRenderer* intruder = nullptr;
  RenderSystem rs;

  explicit Stage(bool softEdges) {
    Node& bg = root.createChild("Background");
    bg.addComponent<SpriteRenderer>().setSprite(paintedSprite(750, 1334, [](int x, int y) {
      return Color32{uint8_t(x / 3), uint8_t(y / 6), 90, 255};
    }));
    bg.getComponent<SpriteRenderer>()->setSortingLayer("Background");
    model = &root.createChild("Model");
    model->setLocalPosition({0.37f, -0.21f});
    model->setLocalScale({0.83f, 0.83f});
    model->addComponent<CachedGroup>();
    auto shape = [softEdges](Color32 c, float rx, float ry) {
      return [=](int x, int y) {
        float dx = (x - 100) / rx, dy = (y - 150) / ry, d = dx * dx + dy * dy;
        if (d > 1.f) return kClear;
        uint8_t a = c.a;
        if (softEdges && d > 0.7f) a = uint8_t(a * (1.f - d) / 0.3f);
        return Color32{c.r, c.g, c.b, a};
      };
    };
    addSprite(*model, "Body", paintedSprite(200, 300, shape({230, 190, 160, 255}, 60, 150)), "DressUp", 0);
    dress = &addSprite(*model, "Dress", paintedSprite(200, 300, shape({200, 20, 90, 255}, 100, 90)), "DressUp", 10,
                       {0, -0.3f});
    addSprite(dress->node(), "DressBack", paintedSprite(200, 300, shape({120, 10, 60, 255}, 100, 110)), "DressUp", -10);
    veil = &addSprite(*model, "Veil", paintedSprite(200, 300, shape({255, 255, 255, 128}, 90, 140)), "DressUp", 30,
                      {0.2f, 0.4f});
    auto& skirt = addSprite(*model, "Skirt", paintedSprite(200, 300, shape({20, 120, 200, 255}, 90, 60)), "DressUp", 12,
                            {0, -0.9f});
    skirt.setMaskInteraction(MaskInteraction::VisibleInsideMask);
    auto& mask = model->createChild("ShoesMask").addComponent<SpriteMask>();
    mask.setSprite(makeMaskSprite(*paintedSprite(200, 300, shape({0, 0, 0, 255}, 70, 120))));
    mask.node().setLocalPosition({0.3f, -1.2f});
    mask.setSortingLayer("DressUp");
    mask.setBackSortingOrder(11);
    mask.setFrontSortingOrder(12);
    auto& hair = addSprite(*model, "Hair", paintedSprite(200, 300, shape({60, 30, 10, 255}, 80, 70)), "DressUp", 40,
                           {0, 1.1f});
    hair.node().setLocalRotation(7.f);
    // Not part of the model, yet drawn between its dress (10) and veil (30).
    intruder = &addSprite(root, "Spark", solidSprite(120, 120, {250, 250, 0, 255}), "DressUp", 20, {0.5f, 0});
  }
  std::vector<uint32_t> draw(bool flatten, int frames = 1) {
    rs.flatteningEnabled = flatten;
    for (int i = 0; i < frames; ++i) rs.render(canvas.renderer, {&root});
    return canvas.snapshot();
  }
};

int maxChannelDiff(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(int((a[i] >> s) & 255) - int((b[i] >> s) & 255)));
  return worst;
}

TEST(FlattenedLayers, SamePictureAsDrawingEveryLayer) {
  for (bool soft : {false, true}) {
    Stage live(soft), cached(soft);
    auto expected = live.draw(false);
    auto got = cached.draw(true, 3);
    EXPECT_GT(cached.rs.stats().cachedDraws, 0);
    if (!soft) {
      EXPECT_EQ(maxChannelDiff(expected, got), 0) << "hard-edged art must match exactly";
    } else {
      // Partly transparent pixels go through one more 8-bit rounding when flattened.
      EXPECT_LE(maxChannelDiff(expected, got), 2);
    }
  }
}

TEST(FlattenedLayers, InterleavedRendererSplitsTheCacheAndChangesRebuildOnlyWhenNeeded) {
  Stage s(false);
  s.draw(true, 2);
  // Body..Dress cached, the spark live, Veil..Hair cached.
  EXPECT_EQ(s.rs.stats().cachedDraws, 2);
  EXPECT_EQ(s.rs.stats().renderablesDrawn, 2);  // background and spark
  uint64_t bakes = s.rs.stats().flattenBakes;
  s.draw(true, 5);
  EXPECT_EQ(s.rs.stats().flattenBakes, bakes) << "nothing changed";

  // One item change: the stretch holding it is rebuilt once, and so is the stretch over it (it
  // keeps the finished pixels, the dress included); the picture follows.
  s.dress->setColor({0.5f, 1.f, 1.f, 1.f});
  auto after = s.draw(true);
  EXPECT_EQ(s.rs.stats().flattenBakes, bakes + 2);
  Stage ref(false);
  ref.dress->setColor({0.5f, 1.f, 1.f, 1.f});
  EXPECT_EQ(maxChannelDiff(ref.draw(false), after), 0);
  s.draw(true, 3);
  EXPECT_EQ(s.rs.stats().flattenBakes, bakes + 2);

  // Moving the spark out of the model's orders lets the model draw as one stretch.
  s.intruder->setSortingOrder(100);
  s.draw(true, 2);
  EXPECT_EQ(s.rs.stats().cachedDraws, 1);
}

TEST(FlattenedLayers, EmptySlotsNeitherSplitTheModelNorAreDrawn) {
  // A model's slots with nothing to show, between its layers: no picture, fully clear, hidden
  // inside a mask that does not reach its order; and an empty slot beneath the whole model.
  auto emptySlots = [](Stage& s) {
    s.intruder->setSortingOrder(100);
    addSprite(*s.model, "Jacket", nullptr, "DressUp", 15);
    addSprite(*s.model, "Blush", solidSprite(40, 40, {255, 0, 0, 255}), "DressUp", 25).setColor({1, 1, 1, 0});
    addSprite(*s.model, "Flowers", solidSprite(40, 40, {0, 255, 0, 255}), "DressUp", 35)
        .setMaskInteraction(MaskInteraction::VisibleInsideMask);
    addSprite(s.root, "Tattoo", nullptr, "Background", 5);
  };
  Stage s(false), ref(false);
  emptySlots(s);
  emptySlots(ref);
  auto got = s.draw(true, 3);
  EXPECT_EQ(s.rs.stats().cachedDraws, 1) << "one stretch for the whole model";
  EXPECT_EQ(s.rs.stats().renderablesDrawn, 2);  // background and spark
  EXPECT_EQ(maxChannelDiff(ref.draw(false), got), 0);
}

TEST(FlattenedLayers, OverACanvasTheModelIsTheSamePictureWhetherTheCanvasHoldsStillOrChanges) {
  // A backdrop canvas under the model (the match's background): while it holds still the model's
  // stretch keeps finished pixels over it; when it changes they are made again.
  auto backdrop = [](Stage& s) -> UiImage& {
    s.intruder->setSortingOrder(100);
    Node& c = s.root.createChild("Backdrop");
    auto& canvas = c.addComponent<Canvas>();
    canvas.setSortingLayer("Background");
    canvas.setSortingOrder(1);
    canvas.place();
    auto& tint = addWidget(c, "Tint", {750, 1334}).addComponent<UiImage>();
    tint.setColor({0.2f, 0.6f, 0.4f, 0.5f});
    return tint;
  };
  // Soft edges: a stretch blended over the canvas would round them once more.
  Stage s(true), ref(true);
  UiImage& tint = backdrop(s);
  UiImage& refTint = backdrop(ref);
  EXPECT_EQ(maxChannelDiff(ref.draw(false), s.draw(true, 3)), 0);
  EXPECT_EQ(s.rs.stats().cachedDraws, 1);
  const uint64_t bakes = s.rs.stats().flattenBakes;
  EXPECT_EQ(maxChannelDiff(ref.draw(false), s.draw(true, 3)), 0);
  EXPECT_EQ(s.rs.stats().flattenBakes, bakes) << "nothing changed";
  for (Color c : {Color{0.8f, 0.1f, 0.1f, 0.5f}, Color{0.1f, 0.1f, 0.9f, 0.7f}}) {
    tint.setColor(c);
    refTint.setColor(c);
    EXPECT_EQ(maxChannelDiff(ref.draw(false), s.draw(true)), 0) << "the frame the canvas changed";
    EXPECT_EQ(maxChannelDiff(ref.draw(false), s.draw(true, 2)), 0);
  }
  // A canvas changing frame after frame: drawn under the stretch as it comes.
  for (int i = 0; i < 6; ++i) {
    Color c{0.1f * i, 0.5f, 0.3f, 0.6f};
    tint.setColor(c);
    refTint.setColor(c);
    EXPECT_LE(maxChannelDiff(ref.draw(false), s.draw(true)), 3) << "frame " << i;  // blended: rounded once more
  }
}

TEST(FlattenedLayers, SmallChangeRedrawsOnlyItsAreaAndStaysExact) {
  Stage s(true);
  // Settle with the spark away, so the whole model is one exact stretch over the backdrop.
  s.intruder->setSortingOrder(100);
  s.draw(true, 3);
  ASSERT_EQ(s.rs.stats().cachedDraws, 1);
  Node& model = *s.model;
  auto earringPicture = [] {
    return paintedSprite(30, 40, [](int x, int y) {
      return Color32{250, 200, 40, uint8_t((x + y) % 7 == 0 ? 120 : 255)};
    });
  };
  auto& earring = addSprite(model, "Earring", earringPicture(), "DressUp", 35, {0.6f, 1.3f});
  earring.node().setLocalRotation(-20.f);
  earring.node().setLocalScale({1.3f, 0.9f});
  s.draw(true);
  uint64_t partial = s.rs.stats().partialBakes;
  EXPECT_GE(partial, 1u) << "a new small layer redraws only its own area";
  s.draw(true);
  // Moving and recolouring it, hiding a big layer (taps a few frames apart): each time a partial
  // or full rebuild, and always the same picture as drawing every layer.
  earring.node().setLocalPosition({0.1f, 0.2f});
  s.draw(true, 2);
  earring.setColor({0.3f, 1, 1, 0.7f});
  s.draw(true, 2);
  s.veil->node().setActive(false);
  s.draw(true, 2);
  EXPECT_EQ(s.rs.stats().cachedDraws, 1);
  EXPECT_GT(s.rs.stats().partialBakes, partial);

  Stage ref(true);
  ref.intruder->setSortingOrder(100);
  auto& e2 = addSprite(*ref.model, "Earring", earringPicture(), "DressUp", 35, {0.1f, 0.2f});
  e2.node().setLocalRotation(-20.f);
  e2.node().setLocalScale({1.3f, 0.9f});
  e2.setColor({0.3f, 1, 1, 0.7f});
  ref.veil->node().setActive(false);
  EXPECT_EQ(maxChannelDiff(ref.draw(false), s.canvas.snapshot()), 0);
}

TEST(FlattenedLayers, ReorderingWithoutOtherChangesIsRedrawn) {
  Stage s(false);
  s.intruder->setSortingOrder(100);
  Node& swap = s.model->createChild("Swap");
  swap.setLocalPosition({0, 3.f});
  auto& a = addSprite(swap, "A", solidSprite(80, 80, kRed), "DressUp", 50);
  auto& b = addSprite(swap, "B", solidSprite(80, 80, kBlue), "DressUp", 50);
  s.draw(true, 3);
  Vec2 at{0.37f, -0.21f + 3.f * 0.83f};
  EXPECT_EQ(s.canvas.atWorld(s.rs.camera(), at), kBlue) << "equal orders: tree order, B last";
  // Only the tree order changes: no picture, colour, order or position does.
  b.node().setSiblingIndex(0);
  s.draw(true, 2);
  EXPECT_EQ(s.canvas.atWorld(s.rs.camera(), at), kRed);
  (void)a;
}

TEST(FlattenedLayers, SomethingChangingEveryFrameIsDrawnLive) {
  Stage s(true);
  s.draw(true, 2);
  uint64_t before = s.rs.stats().flattenBakes;
  // A fade: the veil's alpha moves every frame.
  for (int i = 0; i < 20; ++i) {
    s.veil->setColor({1, 1, 1, 0.2f + i * 0.03f});
    s.draw(true);
  }
  // A couple of rebuilds while the fade is recognised, then none.
  EXPECT_LE(s.rs.stats().flattenBakes - before, 4u);
  uint64_t settled = s.rs.stats().flattenBakes;
  for (int i = 0; i < 10; ++i) {
    s.veil->setColor({1, 1, 1, 0.9f - i * 0.05f});
    s.draw(true);
  }
  EXPECT_EQ(s.rs.stats().flattenBakes, settled);
  Stage ref(true);
  ref.veil->setColor(s.veil->color());
  EXPECT_LE(maxChannelDiff(ref.draw(false), s.canvas.snapshot()), 2);

  // The whole model sliding on stage draws live too, and is cached again once it stops.
  for (int i = 0; i < 10; ++i) {
    s.model->setLocalPosition({0.37f + i * 0.05f, -0.21f});
    s.draw(true);
  }
  EXPECT_EQ(s.rs.stats().cachedDraws, 0);
  s.draw(true, int(RenderSystem::kLiveHoldFrames) + 2);
  EXPECT_GT(s.rs.stats().cachedDraws, 0);
}

}  // namespace
}  // namespace eng
