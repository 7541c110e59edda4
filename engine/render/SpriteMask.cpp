/*
 * Binds a mask's scene-file fields to its members, with setting any range end also switching the
 * custom range on.
 */
#include "engine/render/SpriteMask.h"

#include "engine/render/SpriteField.h"

namespace eng {

void SpriteMask::fields(FieldList& f) {
  spriteFields(f, sprite_, ppu_);
  f("alphaCutoff", alphaCutoff_);
  auto customOn = [this] { custom_ = true; };
  f.as<SortingLayerField>("frontSortingLayer", front_.layer).then(customOn);
  f("frontSortingOrder", front_.order).then(customOn);
  f.as<SortingLayerField>("backSortingLayer", back_.layer).then(customOn);
  f("backSortingOrder", back_.order).then(customOn);
  // Must stay last: an explicit false here has to overwrite the true that customOn stored.
  f("customRange", custom_);
}

}  // namespace eng
