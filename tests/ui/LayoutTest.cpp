/*
 * Compares rect placement and layout components with positions worked out by hand. The tests build
 * nodes under the fixture's root, change an anchor, offset, parent size or layout setting, then
 * read sizes and local positions back. Layout groups and the safe area fitter are run by direct
 * calls, so their results can be read on the next line without a frame loop. In node space y grows
 * upwards from the parent's centre, while design pixels, as returned by centre(), count downwards
 * from the top left.
 */
#include "UiFixture.h"

#include "engine/device/Device.h"
#include "engine/ui/Layout.h"

using namespace eng;
using eng::testui::UiTest;

namespace {
// The x and y checks are separate and non-fatal, so one failing case reports both components and
// the cases after it still run. The text in what is the sole clue to which case failed.
void expectNear(Vec2 a, Vec2 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 0.01f) << what;
  EXPECT_NEAR(a.y, b.y, 0.01f) << what;
}
}  // namespace

// One parent of 400 x 200 centred on the canvas; each case places a child by anchors, pivot,
// sizeDelta and anchored position and checks where its rect lands in the parent's space.
TEST_F(UiTest, AnchorsPivotAndOffsetsPlaceTheRect) {
  // The size is the anchor span times the parent's size plus sizeDelta: with insets, 400 - 20 =
  // 380 by 200 - 40 = 160. The position is the pivot's offset from the anchor. For the top-left
  // case the anchor is (-200, 100), adding (10, -10) puts the pivot at (-190, 90), and with the
  // pivot on the top edge the min corner is 90 - 40 = 50 in y.
  struct Case {
    const char* name;
    Vec2 amin, amax, pivot, sizeDelta, pos;
    Vec2 wantSize, wantMin;  // rect size and min corner in the parent's space (parent centre = 0, 0)
  } cases[] = {
      {"centred point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {100, 50}, {-50, -25}},
      {"offset from centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {30, -20}, {100, 50}, {-20, -45}},
      {"top-left corner, top-left pivot", {0, 1}, {0, 1}, {0, 1}, {80, 40}, {10, -10}, {80, 40}, {-190, 50}},
      {"bottom-right, pivot at bottom-right", {1, 0}, {1, 0}, {1, 0}, {80, 40}, {0, 0}, {80, 40}, {120, -100}},
      {"full stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {400, 200}, {-200, -100}},
      {"stretch with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {380, 160}, {-190, -80}},
      {"top strip, 100 high", {0, 1}, {1, 1}, {0.5f, 1}, {0, 100}, {0, 0}, {400, 100}, {-200, 0}},
      {"bottom strip raised", {0, 0}, {1, 0}, {0.5f, 0}, {0, 60}, {0, 85}, {400, 60}, {-200, -15}},
      {"vertical stretch on the left", {0, 0}, {0, 1}, {0, 0.5f}, {50, 0}, {5, 0}, {50, 200}, {-195, -100}},
  };
  Node& parent = widget(*root, "Parent", {400, 200});
  for (auto& c : cases) {
    Node& n = parent.createChild(c.name);
    auto& rt = rectOf(n);
    rt.setAnchors(c.amin, c.amax);
    rt.setPivot(c.pivot);
    rt.setSizeDelta(c.sizeDelta);
    rt.setAnchoredPosition(c.pos);
    expectNear(rt.size(), c.wantSize, std::string(c.name) + " size");
    // rect() is measured from the node's own position, so the two are added to get a corner in the
    // parent's space.
    expectNear(n.localPosition() + rt.rect().min(), c.wantMin, std::string(c.name) + " min");
    expectNear(rt.anchoredPosition(), c.pos, std::string(c.name) + " anchored position read back");
  }
}

// The bar is stretched along the parent's top edge with its pivot on that edge, so its height of
// 100 comes from sizeDelta alone and its lower edge starts at -100. Setting offsetMin.y to -60
// raises that edge by 40 and must leave offsetMax at zero.
TEST_F(UiTest, OffsetsMoveOneEdgeAndParentResizeKeepsAnchoredPositions) {
  Node& parent = widget(*root, "Parent", {400, 200});
  Node& bar = parent.createChild("Bar");
  auto& rt = rectOf(bar);
  rt.setAnchors({0, 1}, {1, 1});
  rt.setPivot({0.5f, 1});
  rt.setSizeDelta({0, 100});
  rt.setAnchoredPosition({0, 0});
  // The top bar's lower edge moves; its top stays put.
  rt.setOffsetMin({0, -60});
  expectNear(rt.size(), {400, 60}, "after offsetMin");
  expectNear(rt.offsetMax(), {0, 0}, "top edge kept");
  expectNear(rt.offsetMin(), {0, -60}, "offsetMin read back");
  // The parent grows: the stretched child follows, a corner-anchored one keeps its anchored position.
  Node& corner = widget(parent, "Corner", {20, 20}, {15, -15}, {0, 1});
  // The bar's width is now 600 * 1 + 0, while its height stays 60 because both y anchors coincide.
  // The corner's anchor moves from (-200, 100) to (-300, 150), so its local position changes
  // although its anchored position does not.
  rectOf(parent).setSizeDelta({600, 300});
  expectNear(rt.size(), {600, 60}, "stretched width follows the parent");
  expectNear(rectOf(corner).anchoredPosition(), {15, -15}, "corner anchored position");
  expectNear(corner.localPosition(), {-300 + 15, 150 - 15}, "corner sits at the new corner");
}

TEST_F(UiTest, WorldPositionAndAnchoredPositionAgree) {
  Node& panel = widget(*root, "Panel", {200, 100}, {100, 200});
  // The canvas is 1/100 world units per pixel, centred on the camera.
  expectNear(panel.position(), {1.0f, 2.0f}, "world from anchored");
  // At 100 pixels per world unit, (-1.5, 0.5) reads back as (-150, 50). As design pixels count
  // down from the top, the centre is then (225, 617).
  panel.setPosition({-1.5f, 0.5f});  // a world-position tween moves the node
  expectNear(rectOf(panel).anchoredPosition(), {-150, 50}, "anchored from world");
  expectNear(UiTest::centre(panel), {375 - 150, 667 - 50}, "design pixel of the centre");
}

TEST_F(UiTest, LayoutGroupsStackAndWrap) {
  Node& col = widget(*root, "Column", {300, 600});
  auto& v = col.addComponent<LayoutGroup>();
  v.kind = LayoutGroup::Kind::Vertical;
  // Ten at the sides, twenty at the top and at the bottom.
  v.padding = {10, 10, 20, 20};
  v.spacing = {0, 5};
  v.fitContent = true;
  for (int i = 0; i < 3; ++i) widget(col, "Row", {100, 50});
  v.layout();
  // Read after layout(), because fitContent changes the column's height from 600 to 200 and the
  // rows are measured from the resized edges.
  UiRect cr = rectOf(col).rect();
  for (int i = 0; i < 3; ++i) {
    Node& row = *col.child(i);
    float top = row.localPosition().y + rectOf(row).rect().max().y;
    // A row takes 50 plus 5 of spacing, so the tops lie 20, 75 and 130 below the column's top.
    EXPECT_NEAR(top, cr.max().y - 20 - i * 55, 0.01f) << "row " << i;
    EXPECT_NEAR(row.localPosition().x + rectOf(row).rect().x, cr.x + 10, 0.01f);
  }
  EXPECT_NEAR(rectOf(col).size().y, 20 + 3 * 50 + 2 * 5 + 20, 0.01f) << "fit to content";

  Node& grid = widget(*root, "Grid", {330, 400});
  auto& g = grid.addComponent<LayoutGroup>();
  g.kind = LayoutGroup::Kind::Grid;
  g.cellSize = {100, 80};
  g.spacing = {10, 10};
  // The cells start at 1 x 1, so the steps checked below can come only from cellSize and spacing.
  for (int i = 0; i < 7; ++i) widget(grid, "Cell", {1, 1});
  g.layout();
  // Three columns fit in 330 pixels: cell 3 starts the second row, cell 6 the third.
  EXPECT_NEAR(grid.child(3)->localPosition().x, grid.child(0)->localPosition().x, 0.01f);
  EXPECT_NEAR(grid.child(0)->localPosition().y - grid.child(3)->localPosition().y, 90, 0.01f);
  EXPECT_NEAR(grid.child(6)->localPosition().y - grid.child(3)->localPosition().y, -90, 0.01f);
  // Two columns of 100 + 10. Three cells need 3 * 100 + 2 * 10 = 320 of the 330 pixels, and a
  // fourth would need 430.
  EXPECT_NEAR(grid.child(2)->localPosition().x - grid.child(0)->localPosition().x, 220, 0.01f);
}

TEST_F(UiTest, SafeAreaFitterInsetsFromTheNotch) {
  auto* desk = dynamic_cast<DesktopDevice*>(&device());
  ASSERT_NE(desk, nullptr);
  desk->setSafeArea({88, 68, 0, 0});
  Node& safe = root->createChild("Safe");
  auto& fit = safe.addComponent<SafeAreaFitter>();
  fit.apply();
  auto& rt = rectOf(safe);
  EXPECT_NEAR(rt.size().y, 1334 - 88 - 68, 0.01f);
  // The height alone would also be right with the top and bottom insets swapped; the top edge at
  // 667 - 88 = 579 tells them apart.
  EXPECT_NEAR(safe.localPosition().y + rt.rect().max().y, 667 - 88, 0.01f);
  desk->setSafeArea({});
  // Goes through onUpdate() instead of apply(), so the fitter has to pick up the new insets by
  // itself.
  fit.onUpdate(0.f);
  EXPECT_NEAR(rt.size().y, 1334, 0.01f) << "follows a change of the insets";
}
