/*
 * Keeps a registry of enabled colliders and a set of the pairs now in contact, and answers overlap
 * questions over them. Enabling a collider registers it with a fresh serial; disabling it removes
 * it and ends its contacts. Point queries walk the registry and ask each shape, while pair tests
 * first turn both shapes into world-space circles or polygons. updateContacts compares the pairs
 * that overlap now with those of the last call and sends the differences to the TriggerHandler
 * components on both nodes.
 */
#include "engine/input/Collider.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

namespace eng {

namespace {

std::vector<Collider2D*>& registry() {
  static std::vector<Collider2D*> r;
  return r;
}

std::set<std::pair<Collider2D*, Collider2D*>>& contacts() {
  static std::set<std::pair<Collider2D*, Collider2D*>> c;
  return c;
}

// Even-odd test: counts the edges crossed by a ray from p towards +x. An edge counts when exactly
// one end lies above p.y, so a vertex shared by two edges is not counted twice and a horizontal
// edge never reaches the division. For the square (0,0) to (2,2) and p = (1,1), the edge at x = 0
// fails 1 < 0 and the one at x = 2 passes, one crossing, so inside. An empty polygon skips the
// loop.
bool pointInPolygon(Vec2 p, const std::vector<Vec2>& poly) {
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2 &a = poly[i], &b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Each segment must have its ends on different sides of the other's line. A zero cross product is
// grouped with the negative ones, so collinear segments report no crossing.
bool segmentsIntersect(Vec2 p1, Vec2 p2, Vec2 q1, Vec2 q2) {
  float d1 = cross(q2 - q1, p1 - q1), d2 = cross(q2 - q1, p2 - q1);
  float d3 = cross(p2 - p1, q1 - p1), d4 = cross(p2 - p1, q2 - p1);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

float distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  Vec2 ab = b - a;
  float len2 = ab.x * ab.x + ab.y * ab.y;
  // The clamp keeps the nearest point on the segment, and a zero-length segment falls back to a.
  // For a = (0,0), b = (2,0), p = (5,4), t is 10 / 4 = 2.5, clamped to 1, so the distance is
  // measured from b and is 5.
  float t = len2 > 0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.f, 1.f) : 0.f;
  return Vec2::distance(p, a + ab * t);
}

bool polygonsOverlap(const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
  if (a.empty() || b.empty()) return false;
  // Catches one polygon lying wholly inside the other, where no edges cross; one vertex of each is
  // enough for that. The modulo below adds the closing edge from the last point to the first.
  if (pointInPolygon(a[0], b) || pointInPolygon(b[0], a)) return true;
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j)
      if (segmentsIntersect(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()])) return true;
  return false;
}

bool circlePolygon(Vec2 c, float r, const std::vector<Vec2>& poly) {
  if (poly.empty()) return false;
  if (pointInPolygon(c, poly)) return true;
  for (size_t i = 0; i < poly.size(); ++i)
    if (distanceToSegment(c, poly[i], poly[(i + 1) % poly.size()]) <= r) return true;
  return false;
}

// Being registered is not enough: a node already marked destroyed must not be found or notified.
bool live(const Collider2D* c) { return c->isActiveAndEnabled() && !c->node().destroyed(); }

}  // namespace

const std::vector<Collider2D*>& Collider2D::all() { return registry(); }

