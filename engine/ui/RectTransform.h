#pragma once
// Rectangles of the user interface. Inside a canvas, lengths are canvas pixels with y up (the
// canvas node's scale turns them into world units), so a widget's node position is its pivot in
// its parent's space, and world transforms, tweens on world positions and world-space canvases all
// go through the ordinary node tree.
//
//   anchor rect  = parent rect's min + parent size * anchorMin .. * anchorMax
//   size         = parent size * (anchorMax - anchorMin) + sizeDelta
//   pivot point  = lerp(anchor rect min, max, pivot) + anchoredPosition   (the node's local position)
//   offsetMin/Max= rect min - anchor rect min / rect max - anchor rect max
//
// The node's local position is the truth for where the widget is; anchoredPosition is read back
// from it, so code that moves the node (a world-position tween) and code that sets an anchored
// position agree. When a parent's size changes, children keep their anchored positions.
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"
#include "engine/scene/Fields.h"

namespace eng {

struct UiRect {
  float x = 0, y = 0, w = 0, h = 0;  // min corner and size
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + w, y + h}; }
  Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
  bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + w && p.y <= y + h; }
  bool operator==(const UiRect&) const = default;
};

class RectTransform : public Cloneable<RectTransform> {
public:
  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 sizeDelta() const { return sizeDelta_; }
  void setAnchorMin(Vec2 a);
  void setAnchorMax(Vec2 a);
  void setAnchors(Vec2 min, Vec2 max);
  void setPivot(Vec2 p);
  void setSizeDelta(Vec2 s);

  Vec2 anchoredPosition() const;
  void setAnchoredPosition(Vec2 p);
  // The game moves widgets by one axis ("anchored x", "vertical anchor").
  void setAnchoredX(float x) { setAnchoredPosition({x, anchoredPosition().y}); }
  void setAnchoredY(float y) { setAnchoredPosition({anchoredPosition().x, y}); }

  // The actual size (anchors and parent size included), and setting it by changing sizeDelta.
  Vec2 size() const;
  void setSize(Vec2 s);
  void setWidth(float w) { setSize({w, size().y}); }
  void setHeight(float h) { setSize({size().x, h}); }

  Vec2 offsetMin() const;
  Vec2 offsetMax() const;
  void setOffsetMin(Vec2 o);
  void setOffsetMax(Vec2 o);

  // The rect in this node's own space (pivot at the origin).
  UiRect rect() const;
  // The parent's rect in the parent's space (a zero rect at the origin without a RectTransform).
  UiRect parentRect() const;
  // The four corners in world space (bottom-left, top-left, top-right, bottom-right).
  void worldCorners(Vec2 out[4]) const;
  Vec2 worldCenter() const;
  // Is a world point inside the rect (rotation and scale included)?
  bool containsWorldPoint(Vec2 world) const;
  Vec2 worldToLocal(Vec2 world) const;

  // Bumped whenever size, anchors or pivot change here or above; caches (labels) compare it.
  uint64_t layoutVersion() const;

  // "anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta" (or "size") as [x, y]
  // pairs; "anchor" as a shorthand name ("center", "stretch", "top", "bottom", "left", "right",
  // "topLeft", "topRight", "bottomLeft", "bottomRight", "topStretch", "bottomStretch",
  // "verticalStretch", "horizontalStretch"), read before the pairs. A clone takes its position
  // from its node.
  void fields(FieldList& f) override;
  void fieldsLoaded() override { bump(); }

  // The RectTransform of a node, or nullptr.
  static RectTransform* of(const Node& n) { return n.getComponent<RectTransform>(); }

  void onAwake() override;

private:
  Vec2 anchorReference() const;  // pivot point for anchoredPosition (0, 0), in the parent's space
  void bump();

  Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f}, sizeDelta_{100.f, 100.f};
  uint64_t version_ = 1;
  Vec2 loadedPosition_{};
  bool hasLoadedPosition_ = false;
};

// Adds (or returns) the RectTransform of a node.
RectTransform& rectOf(Node& n);

}  // namespace eng
