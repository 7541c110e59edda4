/*
 * Builds small node trees and checks lookup, component lifecycle and transforms. The lifecycle
 * test records callbacks into a log that is declared before the tree, so it outlives the
 * components writing to it.
 */
#include <gtest/gtest.h>

#include "engine/scene/Node.h"

using eng::Component;
using eng::Node;
using eng::Vec2;

namespace {
struct Recorder : Component {
  std::vector<std::string>* log;
  explicit Recorder(std::vector<std::string>* l) : log(l) {}
  void onStart() override { log->push_back("start"); }
  void onEnable() override { log->push_back("enable"); }
  void onDisable() override { log->push_back("disable"); }
  void onUpdate(float) override { log->push_back("update"); }
  void onDestroy() override { log->push_back("destroy"); }
};
}  // namespace

TEST(Node, FindByPathAndIndex) {
  Node root("root");
  Node& a = root.createChild("A");
  a.createChild("x");
  Node& b = a.createChild("B");
  EXPECT_EQ(root.find("A/B"), &b);
  EXPECT_EQ(root.find("A/missing"), nullptr);
  // Children keep their creation order, so x is 0 and B is 1.
  EXPECT_EQ(root.child(0)->child(1), &b);
  EXPECT_EQ(root.findDeep("B"), &b);
  EXPECT_EQ(b.path(), "root/A/B");
}

TEST(Node, LifecycleFollowsActiveAndEnabled) {
  std::vector<std::string> log;
  Node root("root");
  Node& n = root.createChild("n");
  auto& r = n.addComponent<Recorder>(&log);
  root.update(0.1f);
  root.update(0.1f);
  n.setActive(false);
  root.update(0.1f);  // inactive: no update
  // The node is already inactive, so this adds no second "disable" to the log.
  root.setActive(false);
  n.setActive(true);  // parent still inactive: no enable
  root.setActive(true);
  r.setEnabled(false);
  // The component was disabled just before, so the log gets "destroy" without another "disable".
  n.destroy();
  root.flushDestroyed();
  EXPECT_EQ(log, (std::vector<std::string>{"enable", "start", "update", "update", "disable", "enable",
                                           "disable", "destroy"}));
  EXPECT_EQ(root.childCount(), 0u);
}

TEST(Node, SetParentKeepsWorldPosition) {
  Node root("root");
  Node& a = root.createChild("a");
  a.setLocalPosition({2, 0});
  a.setLocalScale({2, 2});
  Node& b = root.createChild("b");
  b.setLocalPosition({1, 1});
  b.setParent(&a, true);
  EXPECT_NEAR(b.position().x, 1.f, 1e-5);
  EXPECT_NEAR(b.position().y, 1.f, 1e-5);
  // The world position (1, 1) is expressed in the parent's space: (1 - 2) / 2 = -0.5.
  EXPECT_NEAR(b.localPosition().x, -0.5f, 1e-5);
  Node& c = root.createChild("c");
  c.setLocalPosition({1, 1});
  c.setParent(&a, false);
  // Here the local position is kept instead, so the node moves: 2 + 1 * 2 = 4.
  EXPECT_NEAR(c.position().x, 4.f, 1e-5);
}

TEST(Node, TransformVersionChangesWhenAncestorMoves) {
  Node root("root");
  Node& child = root.createChild("c").createChild("d");
  // Reading the version must not change it; only a move does, even one two levels up.
  uint64_t v = child.transformVersion();
  EXPECT_EQ(child.transformVersion(), v);
  root.setLocalPosition({1, 0});
  EXPECT_NE(child.transformVersion(), v);
  EXPECT_FLOAT_EQ(child.position().x, 1.f);
}
