#pragma once
// 2D colliders on layers, point queries and trigger contacts. Shapes live in the node's local
// space (offset included) and follow its world transform, so a collider on a UI cursor or on a
// sprite works the same way. Only overlap matters here: nothing is pushed apart.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Fields.h"

namespace eng {

class Collider2D : public Component {
public:
  int layer = 0;           // 0..31; queries take a mask of layers
  bool isTrigger = false;  // contacts between colliders are reported when either one is a trigger
  Vec2 offset{};

  // Is a world point inside the shape?
  virtual bool overlapPoint(Vec2 world) const = 0;
  // The shape in world space as a polygon (circles as their centre and radius).
  struct WorldShape {
    bool circle = false;
    Vec2 center{};
    float radius = 0;
    std::vector<Vec2> points;
  };
  virtual WorldShape worldShape() const = 0;
  bool overlaps(const Collider2D& other) const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  // "layer", "isTrigger", "offset" ([x, y]).
  void fields(FieldList& f) override {
    f("layer", layer);
    f("isTrigger", isTrigger);
    f("offset", offset);
  }

  static const std::vector<Collider2D*>& all();
  // Order of registration: contacts are reported in this order so a seeded run repeats exactly.
  uint64_t serial() const { return serial_; }

protected:
  uint64_t serial_ = 0;
};

class BoxCollider2D : public Cloneable<BoxCollider2D, Collider2D> {
public:
  Vec2 size{1.f, 1.f};
  bool overlapPoint(Vec2 world) const override;
  WorldShape worldShape() const override;
  void fields(FieldList& f) override { Collider2D::fields(f), f("size", size); }
};

class CircleCollider2D : public Cloneable<CircleCollider2D, Collider2D> {
public:
  float radius = 0.5f;
  bool overlapPoint(Vec2 world) const override;
  WorldShape worldShape() const override;
  void fields(FieldList& f) override { Collider2D::fields(f), f("radius", radius); }
};

class PolygonCollider2D : public Cloneable<PolygonCollider2D, Collider2D> {
public:
  std::vector<Vec2> points;  // local space, any simple polygon (convex or not)
  bool overlapPoint(Vec2 world) const override;
  WorldShape worldShape() const override;
  void fields(FieldList& f) override { Collider2D::fields(f), f("points", points); }
};

// Components on a collider's node that want contact events implement this.
class TriggerHandler {
public:
  virtual ~TriggerHandler() = default;
  virtual void onTriggerEnter2D(Collider2D& other) {}
  virtual void onTriggerExit2D(Collider2D& other) {}
};

namespace physics2d {

inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
inline uint32_t layerBit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }

// The first active collider of those layers under the point, or nullptr.
Collider2D* overlapPoint(Vec2 world, uint32_t layerMask = kAllLayers);
std::vector<Collider2D*> overlapPointAll(Vec2 world, uint32_t layerMask = kAllLayers);

// Finds contacts that began or ended since the last call and tells both sides. The fixed step
// (or the frame, for a tool cursor) calls it.
void updateContacts();
// Forgets every contact (scene change, tests).
void resetContacts();

}  // namespace physics2d

}  // namespace eng
