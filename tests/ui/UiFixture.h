/*
 * Gives each UI test a fresh node tree with a canvas on its root, and lets the test drive it by
 * hand. Helpers add widgets and send taps and drags, and time passes only as far as a test steps
 * it. The event system and input outlive a single test, so both are reset before the tree is
 * built.
 */
#pragma once
// A bare overlay canvas (750 x 1334, no app, no window) to build widgets on.
#include <gtest/gtest.h>

#include <memory>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/WidgetBuild.h"
#include "engine/ui/Widgets.h"

namespace eng::testui {

class UiTest : public ::testing::Test {
public:
  void SetUp() override {
    eventSystem().reset();
    input().reset();
    root = std::make_unique<Node>("Canvas");
    canvas = &root->addComponent<Canvas>();
    canvas->place();
  }
  void TearDown() override {
    // Reset while the nodes still exist, so no pointer state can outlast the tree it refers to.
    eventSystem().reset();
    root.reset();
  }
  // Shorthands for the widget helpers screens use too (engine/ui/WidgetBuild.h).
  Node& widget(Node& parent, const char* name, Vec2 size, Vec2 pos = {}, Vec2 anchor = {0.5f, 0.5f}) {
    return addWidget(parent, name, size, pos, anchor);
  }
  Button& button(Node& parent, const char* name, Vec2 size, Vec2 pos, int* clicks) {
    // A null `clicks` gives no handler; otherwise the counter must outlive the button.
    return addButton(parent, name, size, pos, clicks ? std::function<void()>([clicks] { ++*clicks; }) : nullptr);
  }
  static Vec2 centre(Node& n) { return designCentre(n); }
  void tap(Vec2 design) { tapAt(design); }
  void drag(Vec2 from, Vec2 to, int steps = 8) { dragBetween(from, to, steps); }
  void frames(int n, float dt = 1.f / 60.f) {
    for (int i = 0; i < n; ++i) {
      root->update(dt);
      root->lateUpdate(dt);
    }
  }

  std::unique_ptr<Node> root;
  Canvas* canvas = nullptr;
};

}  // namespace eng::testui
