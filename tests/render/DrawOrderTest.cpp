// The one draw order: layer, then order, then tree order, with sorting groups sorted as units.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/SortingGroup.h"
#include "game/boot/SortingLayers.h"
#include "tests/render/RenderFixture.h"

namespace eng {
namespace {

using test::OffscreenCanvas;

// Reads the order recorded by the most recent render, so it has to be called after render().
std::vector<std::string> drawnNames(RenderSystem& rs) {
  std::vector<std::string> out;
  for (auto* r : rs.lastDrawOrder()) out.push_back(r->node().name());
  return out;
}

// One node of a test tree. A parent must be listed before its children, because it is looked up
// among the nodes created so far.
struct NodeDef {
  std::string name;
  std::string parent;  // "" = scene root
  // A node without a renderer never appears in the expected names, though its group settings still
  // affect its children.
  std::string layer;   // "" = no renderer (a plain or group node)
  int order = 0;
  bool group = false;  // a SortingGroup on this node, with groupLayer/groupOrder
  std::string groupLayer;
  int groupOrder = 0;
};

// The nodes are created in list order, which makes their position in the list the tree order among
// siblings.
struct OrderCase {
  const char* what;
  std::vector<NodeDef> nodes;
  std::vector<std::string> expected;
};
// Names the case in test listings instead of a byte dump of the struct.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.what; }

class DrawOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(DrawOrder, FollowsLayersGroupsOrdersAndTreeOrder) {
  OffscreenCanvas canvas(64, 64);
  Node root("root");
  for (const NodeDef& s : GetParam().nodes) {
    Node* parent = s.parent.empty() ? &root : root.findDeep(s.parent);
    // A misspelt or later-listed parent ends the test here with its name, before the pointer is
    // used.
    ASSERT_NE(parent, nullptr) << s.parent;
    Node& n = parent->createChild(s.name);
    // Independent of the renderer below: a node may have a group, a renderer, both or neither.
    if (s.group) {
      auto& g = n.addComponent<SortingGroup>();
      g.setSortingLayer(s.groupLayer);
      g.setSortingOrder(s.groupOrder);
    }
    if (!s.layer.empty()) {
      auto& r = n.addComponent<SpriteRenderer>();
      // The same tiny picture serves every renderer, as this test compares names and reads no
      // pixels.
      r.setSprite(test::solidSprite(2, 2, test::kRed));
      r.setSortingLayer(s.layer);
      r.setSortingOrder(s.order);
    }
  }
  RenderSystem rs;
  rs.render(canvas.renderer, {&root});
  EXPECT_EQ(drawnNames(rs), GetParam().expected);
}

// Together the rows expect PlayerLose, Default, Bot Competitor, DressUp, UI from back to front,
// with Background before Default. Ties follow the tree depth first, so c, a child of a, precedes
// b. In the nested row, outer takes slot 10 between before (9) and after (11). Inside it, inner
// sorts at Default -5, so innerPic comes first even though its own layer is UI; outerPic follows
// on Default, then outer's own renderer on DressUp. The unknown layer puts x at Default 0, after d
// at -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawOrder,
    ::testing::Values(
        OrderCase{"layer beats order",
                  {{"ui", "", "UI", -100}, {"bg", "", "Background", 100}, {"model", "", "DressUp", 0}},
                  {"bg", "model", "ui"}},
        OrderCase{"order inside a layer, negative back parts first",
                  {{"top", "", "DressUp", 20}, {"topBack", "", "DressUp", -20}, {"body", "", "DressUp", 0}},
                  {"topBack", "body", "top"}},
        OrderCase{"ties keep tree order",
                  {{"a", "", "Default", 1}, {"b", "", "Default", 1}, {"c", "a", "Default", 1}},
                  {"a", "c", "b"}},
        OrderCase{"result scene: loser behind winner, backdrop behind both, winner's shadow visible",
                  {{"background", "", "PlayerLose", stylora::kBehindModelsOrder},
                   {"player", "", "PlayerLose", 5},
                   {"playerBack", "", "PlayerLose", -30},
                   {"competitor", "", "Bot Competitor", 5},
                   {"competitorBack", "", "Bot Competitor", -30},
                   {"shadow", "", "Default", 0}},
                  {"background", "playerBack", "player", "shadow", "competitorBack", "competitor"}},
        OrderCase{"player wins: in front on DressUp, shadow under it above the backdrop",
                  {{"competitor", "", "Bot Competitor", 5},
                   {"player", "", "DressUp", 5},
                   {"shadow", "", "Default", 0},
                   {"background", "", "PlayerLose", stylora::kBehindModelsOrder}},
                  {"background", "shadow", "competitor", "player"}},
        OrderCase{"a group sorts as one unit by its own layer and order",
                  {{"lipsGroup", "", "", 0, true, "DressUp", 21},
                   {"paint", "lipsGroup", "Default", 1000},
                   {"canvasPic", "lipsGroup", "Default", -1000},
                   {"hair", "", "DressUp", 22},
                   {"face", "", "DressUp", 20}},
                  {"face", "canvasPic", "paint", "hair"}},
        OrderCase{"nested groups and a renderer on the group's own node",
                  {{"outer", "", "DressUp", 0, true, "DressUp", 10},
                   {"inner", "outer", "", 0, true, "Default", -5},
                   {"innerPic", "inner", "UI", 0},
                   {"outerPic", "outer", "Default", 0},
                   {"after", "", "DressUp", 11},
                   {"before", "", "DressUp", 9}},
                  {"before", "innerPic", "outerPic", "outer", "after"}},
        OrderCase{"unknown layer sorts as Default",
                  {{"x", "", "NoSuchLayer", 0}, {"d", "", "Default", -1}, {"bg", "", "Background", 0}},
                  {"bg", "d", "x"}}),
    [](const auto& info) {
      std::string s = info.param.what;
      // GoogleTest accepts only letters, digits and underscores in these names, so "layer beats
      // order" becomes "layer_beats_order". Descriptions must still differ after the replacement,
      // because test names have to be unique.
      for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return s;
    });

// The two green sprites sit on UI, above the others, so drawing either would show both in the list
// of names and as a green centre pixel.
TEST(DrawOrderRules, InactiveAndDisabledAreSkippedAndLaterDrawsCoverEarlier) {
  OffscreenCanvas canvas(100, 100);
  Node root("root");
  auto& back = test::addSprite(root, "back", test::solidSprite(40, 40, test::kRed), "DressUp", 1);
  auto& front = test::addSprite(root, "front", test::solidSprite(40, 40, test::kBlue), "DressUp", 2);
  auto& hidden = test::addSprite(root, "hidden", test::solidSprite(40, 40, test::kGreen), "UI", 0);
  // Switches off the whole node, whereas the next sprite keeps its node active and disables only
  // the renderer; both ways must keep it out of the draw order.
  hidden.node().setActive(false);
  auto& off = test::addSprite(root, "off", test::solidSprite(40, 40, test::kGreen), "UI", 0);
  off.setEnabled(false);
  RenderSystem rs;
  rs.camera().setPosition({0, 0});
  rs.render(canvas.renderer, {&root});
  EXPECT_EQ(drawnNames(rs), (std::vector<std::string>{"back", "front"}));
  // The sprites overlap at the world origin, so this one pixel shows which was drawn last.
  Vec2 centre = rs.camera().worldToScreen({0, 0});
  EXPECT_EQ(canvas.at(int(centre.x), int(centre.y)), test::kBlue);
  // Front drops from order 2 to 0, below back's 1, so the next render must cover blue with red
  // although the tree is unchanged.
  front.setSortingOrder(0);
  rs.render(canvas.renderer, {&root});
  EXPECT_EQ(canvas.at(int(centre.x), int(centre.y)), test::kRed);
  (void)back;
}

}  // namespace
}  // namespace eng
