/*
 * Grows a rectangle from points and answers overlap and containment tests. A default one is
 * inverted, so the first encapsulated point sets both corners. That inverted state also means
 * "empty", which merging, intersecting and transforming check first.
 */
#pragma once
// An axis-aligned rectangle in world units (or pixels, where a function says so).
#include <algorithm>
#include <limits>

#include "engine/core/Math.h"

namespace eng {

struct Bounds {
  Vec2 min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vec2 max{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};

  static Bounds fromCenterSize(Vec2 c, Vec2 s) { return {{c.x - s.x / 2, c.y - s.y / 2}, {c.x + s.x / 2, c.y + s.y / 2}}; }
  // A single point or a line is not empty. The negated test also makes NaN corners count as empty.
  bool empty() const { return !(min.x <= max.x && min.y <= max.y); }
  Vec2 center() const { return (min + max) * 0.5f; }
  Vec2 size() const { return empty() ? Vec2{} : max - min; }
  Vec2 extents() const { return size() * 0.5f; }
  void encapsulate(Vec2 p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y)};
  }
  void encapsulate(const Bounds& b) {
    // The inverted corners of a default rectangle would otherwise stretch this one to the float
    // limits.
    if (b.empty()) return;
    encapsulate(b.min);
    encapsulate(b.max);
  }
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  bool intersects(const Bounds& b) const {
    return !empty() && !b.empty() && min.x <= b.max.x && b.min.x <= max.x && min.y <= b.max.y && b.min.y <= max.y;
  }
  // The bounds of a transformed rectangle.
  Bounds transformed(const Affine2& m) const {
    Bounds out;
    if (empty()) return out;
    // Rotation can make any corner the extreme one, so all four are needed.
    out.encapsulate(m.apply(min));
    out.encapsulate(m.apply(max));
    out.encapsulate(m.apply({min.x, max.y}));
    out.encapsulate(m.apply({max.x, min.y}));
    return out;
  }
};

}  // namespace eng
