#pragma once
// The make-up tool at the side of the screen (`MakeupTool`, on the tool button; its child 0 is the
// tool picture, the cursor). Choosing a colour slides it in (the gameplay screen's slide, or its own
// on a scene without that screen) and arms it with the colour's tool picture; pressing it starts
// painting with that colour, letting go ends the stroke. Hidden or slid away under the finger, the
// stroke ends as if let go.
//
// Main thread; one per match scene. Fills the wardrobe's tool hooks while it lives.
#include <memory>

#include "engine/render/Texture.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"
#include "engine/ui/EventSystem.h"

namespace stylora {

class MakeupTool : public eng::SceneInstance<MakeupTool>, public eng::PointerDownHandler, public eng::PointerUpHandler {
public:
  eng::Vec2 oldPos{-4, 0};  // the cursor's rest position
  float slideIn = 77.5f, slideOut = -100.f, slideSeconds = 0.3f;

  ~MakeupTool() override;
  void onInstanceAwake() override;
  void onDisable() override;
  // "oldPos", "slideIn", "slideOut", "slideSeconds".
  void fields(eng::FieldList& f) override;

  // The colour `itemIndex` of `typeID` is ready: its tool picture at its own size, the press bound.
  void Arm(int typeID, int itemIndex, std::shared_ptr<eng::Sprite> picture);
  void MakeupToolMoveOn();
  void MakeupToolMoveOff();
  bool armed() const { return itemIndex_ >= 0; }
  int armedItem() const { return itemIndex_; }

  void onPointerDown(eng::PointerData& e) override;
  void onPointerUp(eng::PointerData& e) override;

private:
  eng::Node* picture() const { return node().child(0); }
  void endPress();
  int itemIndex_ = -1;
  bool pressed_ = false;
  bool hooked_ = false;
};

}  // namespace stylora
