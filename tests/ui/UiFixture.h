#pragma once
// A bare overlay canvas (750 x 1334, no app, no window) and helpers to build widgets on it.
#include <gtest/gtest.h>

#include <memory>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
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
    eventSystem().reset();
    root.reset();
  }
  // A child with a rect: anchors at one point, size, anchored position.
  Node& widget(Node& parent, const char* name, Vec2 size, Vec2 pos = {}, Vec2 anchor = {0.5f, 0.5f}) {
    Node& n = parent.createChild(name);
    auto& rt = rectOf(n);
    rt.setAnchors(anchor, anchor);
    rt.setSizeDelta(size);
    rt.setAnchoredPosition(pos);
    return n;
  }
  Button& button(Node& parent, const char* name, Vec2 size, Vec2 pos, int* clicks) {
    Node& n = widget(parent, name, size, pos);
    n.addComponent<UiImage>();
    auto& b = n.addComponent<Button>();
    if (clicks) b.setOnClick([clicks] { ++*clicks; });
    return b;
  }
  // Design pixels (y down) of a widget's centre.
  static Vec2 centre(Node& n) { return Input::worldToDesign(rectOf(n).worldCenter()); }
  void tap(Vec2 design) {
    eventSystem().pointerDown(design);
    eventSystem().pointerUp(design);
  }
  void drag(Vec2 from, Vec2 to, int steps = 8) {
    auto& es = eventSystem();
    es.pointerDown(from);
    for (int i = 1; i <= steps; ++i) es.pointerMove(from + (to - from) * (float(i) / steps));
    es.pointerUp(to);
  }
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
