#include "game/match/makeup/DragItemController.h"

#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "game/data/catalog/TypeID.h"
#include "game/match/flow/MatchSeams.h"
#include "game/match/makeup/MakeupHooks.h"
#include "game/match/wardrobe/ItemController.h"

namespace stylora {

void DragItemController::fields(eng::FieldList& f) {
  f("sizeLips", sizeLips);
  f("sizeBlush", sizeBlush);
  f("sizeEyeshadow", sizeEyeshadow);
  f("sizeEyebrows", sizeEyebrows);
  f("sizeMascara", sizeMascara);
}

void DragItemController::onInstanceAwake() { resolveCursor(); }

void DragItemController::resolveCursor() {
  // The tool picture is the tool's first child; a prefab built on the fly has none at awake yet.
  if (!cursor) cursor = node().child(0);
}

void DragItemController::StartDrag() {
  resolveCursor();
  if (!cursor) return;
  // The press position is in design pixels: the world point under it is what the cursor follows.
  deltaPos = {0, cursor->position().y - eng::Input::designToWorld(eng::input().pressPosition()).y};
  isDragg = true;
  auto& h = makeupHooks();
  if (h.hideGuideHand) h.hideGuideHand();
  if (auto& eyes = matchSeams().stopEyes) eyes();
}

void DragItemController::GetSize() {
  resolveCursor();
  ItemController* ic = ItemController::instance();
  switch (ic ? ic->typeID : 0) {
    case TypeID::Lips: currentSize = sizeLips; break;
    case TypeID::Blush: currentSize = sizeBlush; break;
    case TypeID::Eyeshadow: currentSize = sizeEyeshadow; break;
    case TypeID::Eyebrows: currentSize = sizeEyebrows; break;
    case TypeID::Mascara: currentSize = sizeMascara; break;
    default: break;  // other types keep the last offset
  }
  eng::Vec2 size{};
  if (eng::RectTransform* rt = cursor ? eng::RectTransform::of(*cursor) : nullptr) size = rt->size();
  deltaSize = {size.x + currentSize.x, currentSize.y + size.y * 0.5f + deltaPos.y * 100.f};
}

void DragItemController::onUpdate(float) {
  if (!isDragg || !cursor || !eng::input().pointerDown()) return;
  mousePos = eng::input().pointerWorld() + deltaPos;
  cursor->setPosition(mousePos);
}

}  // namespace stylora
