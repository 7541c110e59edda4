#pragma once
// Make-up painting on the match scene (`DrawController`): the brush size, the draw object
// template, one sub-draw per painted type and the model's two default draw objects (eyebrows and
// lips, whose canvases start fully painted so the player's strokes erase them). It follows the
// wardrobe's open tab (ChangeType), wipes a type taken off, and runs the tool's press and release.
//
// Main thread; one per match scene. Lives on the tool, and wakes with the scene even while the tool
// is hidden; the model it paints is found by path, so a scene without a model (a prefab on its own)
// simply has nothing to paint.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"
#include "game/data/catalog/Records.h"
#include "game/match/makeup/MaskControl.h"
#include "game/match/makeup/SubDrawController.h"

namespace stylora {

class DrawController : public eng::SceneInstance<DrawController> {
public:
  int drawSize = 20;  // brush radius, canvas pixels
  std::string drawObject = "scenes/prefabs/GamePlay/Paint";
  // Blush, Lips, Eyeshadow, Eyebrows, Mascara.
  std::vector<SubDrawController*> subDraws;
  SubDrawController* subDraw = nullptr;
  MaskControl* eyeBrowsDefault = nullptr;
  MaskControl* lipsDefault = nullptr;
  bool toolDown = false;  // the tool is held (between MouseDown and MouseUp)

  ~DrawController() override;
  void onInstanceAwake() override;
  void onStart() override;
  void fields(eng::FieldList& f) override;

  void ChangeType(int typeID);
  // A new draw object for item `id` (index in its type's list) under `parent`; nullptr when its
  // canvas cannot be made.
  MaskControl* InstantiateDrawObject(int id, const Item& item, std::shared_ptr<eng::Sprite> picture, eng::Node* parent);
  void ReplaceDrawObject(int id, const Item& item);
  // The sub-draw of a painted type, or nullptr.
  SubDrawController* subDrawOf(int typeID) const;

  // The tool pressed with colour `id` of the open type, and let go.
  void MouseDown(int id);
  void MouseUp();

  // A colour's place under its type renderer: the item's position on the four-times canvas,
  // with the small downward correction new objects get.
  static eng::Vec2 placement(const Item& item, bool correction);

private:
  void resolve();
  void setUp();
  void slideTabStrip(float x);
  std::vector<std::string> subDrawPaths_;
  std::string eyeBrowsDefaultPath_, lipsDefaultPath_, makeUpTabPath_ = "Canvas/MakeUpTab";
  float tabIn_ = -70.f, tabOut_ = 70.f;
  bool hooked_ = false;
};

void registerMakeupComponents();

}  // namespace stylora
