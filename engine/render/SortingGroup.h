#pragma once
// SortingGroup: the renderables on this node and below sort as one unit, placed in the scene's
// draw order by the group's own layer and order; inside the group they sort among themselves by
// their own layers and orders. A sprite mask inside a group only affects renderers of that same
// group, so each makeup colour's canvas shows only its own picture.
#include <string_view>

#include "engine/render/SortingLayers.h"
#include "engine/scene/Fields.h"

namespace eng {

class SortingGroup : public Cloneable<SortingGroup> {
public:
  int sortingLayer() const { return layer_; }
  const std::string& sortingLayerName() const { return eng::sortingLayerName(layer_); }
  void setSortingLayer(std::string_view name) { layer_ = sortingLayerIndexOrDefault(name); }
  int sortingOrder() const { return order_; }
  void setSortingOrder(int order) { order_ = order; }
  SortValue sortValue() const { return {layer_, order_}; }

  // "sortingLayer" (name) and "sortingOrder", as on a renderer.
  void fields(FieldList& f) override {
    f.as<SortingLayerField>("sortingLayer", layer_);
    f("sortingOrder", order_);
  }

private:
  int layer_ = defaultSortingLayerIndex();
  int order_ = 0;
};

}  // namespace eng
