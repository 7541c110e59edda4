/*
 * Creates rect-carrying child nodes and buttons in code, and feeds taps and drags in design pixels
 * directly to the event system.
 */
#include "engine/ui/WidgetBuild.h"

#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace eng {

Node& addWidget(Node& parent, std::string name, Vec2 size, Vec2 pos, Vec2 anchor) {
  Node& n = parent.createChild(std::move(name));
  auto& rt = rectOf(n);
  // Equal minimum and maximum anchors pin the rect to one point, so the size delta is the size
  // itself.
  rt.setAnchors(anchor, anchor);
  rt.setSizeDelta(size);
  rt.setAnchoredPosition(pos);
  return n;
}

Button& addButton(Node& parent, std::string name, Vec2 size, Vec2 pos, std::function<void()> onClick) {
  Node& n = addWidget(parent, std::move(name), size, pos);
  n.addComponent<UiImage>();
  auto& b = n.addComponent<Button>();
  if (onClick) b.setOnClick(std::move(onClick));
  return b;
}

Vec2 designCentre(const Node& n) {
  const RectTransform* rt = RectTransform::of(n);
  return Input::worldToDesign(rt ? rt->worldCenter() : n.position());
}

void tapAt(Vec2 design) {
  eventSystem().pointerDown(design);
  eventSystem().pointerUp(design);
}

// Moves are evenly spaced and the last lands on `to`: 0 to 80 in 8 steps gives 10, 20 ... 80. With
// zero steps only down and up are sent.
void dragBetween(Vec2 from, Vec2 to, int steps) {
  auto& es = eventSystem();
  es.pointerDown(from);
  for (int i = 1; i <= steps; ++i) es.pointerMove(from + (to - from) * (float(i) / steps));
  es.pointerUp(to);
}

}  // namespace eng
