#pragma once
// The painting of one make-up type (`SubDrawController`, on the type's renderer): one draw object
// per colour chosen, at most five. The objects in `visibleMask` run from the least to the most
// recently chosen; the last one paints, the others (and the model's default of the type) erase
// under the brush, so a pixel shows at most the newest colour. A sixth colour takes over the
// least recently chosen object and clears its paint.
//
// A colour's picture may come from the server: until it arrives a press of that colour creates
// nothing more (one object per colour, never a sixth), and a picture that fails creates nothing.
//
// Main thread.
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "engine/scene/Fields.h"
#include "game/data/catalog/Records.h"
#include "game/match/makeup/MaskControl.h"

namespace stylora {

class SubDrawController : public eng::Cloneable<SubDrawController> {
public:
  std::vector<MaskControl*> mask;         // creation order
  std::vector<MaskControl*> visibleMask;  // least to most recently chosen
  int typeID = 0;                         // the painted type (set by DrawController)

  void ChoosedMask(int itemID);
  bool CheckExistItem(int id) const;
  // Loads the item's picture and creates its draw object under parent.
  void InstantiateDrawObject(int itemIndex, const Item& item, eng::Node* parent);
  // Loads the item's picture and moves the least recently chosen object over to it.
  void ReplaceDrawItem(int id, const Item& item);
  // The type taken off: every colour wiped and destroyed, the default shown in full.
  void RemoveDrawItem();
  void SetNoneDraw();
  void ChangeOrderLayer(std::string_view orderLayerName);

  // Colours whose picture is still on its way.
  bool isPending(int id) const { return pending_.count(id) > 0; }
  size_t pendingCount() const { return pending_.size(); }
  MaskControl* lastVisible() const { return visibleMask.empty() ? nullptr : visibleMask.back(); }

  void onLateUpdate(float dt) override;

  // The ends of the create and replace routines, once the picture is in (nullptr: it failed).
  // `stale`: the type was taken off while it loaded.
  void finishCreate(int id, const Item& item, std::shared_ptr<eng::Sprite> picture, eng::Node* parent, bool stale);
  void finishReplace(int id, const Item& item, std::shared_ptr<eng::Sprite> picture, bool stale);

private:
  friend class DrawController;
  void SetDrawable();
  // The default draw object of this type (eyebrows, lips), or nullptr.
  MaskControl* defaultObject() const;
  void setBoxes();
  std::set<int> pending_;
  uint64_t epoch_ = 0;  // bumped when the type is taken off: pictures on their way are dropped
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace stylora
