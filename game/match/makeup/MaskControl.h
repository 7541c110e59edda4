#pragma once
// One draw object (`MaskControl`): a colour's picture on the face, shown only inside its mask,
// whose picture is the paint canvas (`Drawable`). The object carries a sorting group, so its mask
// clips its own picture and nothing else. The model's default eyebrows and lips are draw objects
// too, with a canvas that starts fully painted.
//
// Main thread.
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/SortingGroup.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Fields.h"
#include "game/match/makeup/Drawable.h"

namespace stylora {

class MaskControl : public eng::Cloneable<MaskControl> {
public:
  eng::SpriteRenderer* spriteRenderer = nullptr;  // the colour's picture
  eng::SpriteMask* mask = nullptr;                // the canvas as a mask
  Drawable* drawable = nullptr;
  int itemID = -1;  // index of the item in its type's list

  // Shows `picture` and makes the canvas from the local file `maskAddress` ("Mask/Lips.png.bytes").
  // False (and the object left without a canvas) when the file gives no picture.
  bool Init(std::shared_ptr<eng::Sprite> picture, const std::string& maskAddress);
  // The default's canvas from "Mask/" + name + ".png.bytes", fully opaque.
  bool InitDefault(const std::string& name);
  // The paint collider: the canvas's size, shifted against the brush offset so the finger is over
  // the collider exactly when the tip is over the canvas.
  void SetBoxPosition();
  void ChangeOrderLayer(std::string_view layerName);
  eng::SortingGroup* group() const { return node().getComponent<eng::SortingGroup>(); }

  void onAwake() override { resolve(); }
  // "picture" and "mask": child paths ("" = this node).
  void fields(eng::FieldList& f) override;

private:
  void resolve();
  bool makeCanvas(const std::string& maskAddress);
  std::string picturePath_ = "Picture", maskPath_ = "Mask";
};

// The canvas's resource for a type renderer's name: "Mask/<name>.png.bytes".
std::string maskAddressOf(std::string_view rendererName);

}  // namespace stylora
