#pragma once
// Layout helpers: horizontal, vertical and grid groups that place their active children, a size
// fitter for their content, and the safe-area fitter that keeps a panel clear of notches.
#include "engine/device/Device.h"
#include "engine/ui/RectTransform.h"

namespace eng {

enum class LayoutAxis { Horizontal, Vertical };
enum class ChildAlign { Start, Center, End };  // along the cross axis (top/left = start)

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Cloneable<LayoutGroup> {
public:
  enum class Kind { Horizontal, Vertical, Grid };
  Kind kind = Kind::Vertical;
  Padding padding;
  Vec2 spacing{0, 0};        // x between columns, y between rows (one value for a line)
  Vec2 cellSize{100, 100};   // grid only
  int columns = 0;           // grid: 0 fits as many as the width allows
  ChildAlign align = ChildAlign::Start;
  bool fitContent = false;   // grow or shrink this rect along the main axis to hold the children

  // Places the children now (runs every late update too).
  void layout();
  void onLateUpdate(float) override { layout(); }
  void onStart() override { layout(); }
  // "kind": "horizontal" | "vertical" | "grid", "padding" [l, r, t, b], "spacing" (number or [x, y]),
  // "cellSize", "columns", "align" ("start" | "center" | "end"), "fitContent".
  void fields(FieldList& f) override;
};

// Sets its node's anchors to the device's safe area inside the parent (the canvas).
class SafeAreaFitter : public Cloneable<SafeAreaFitter> {
public:
  void apply();
  void onStart() override { apply(); }
  void onUpdate(float) override;

private:
  SafeAreaInsets applied_{-1, -1, -1, -1};
};

}  // namespace eng
