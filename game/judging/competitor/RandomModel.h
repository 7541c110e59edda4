#pragma once
// The model's default items (`RandomModel`): the base picture a model shows for a type when
// nothing of that type is worn, for the player's model and the competitor alike.
//
// The three clothing defaults (dress, top, bottom) are long-lived pictures that outlive every
// match screen; the others are loaded for the match from the model's default items. Pictures are
// shared by reference, so closing the screen drops only its own references.
#include <map>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"

namespace stylora {

struct DefaultItemData {
  std::shared_ptr<eng::Sprite> sprite;
  float position_x = 0.f, position_y = 0.f, position_z = 0.f;
  eng::Vec2 position() const { return {position_x, position_y}; }
};

class RandomModel : public eng::SceneInstance<RandomModel> {
public:
  ~RandomModel() override;
  void onInstanceAwake() override;
  // "dressSetDefault", "topDefault", "bottomDefault": resource names of the long-lived clothing
  // defaults.
  void fields(eng::FieldList& f) override;

  // Loads the current model's default items and puts them on both models.
  void LoadDefaultItem();
  // z is always 0 and left out.
  static eng::Vec2 RenderPosition(int typeID, float Px, float Py);
  const DefaultItemData* defaultOf(int typeID) const;

  std::map<int, DefaultItemData> currentModel;

  std::string dressSetDefault, topDefault, bottomDefault;

private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The long-lived pictures of the profile (the clothing defaults): decoded once per run and kept
// for every match; null when the resource is missing.
std::shared_ptr<eng::Sprite> longLivedPicture(const std::string& resourceName);

void registerRandomModelComponent();

}  // namespace stylora
