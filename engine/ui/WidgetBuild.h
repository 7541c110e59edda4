#pragma once
// Building widgets in code and pointing at them: cells a screen makes at run time, the trees UI
// tests build, and the automation driver's taps all place and find widgets the same way.
// Sizes and anchored positions are a RectTransform's; designCentre answers design pixels
// (750 x 1334, y down), the coordinates taps take.
#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace eng {

class Button;

// A child with a rect anchored at one point (the parent's centre unless told), of `size`, at the
// anchored position `pos`.
Node& addWidget(Node& parent, std::string name, Vec2 size, Vec2 pos = {}, Vec2 anchor = {0.5f, 0.5f});
// A widget with an image and a button; `onClick` runs on each click when given.
Button& addButton(Node& parent, std::string name, Vec2 size, Vec2 pos = {}, std::function<void()> onClick = {});

// Design pixels (y down) of a node's centre: its rect's centre, or its position when it has none.
Vec2 designCentre(const Node& n);

// Gestures straight into the event system (no SDL events, no frame needed): down and up at one
// point; a drag from one point to another in `steps` moves.
void tapAt(Vec2 design);
void dragBetween(Vec2 from, Vec2 to, int steps = 8);

}  // namespace eng
