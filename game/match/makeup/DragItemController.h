#pragma once
// The make-up tool's cursor (`DragItemController`, on the tool; the cursor is the tool picture): while the tool is held
// it follows the finger, keeping the vertical distance it had from the finger at the press, so
// the finger never hides the brush tip. The brush offset it computes (`deltaSize`, canvas pixels)
// puts the paint under the tip of the tool picture of the current type.
//
// Main thread; one per match scene.
#include "engine/core/Math.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"

namespace stylora {

class DragItemController : public eng::SceneInstance<DragItemController> {
public:
  eng::Node* cursor = nullptr;  // the tool image (the tool's first child)
  eng::Vec2 mousePos{};
  eng::Vec2 deltaSize{};
  eng::Vec2 deltaPos{};
  bool isDragg = false;
  // Tip offsets per painted type, canvas pixels.
  eng::Vec2 sizeLips{10, -30}, sizeBlush{-20, -30}, sizeEyeshadow{24, -30}, sizeEyebrows{32, -30},
      sizeMascara{15, -35};
  eng::Vec2 currentSize{};

  void onInstanceAwake() override;
  void onUpdate(float dt) override;
  void StartDrag();
  void GetSize();
  // "sizeLips", "sizeBlush", "sizeEyeshadow", "sizeEyebrows", "sizeMascara" as [x, y].
  void fields(eng::FieldList& f) override;
  void resolveCursor();
};

}  // namespace stylora
