/*
 * Builds the renderers for a type's sub-items and keeps their draw order, masks and opacity in
 * step. SubTypeController::Init creates one prefab instance per child type, and SubTypeItem::Init
 * then hands that type's order to ChangeOrderLayerItem, which applies it to the picture, mask and
 * scan renderer. The resulting list serves lookups by type id and fades of the whole group, so
 * both find nothing until Init has filled it.
 */
#include "game/match/wardrobe/WardrobeParts.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/motion/Tween.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "game/match/wardrobe/WardrobeRules.h"

namespace stylora {

void ChangeOrderLayerItem::onAwake() {
  itemRenderer = node().getComponent<eng::SpriteRenderer>();
  itemMask = node().getComponent<eng::SpriteMask>();
  scanRenderer = nullptr;
  // Child 0 is the back picture (see backRenderer), so the scan renderer is looked for on child 1
  // and stays null with fewer children.
  if (node().childCount() > 1) scanRenderer = node().child(1)->getComponent<eng::SpriteRenderer>();
}

void ChangeOrderLayerItem::SetOrderLayer(int order, std::string_view layerName) {
  // A prefab built on the fly attaches components before its children exist: look again.
  onAwake();
  if (!itemRenderer) return;
  itemRenderer->setSortingOrder(order);
  itemRenderer->setSortingLayer(layerName);
  if (itemMask) {
    // For order 10 the picture sits at 10, the mask runs from 11 to 12 and the scan renderer sits
    // at 12.
    itemMask->setFrontSortingOrder(order + 2);
    itemMask->setBackSortingOrder(order + 1);
    itemMask->setSortingLayer(layerName);
    if (scanRenderer) {
      scanRenderer->setSortingOrder(order + 2);
      scanRenderer->setSortingLayer(layerName);
    }
  }
}

eng::SpriteRenderer* SubTypeItem::backRenderer() const {
  eng::Node* back = node().child(0);
  return back ? back->getComponent<eng::SpriteRenderer>() : nullptr;
}

void SubTypeItem::Init(const Types& d, std::string_view layerName) {
  data = d;
  spriteRenderer = node().getComponent<eng::SpriteRenderer>();
  changeOrderLayer = node().getComponent<ChangeOrderLayerItem>();
  if (changeOrderLayer) changeOrderLayer->SetOrderLayer(d.order_layer, layerName);
  if (auto* back = backRenderer()) {
    // Negated so that back pictures stack in reverse: orders 5 and 8 put the backs at -5 and -8.
    back->setSortingOrder(-d.order_layer);
    back->setSortingLayer(layerName);
  }
}

void SubTypeController::onAwake() {
  content = contentPath.empty() ? &node() : node().find(contentPath);
}

void SubTypeController::Init(int id, int modelType, const std::vector<Types>& types) {
  if (!content) onAwake();
  if (!content) {
    eng::logError("SubTypeController on ", node().path(), ": no content node \"", contentPath, "\"");
    content = &node();
  }
  // Only the first successful fill counts; a later call with another id or model type changes
  // nothing. If the template was missing at the first child, the list is still empty and the next
  // call tries again.
  if (!subTypeItems.empty()) return;
  std::string_view layer = modelType == 1 ? "Bot Competitor" : "DressUp";
  for (const Types& t : types) {
    if (t.parent_id != id) continue;
    eng::Node* n = eng::instantiatePrefab(typeItemTemplate, *content);
    if (!n) {
      eng::logError("SubTypeController: the sub-item template \"", typeItemTemplate, "\" is missing");
      return;
    }
    n->setName(t.name);
    if (wardrobe::placedOnFourTimesCanvas(t.id, t.category)) n->setLocalScale({faceScale, faceScale});
    auto* item = n->getComponent<SubTypeItem>();
    if (!item) item = &n->addComponent<SubTypeItem>();
    item->Init(t, layer);
    subTypeItems.push_back(item);
  }
}

SubTypeItem* SubTypeController::find(int subType) const {
  for (SubTypeItem* s : subTypeItems)
    if (s->data.id == subType) return s;
  return nullptr;
}

void SubTypeController::FadeSubItems(float alpha, float seconds) {
  for (SubTypeItem* s : subTypeItems) {
    eng::SpriteRenderer* r = s->spriteRenderer;
    if (!r) continue;
    // A fade still running on this node would keep writing its own alpha over the new one.
    eng::killTweensOf(&s->node());
    if (seconds <= 0.f) {
      eng::Color c = r->color();
      c.a = alpha;
      r->setColor(c);
      continue;
    }
    // The goal copies the current tint, so only alpha differs.
    eng::Color to = r->color();
    to.a = alpha;
    eng::tweenColor([r] { return r->color(); }, [r](eng::Color c) { r->setColor(c); }, to, seconds).target(&s->node());
  }
}

void SubTypeController::fields(eng::FieldList& f) {
  f("typeItemTemplate", typeItemTemplate);
  f("content", contentPath);
  f("faceScale", faceScale);
}

void registerWardrobePartComponents() {
  eng::registerComponentType<ChangeOrderLayerItem>("ChangeOrderLayerItem");
  eng::registerComponentType<SubTypeItem>("SubTypeItem");
  eng::registerComponentType<SubTypeController>("SubTypeController");
}

}  // namespace stylora
