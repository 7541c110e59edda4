/*
 * Supplies the base pictures a model shows where nothing is worn. Waking seeds currentModel with
 * the three clothing defaults, so defaultOf can answer for them before any loading;
 * LoadDefaultItem then requests the current model's own defaults, and each arriving picture
 * replaces the entry of its type and goes onto the player's and the competitor's renderers, as far
 * as these exist at that moment.
 */
#include "game/judging/competitor/RandomModel.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "game/data/catalog/RecordJson.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/data/settings/FirebaseController.h"
#include "game/judging/competitor/CompetitorModel.h"
#include "game/match/wardrobe/ItemController.h"
#include "game/match/wardrobe/WardrobeRules.h"

namespace stylora {

// A failed load leaves a null entry, which the next call for the same name tries again; a loaded
// picture is held by the static map until the program ends.
std::shared_ptr<eng::Sprite> longLivedPicture(const std::string& resourceName) {
  static std::map<std::string, std::shared_ptr<eng::Sprite>> kept;
  if (resourceName.empty()) return nullptr;
  auto& s = kept[resourceName];
  if (!s) s = eng::Sprite::fromResource(resourceName, 100.f);
  return s;
}

RandomModel::~RandomModel() { *alive_ = false; }

void RandomModel::fields(eng::FieldList& f) {
  f("dressSetDefault", dressSetDefault);
  f("topDefault", topDefault);
  f("bottomDefault", bottomDefault);
}

void RandomModel::onInstanceAwake() {
  currentModel[TypeID::DressSet] = {longLivedPicture(dressSetDefault), -0.28f, 1.5725f, 0.f};
  currentModel[TypeID::Top] = {longLivedPicture(topDefault), -0.24875f, 2.64125f, 0.f};
  currentModel[TypeID::Bottom] = {longLivedPicture(bottomDefault), -0.31125f, 0.88875f, 0.f};
}

// The pointer leads into currentModel: a later arrival for the same type changes what it shows,
// and it must not outlive this object.
const DefaultItemData* RandomModel::defaultOf(int typeID) const {
  auto it = currentModel.find(typeID);
  return it == currentModel.end() || !it->second.sprite ? nullptr : &it->second;
}

eng::Vec2 RandomModel::RenderPosition(int typeID, float Px, float Py) {
  std::string category;
  if (LoadData* ld = LoadData::instance())
    if (const Types* t = ld->typeData.find(typeID)) category = t->category;
  return wardrobe::renderPosition(wardrobe::placedOnFourTimesCanvas(typeID, category), Px, Py);
}

namespace {
// Falls back to model 1 without a GameManager, and to the built-in model list, parsed once and
// kept, without a downloaded one. An unknown model gives an empty list, so no default is loaded.
std::vector<DefaultItem> modelDefaults() {
  int modelID = GameManager::instance() ? GameManager::instance()->modelID : 1;
  std::shared_ptr<const ModelIndex> models;
  if (const FirebaseController* fc = FirebaseController::instance()) models = fc->modelsDic;
  if (!models) {
    static const auto builtIn = [] {
      auto parsed =
          parseWrappedRecord<ModelData>(FirebaseController::builtInText("models"), "models", "built-in models");
      return std::make_shared<const ModelIndex>(indexModels(parsed ? parsed->models : std::vector<Model>{}));
    }();
    models = builtIn;
  }
  const Model* m = models->find(modelID);
  if (!m) {
    eng::logError("LoadDefaultItem: no model ", modelID);
    return {};
  }
  return m->default_items;
}

void putOn(eng::SpriteRenderer* r, const DefaultItemData& d, float scale) {
  if (!r) return;
  r->setSprite(d.sprite);
  r->node().setLocalPosition({d.position_x * scale, d.position_y * scale});
}
}  // namespace

void RandomModel::LoadDefaultItem() {
  LoadData* ld = LoadData::instance();
  if (!ld) return;
  // Expires when this object's members are destroyed, so a picture arriving later returns before
  // it touches `this`.
  std::weak_ptr<bool> alive = alive_;
  for (const DefaultItem& def : modelDefaults()) {
    std::string typeName;
    if (const Types* t = ld->typeData.find(def.type_id)) typeName = t->name;
    // The callback holds its own copies of the item and the type name, since the loop's list may
    // be gone when the picture arrives.
    ld->LoadSprite(
        def.image, 1,
        [this, alive, def, typeName](std::shared_ptr<eng::Sprite> s) {
          if (alive.expired()) return;
          if (!s) {
            eng::logWarning("Default picture of type ", def.type_id, " did not load: ", def.image);
            return;
          }
          // Named on its own sprite: the picture itself may be shared with others.
          auto named = std::make_shared<eng::Sprite>(*s);
          named->name = "default_" + typeName;
          eng::Vec2 p = RenderPosition(def.type_id, def.pos_x, def.pos_y);
          DefaultItemData d{named, p.x, p.y, 0.f};
          currentModel[def.type_id] = d;
          if (ItemController* ic = ItemController::instance()) {
            eng::SpriteRenderer* r = ic->renderer(def.type_id);
            if (r && (def.type_id == TypeID::Eyebrows || def.type_id == TypeID::Lips)) {
              // On the player's model these two types show their default on the first child, with
              // the position multiplied by 4: 0.5 becomes 2.0. Without that child nothing is
              // drawn, though currentModel already has the entry.
              eng::Node* paint = r->node().child(0);
              putOn(paint ? paint->getComponent<eng::SpriteRenderer>() : nullptr, d, 4.f);
            } else {
              putOn(r, d, 1.f);
            }
          }
          if (CompetitorModel* bot = CompetitorModel::instance()) putOn(bot->renderer(def.type_id), d, 1.f);
        },
        100.f);
  }
}

void registerRandomModelComponent() { eng::registerComponentType<RandomModel>("RandomModel"); }

}  // namespace stylora
