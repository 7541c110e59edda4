#pragma once
// SpriteMask: a shape (the opaque part of its sprite, alpha above alphaCutoff) that renderers with a
// mask interaction are clipped to. A masked renderer shows only where any active mask that covers
// it is opaque (VisibleInsideMask), or only where none is (VisibleOutsideMask).
//
// Which renderers a mask covers: those of the same SortingGroup (or both outside any group) whose
// (layer, order) lies in the mask's range: above the back end (exclusive) and up to the front end
// (inclusive). Without a custom range a mask covers every renderer of its group. Setting either end
// turns the custom range on, as the wardrobe expects when it places its masks around a layer.
#include <memory>
#include <string_view>

#include "engine/render/SortingLayers.h"
#include "engine/render/Texture.h"
#include "engine/scene/Fields.h"

namespace eng {

class SpriteMask : public Cloneable<SpriteMask> {
public:
  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void setSprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }
  float alphaCutoff() const { return alphaCutoff_; }
  void setAlphaCutoff(float v) { alphaCutoff_ = v; }

  bool customRange() const { return custom_; }
  void setCustomRange(bool on) { custom_ = on; }
  SortValue front() const { return front_; }
  SortValue back() const { return back_; }
  void setFrontSortingOrder(int order) { front_.order = order; custom_ = true; }
  void setBackSortingOrder(int order) { back_.order = order; custom_ = true; }
  void setFrontSortingLayer(std::string_view name) { front_.layer = sortingLayerIndexOrDefault(name); custom_ = true; }
  void setBackSortingLayer(std::string_view name) { back_.layer = sortingLayerIndexOrDefault(name); custom_ = true; }
  // Both ends' layer at once (the wardrobe moves a mask with its renderer's layer).
  void setSortingLayer(std::string_view name) {
    setFrontSortingLayer(name);
    setBackSortingLayer(name);
  }
  bool covers(SortValue v) const { return !custom_ || (back_ < v && v <= front_); }

  // "sprite" (resource name), "ppu", "alphaCutoff", "frontSortingLayer", "frontSortingOrder",
  // "backSortingLayer", "backSortingOrder" (any of these four turns the custom range on) and
  // "customRange", which wins over them.
  void fields(FieldList& f) override;

private:
  std::shared_ptr<Sprite> sprite_;
  float ppu_ = 100.f;
  float alphaCutoff_ = 0.2f;
  bool custom_ = false;
  SortValue front_{defaultSortingLayerIndex(), 0};
  SortValue back_{defaultSortingLayerIndex(), 0};
};

}  // namespace eng
