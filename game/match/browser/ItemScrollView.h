#pragma once
// The item strip of a match (`ItemScrollView`): under the type tabs, a horizontal recycling list of
// the open type's items in the wardrobe's order, with a remove cell first and a locked placeholder
// last (only the items, all free, during the guided first match). Each cell shows the item's
// thumbnail, its lock and price, a hire countdown, or the selected look of the worn item, and a tap
// puts the item on, takes it off, or tries a locked item on and opens the buy pop-up.
//
// Cells are reused as the strip scrolls, so every draw sets every widget, replaces the tap handler
// and renames the cell after its item (Item_<id>, Item_Remove, Item_Locked) so a script taps the
// item it means. Each draw takes a new token: a thumbnail still on its way for the cell's previous
// item is dropped when it lands. Thumbnails come from the shared picture cache, decoded off the
// main thread.
//
// Main thread. One per match scene (instance()); it fills the wardrobe's browser hooks when it
// starts and the wardrobe outlives nothing of it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/routine/Routine.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"
#include "game/data/catalog/Records.h"
#include "game/match/wardrobe/ItemController.h"

namespace eng {
class Button;
class Label;
class RecyclingList;
class UiImage;
class ParticleSystem;
struct Sprite;
}  // namespace eng

namespace stylora {

class HireTimeLeft;

// One cell of the strip (on the cell template, copied with it).
class ItemCell : public eng::Cloneable<ItemCell>, public ItemCellView {
public:
  void setLoading(bool shown) override;
  void fields(eng::FieldList&) override {}

  int index = -1;         // list position drawn last
  int itemId = 0;         // the item drawn last (-1 remove cell, 0 placeholder)
  uint64_t drawToken = 0; // the draw a thumbnail arrival must belong to
  bool isLoadDone = false;

  // The cell's parts, found on first use (a copy finds its own).
  eng::Button* button();
  eng::UiImage* background();
  eng::UiImage* thumb();
  eng::Node* priceObject();
  eng::Node* priceIcon();
  eng::Node* priceValue();
  eng::Label* priceText();
  eng::UiImage* priceUnit();
  eng::Label* hireTime();
  eng::Button* lockButton();
  eng::Node* loading();
  HireTimeLeft* hireTimeLeft();
  const std::shared_ptr<bool>& alive() const { return alive_; }
  ~ItemCell() override { *alive_ = false; }

private:
  void resolve();
  bool resolved_ = false;
  eng::Button* button_ = nullptr;
  eng::UiImage *background_ = nullptr, *thumb_ = nullptr, *unit_ = nullptr;
  eng::Node *price_ = nullptr, *icon_ = nullptr, *value_ = nullptr, *loading_ = nullptr;
  eng::Label *priceText_ = nullptr, *hireTime_ = nullptr;
  eng::Button* lock_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ItemScrollView : public eng::SceneInstance<ItemScrollView> {
public:
  using ThumbLoader =
      std::function<void(const std::string& path, int inLocal, std::function<void(std::shared_ptr<eng::Sprite>)>)>;

  // ---- set in the scene
  std::string bgItem = "ui/item_cell.png", bgItemSelected = "ui/item_cell_selected.png";
  std::string lockItemToolTipsPath = "/Canvas/LockTooltip";
  std::string buyParticlesPath = "BuyParticles";
  float thumbFadeSeconds = 0.6f;

  // ---- state
  std::vector<Item> Data;
  Item RemoveItem;                          // id -1, the remove picture
  std::map<int, ItemCell*> recentSelectedID;  // key -> the cell showing the worn item of that key

  // Fills the strip for the wardrobe's open type (0.2 s from now), jumps to the worn item and makes
  // the tabs tappable 0.5 s after.
  void RetrieveDataAndUpdate();
  // Draws one cell; isReload (a new or reused cell) reloads its thumbnail too.
  void UpdateHolder(ItemCell& cell, bool isReload);
  void SelectItem(int index, int typeID, ItemCell* cell, std::function<void()> action);

  // The list's own operations the buy path uses.
  void scrollToPosition(int position, float duration = 0.f);
  ItemCell* cellAt(int position) const;
  void refreshPosition(int position);
  // Redraws the shown cell of an item (after it was taken off, bought or hired).
  void refreshItem(int itemId);
  // The cells disappear while the buy pop-up is open; the strip's own image stops taking taps.
  void setViewportShown(bool shown);
  void setTakesTaps(bool on);
  // The buy-complete particles at a cell.
  void playBuyParticles(ItemCell* cell);
  // Slides the strip in from below (a type change).
  void refreshSlide(float seconds);

  int count() const { return int(Data.size()); }
  eng::RecyclingList* list() const { return list_; }
  // Where thumbnails come from; the content loader (and through it the shared picture cache)
  // unless a test or a benchmark sets it.
  ThumbLoader loadThumb;

  void onInstanceAwake() override;
  void onStart() override;
  void onDestroy() override;
  void fields(eng::FieldList& f) override;

private:
  void wireWardrobe();
  eng::Routine Retrieve(uint64_t serial);
  void drawCell(eng::Node& n, int index, bool isReload);
  void widgets(ItemCell& cell, const Item& m, int p, bool tutorial);
  void loadThumbnail(ItemCell& cell, const Item& m, bool isPlaceholder);
  void name(ItemCell& cell, const std::string& name);
  void forget(ItemCell* cell);
  int keyOf(const Item& m) const;
  void tapNormal(ItemCell& cell, int index, int key, bool tutorial, bool hire);
  void tapLocked(ItemCell& cell, int index, int key, const Item& m);
  void openTooltip(ItemCell& cell);

  eng::RecyclingList* list_ = nullptr;
  eng::UiImage* image_ = nullptr;
  eng::Node* content_ = nullptr;
  std::shared_ptr<eng::Sprite> bg_, bgSelected_;
  uint64_t tokens_ = 0, retrieveSerial_ = 0;
  bool tutorial_ = false;
  int typeID_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The preview button: a locked item on the model cannot be previewed until it is bought or hired.
// Enabling goes through the gameplay screen's hook when it has one; the button and its "Lock" mark
// are set directly too, so the look holds on a screen without that hook.
void setPreviewButtonEnabled(bool on);

void registerBrowserComponents();

}  // namespace stylora
