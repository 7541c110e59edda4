/*
 * Gives a face picture its own paintable mask and keeps the touch box in line with it. Both Init
 * paths look the child components up, load a paintable texture, set it as the mask's sprite and
 * initialise the Drawable on the same node. They differ in the reset that follows: a chosen colour
 * gets ResetCanvas, a default gets DefaultItemResetCans. SetBoxPosition needs the mask sprite, so
 * it has an effect only after a canvas was made.
 */
#include "game/match/makeup/MaskControl.h"

#include "engine/core/Log.h"
#include "engine/input/Collider.h"
#include "engine/render/PictureCache.h"
#include "game/data/loading/ContentPath.h"
#include "game/match/makeup/DragItemController.h"

namespace stylora {

namespace {
constexpr float kCanvasPixelsPerUnit = 50.f;
}

std::string maskAddressOf(std::string_view rendererName) {
  return "Mask/" + std::string(rendererName) + ".png.bytes";
}

void MaskControl::fields(eng::FieldList& f) {
  f("picture", picturePath_);
  f("mask", maskPath_);
}

// Overwrites all three pointers each time, so a child that is not found turns its pointer null. An
// empty path means this node itself.
void MaskControl::resolve() {
  // A prefab built on the fly attaches components before its children exist: look again.
  eng::Node* p = picturePath_.empty() ? &node() : node().find(picturePath_);
  eng::Node* m = maskPath_.empty() ? &node() : node().find(maskPath_);
  spriteRenderer = p ? p->getComponent<eng::SpriteRenderer>() : nullptr;
  mask = m ? m->getComponent<eng::SpriteMask>() : nullptr;
  drawable = m ? m->getComponent<Drawable>() : nullptr;
}

// Returns false before touching the mask when a component or the texture is missing, so a sprite
// already on the mask stays there. The result is the Drawable's own isInit, which callers must
// check before resetting the canvas.
bool MaskControl::makeCanvas(const std::string& maskAddress) {
  resolve();
  if (!mask || !drawable) {
    eng::logError("MaskControl on ", node().path(), ": no mask with a canvas below it");
    return false;
  }
  // The canvas is this object's own copy: painting never reaches another renderer's picture.
  const std::string resource = pictureResourceName(maskAddress);
  std::shared_ptr<eng::Texture> canvas = eng::pictures().paintable(resource);
  if (!canvas) {
    eng::logWarning("MaskControl: no paint canvas ", resource);
    return false;
  }
  auto sprite = eng::Sprite::create(std::move(canvas), kCanvasPixelsPerUnit, resource);
  mask->setSprite(sprite);
  drawable->Init();
  return drawable->isInit;
}

// The picture is set before the canvas is tried, so it stays on the renderer even when this
// returns false.
bool MaskControl::Init(std::shared_ptr<eng::Sprite> picture, const std::string& maskAddress) {
  resolve();
  if (spriteRenderer) spriteRenderer->setSprite(std::move(picture));
  if (!makeCanvas(maskAddress)) return false;
  drawable->ResetCanvas();
  return true;
}

bool MaskControl::InitDefault(const std::string& name) {
  if (!makeCanvas(maskAddressOf(name))) return false;
  // Clipped only once it has a canvas: a model without painting shows her default whole.
  if (spriteRenderer) spriteRenderer->setMaskInteraction(eng::MaskInteraction::VisibleInsideMask);
  drawable->DefaultItemResetCans();
  return true;
}

void MaskControl::SetBoxPosition() {
  if (!mask || !mask->sprite()) return;
  auto* box = mask->node().getComponent<eng::BoxCollider2D>();
  if (!box) return;
  box->size = mask->sprite()->worldSize();
  eng::Vec2 d = DragItemController::instance() ? DragItemController::instance()->deltaSize : eng::Vec2{};
  // deltaSize is divided by 100 and its y is flipped: (50, 30) gives an offset of (0.5, -0.3).
  // Without a DragItemController the box is centred on the mask.
  box->offset = {d.x / 100.f, -d.y / 100.f};
}

void MaskControl::ChangeOrderLayer(std::string_view layerName) {
  if (eng::SortingGroup* g = group()) g->setSortingLayer(layerName);
}

}  // namespace stylora
