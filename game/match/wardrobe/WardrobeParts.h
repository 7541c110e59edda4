#pragma once
// The pieces of a model the wardrobe and the competitor layer: the per-renderer order helper
// (ChangeOrderLayerItem), and the Accessory renderer's sub-items (SubTypeController, SubTypeItem),
// one per accessory sub-type, built from the scene's template when the layering is set up.
//
// Renderer anatomy, set in the scene: a type's renderer shows the front picture; child 0 ("Back")
// shows the back picture behind the body; the first eight types of the task file also carry a
// sprite mask on the renderer and a scan renderer as child 1 ("Scan").
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Node.h"
#include "game/data/catalog/Records.h"

namespace stylora {

class ChangeOrderLayerItem : public eng::Cloneable<ChangeOrderLayerItem> {
public:
  void onAwake() override;
  // Renderer order and layer; a mask on the renderer spans order+1 .. order+2 and the scan
  // renderer draws at order+2, all on the same layer.
  void SetOrderLayer(int order, std::string_view layerName);

  eng::SpriteRenderer* itemRenderer = nullptr;
  eng::SpriteMask* itemMask = nullptr;
  eng::SpriteRenderer* scanRenderer = nullptr;
};

class SubTypeItem : public eng::Cloneable<SubTypeItem> {
public:
  void Init(const Types& data, std::string_view layerName);
  eng::SpriteRenderer* backRenderer() const;

  Types data;
  ChangeOrderLayerItem* changeOrderLayer = nullptr;
  eng::SpriteRenderer* spriteRenderer = nullptr;
};

class SubTypeController : public eng::Cloneable<SubTypeController> {
public:
  // Sub-items for every type of `types` whose parent is `id`, on layer "Bot Competitor" for
  // modelType 1, else "DressUp". Runs once; a second call changes nothing.
  void Init(int id, int modelType, const std::vector<Types>& types);
  SubTypeItem* find(int subType) const;
  // Every sub-item renderer to full opacity over `seconds` (0: at once).
  void FadeSubItems(float alpha, float seconds);
  void ShowSubTypeItem() { FadeSubItems(1.f, 0.8f); }

  // "typeItemTemplate" (a prefab resource name), "content" (a child path; "" = this node),
  // "faceScale" (scale of sub-items placed on the four-times canvas).
  void fields(eng::FieldList& f) override;
  void onAwake() override;

  eng::Node* content = nullptr;
  std::string typeItemTemplate;
  std::string contentPath;
  float faceScale = 0.25f;
  std::vector<SubTypeItem*> subTypeItems;
};

// Registers the three for scene files.
void registerWardrobePartComponents();

}  // namespace stylora