void Collider2D::onEnable() {
  static uint64_t nextSerial = 1;
  // A collider enabled again gets a new serial, so its contacts sort after those of colliders
  // registered earlier.
  serial_ = nextSerial++;
  auto& r = registry();
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void Collider2D::onDisable() {
  std::erase(registry(), this);
  // Contacts of a collider that went away end without an exit event to it, but the other side hears.
  auto& c = contacts();
  for (auto it = c.begin(); it != c.end();) {
    if (it->first == this || it->second == this) {
      Collider2D* other = it->first == this ? it->second : it->first;
      it = c.erase(it);
      if (live(other))
        for (auto& comp : other->node().components())
          if (auto* h = dynamic_cast<TriggerHandler*>(comp.get())) h->onTriggerExit2D(*this);
    } else {
      ++it;
    }
  }
}

// After an onDisable this finds nothing left to remove, so no second exit is sent.
void Collider2D::onDestroy() { onDisable(); }

bool Collider2D::overlaps(const Collider2D& o) const {
  WorldShape a = worldShape(), b = o.worldShape();
  // Touching counts: radii 1 and 2 with centres 3 apart overlap.
  if (a.circle && b.circle) return Vec2::distance(a.center, b.center) <= a.radius + b.radius;
  if (a.circle) return circlePolygon(a.center, a.radius, b.points);
  if (b.circle) return circlePolygon(b.center, b.radius, a.points);
  return polygonsOverlap(a.points, b.points);
}

bool BoxCollider2D::overlapPoint(Vec2 world) const {
  // The point is brought into local space instead of moving the box to the world, so rotation and
  // scale need no extra handling. Points on the border count as inside.
  Vec2 l = node().worldMatrix().inverse().apply(world) - offset;
  return std::abs(l.x) <= size.x * 0.5f && std::abs(l.y) <= size.y * 0.5f;
}

Collider2D::WorldShape BoxCollider2D::worldShape() const {
  WorldShape s;
  const Affine2& m = node().worldMatrix();
  Vec2 h = size * 0.5f;
  // The corners go round the outline in order, because the polygon tests join consecutive points
  // into edges.
  s.points = {m.apply(offset + Vec2{-h.x, -h.y}), m.apply(offset + Vec2{-h.x, h.y}), m.apply(offset + Vec2{h.x, h.y}),
              m.apply(offset + Vec2{h.x, -h.y})};
  return s;
}

Collider2D::WorldShape CircleCollider2D::worldShape() const {
  WorldShape s;
  s.circle = true;
  s.center = node().worldMatrix().apply(offset);
  Vec2 sc = node().lossyScale();
  // The shape stays a circle under uneven scale, using the larger axis: radius 0.5 at scale (2,
  // -3) becomes 1.5.
  s.radius = radius * std::max(std::abs(sc.x), std::abs(sc.y));
  return s;
}

bool CircleCollider2D::overlapPoint(Vec2 world) const {
  auto s = worldShape();
  return Vec2::distance(world, s.center) <= s.radius;
}

Collider2D::WorldShape PolygonCollider2D::worldShape() const {
  WorldShape s;
  const Affine2& m = node().worldMatrix();
  for (Vec2 p : points) s.points.push_back(m.apply(p + offset));
  return s;
}

bool PolygonCollider2D::overlapPoint(Vec2 world) const {
  // Fewer than three points enclose no area.
  if (points.size() < 3) return false;
  return pointInPolygon(world, worldShape().points);
}

namespace physics2d {

Collider2D* overlapPoint(Vec2 world, uint32_t mask) {
  // Registry order decides which of several colliders wins. A layer outside 0..31 has no bit, so
  // such a collider matches no mask.
  for (auto* c : registry())
    if (live(c) && (layerBit(c->layer) & mask) && c->overlapPoint(world)) return c;
  return nullptr;
}

std::vector<Collider2D*> overlapPointAll(Vec2 world, uint32_t mask) {
  std::vector<Collider2D*> out;
  for (auto* c : registry())
    if (live(c) && (layerBit(c->layer) & mask) && c->overlapPoint(world)) out.push_back(c);
  return out;
}

void updateContacts() {
  auto list = registry();
  std::set<std::pair<Collider2D*, Collider2D*>> now;
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j) {
      Collider2D *a = list[i], *b = list[j];
      if (!(a->isTrigger || b->isTrigger) || !live(a) || !live(b)) continue;
      if (&a->node() == &b->node()) continue;
      // The lower serial goes first, so a pair has the same key on each call and can be compared
      // with the stored set.
      if (a->serial() > b->serial()) std::swap(a, b);
      if (a->overlaps(*b)) now.insert({a, b});
    }
  auto& old = contacts();
  std::vector<std::pair<Collider2D*, Collider2D*>> entered, exited;
  // A pair found in both sets is a continuing contact and is not reported.
  for (auto& p : now)
    if (!old.count(p)) entered.push_back(p);
  for (auto& p : old)
    if (!now.count(p)) exited.push_back(p);
  // The sets are ordered by address, which changes from run to run: report by registration order.
  auto bySerial = [](const auto& x, const auto& y) {
    return std::pair(x.first->serial(), x.second->serial()) < std::pair(y.first->serial(), y.second->serial());
  };
  std::sort(entered.begin(), entered.end(), bySerial);
  std::sort(exited.begin(), exited.end(), bySerial);
  // Stored before the handlers run, so a collider disabled by one of them is taken out of the new
  // set by onDisable.
  old = now;
  // Handlers may disable or destroy colliders: check both sides are still registered before each call.
  auto notify = [](Collider2D* self, Collider2D* other, bool enter) {
    auto& r = registry();
    // An address lookup only, since an earlier handler may have removed self.
    if (std::find(r.begin(), r.end(), self) == r.end()) return;
    auto comps = std::vector<Component*>();
    for (auto& c : self->node().components()) comps.push_back(c.get());
    for (auto* c : comps)
      if (auto* h = dynamic_cast<TriggerHandler*>(c)) enter ? h->onTriggerEnter2D(*other) : h->onTriggerExit2D(*other);
  };
  // Exits go out before enters.
  for (auto& [a, b] : exited) notify(a, b, false), notify(b, a, false);
  for (auto& [a, b] : entered) notify(a, b, true), notify(b, a, true);
}

// Sends no exit events; pairs still overlapping are reported as entered by the next
// updateContacts.
void resetContacts() { contacts().clear(); }

}  // namespace physics2d

}  // namespace eng
