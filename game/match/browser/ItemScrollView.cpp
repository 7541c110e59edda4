/*
 * Drives the strip of item cells for the wardrobe's current type. A reload, asked for through the
 * wardrobe's hooks, waits briefly, copies the type's items into Data between a take-off cell and a
 * locked placeholder, and lets the recycling list draw them. Drawing a cell sets its widgets,
 * background and tap handlers from the wardrobe's worn record and starts its thumbnail load. A tap
 * goes to the wardrobe, whose callback then redraws the cells concerned. Strip positions run one
 * ahead of wardrobe indices, except in a tutorial match, where the two extra cells are left out
 * and both agree.
 */
#include "game/match/browser/ItemScrollView.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/motion/Particles.h"
#include "engine/motion/Tween.h"
#include "engine/render/Texture.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widgets.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/loading/LoadData.h"
#include "game/data/settings/FirebaseController.h"
#include "game/match/browser/LockTooltip.h"
#include "game/match/browser/TypeTabs.h"
#include "game/match/flow/MatchSeams.h"
#include "game/match/purchase/HireTimeLeft.h"
#include "game/match/purchase/ItemPurchase.h"
#include "game/match/purchase/PopupBuyAds.h"

namespace stylora {

namespace {
template <class T>
T* part(eng::Node& cell, const char* path) {
  // A missing child and a child without the wanted component both give null, so a cell may lack
  // parts and callers test each one.
  eng::Node* n = cell.find(path);
  return n ? n->getComponent<T>() : nullptr;
}

bool paintedType(int type) {
  using namespace TypeID;
  return type == Blush || type == Eyebrows || type == Eyeshadow || type == Lips || type == Mascara;
}

// The first match teaches these five types; a tap on one of them ticks its step.
bool tutorialStepType(int type) {
  using namespace TypeID;
  return type == DressSet || type == Shoes || type == Lips || type == Lens || type == Hair;
}
}  // namespace

// ---------------------------------------------------------------- cell

void ItemCell::resolve() {
  // The lookup happens once per cell and nulls are kept too, so a part added to the cell after the
  // first getter call is not found.
  if (resolved_) return;
  resolved_ = true;
  eng::Node& n = node();
  button_ = n.getComponent<eng::Button>();
  background_ = part<eng::UiImage>(n, "Background");
  thumb_ = part<eng::UiImage>(n, "Thumb");
  price_ = n.find("Price");
  icon_ = n.find("Price/Icon");
  value_ = n.find("Price/Value");
  priceText_ = part<eng::Label>(n, "Price/Value/Text");
  unit_ = part<eng::UiImage>(n, "Price/Value/Unit");
  hireTime_ = part<eng::Label>(n, "Price/HireTime");
  lock_ = part<eng::Button>(n, "Lock");
  loading_ = n.find("Loading");
}

eng::Button* ItemCell::button() { return resolve(), button_; }
eng::UiImage* ItemCell::background() { return resolve(), background_; }
eng::UiImage* ItemCell::thumb() { return resolve(), thumb_; }
eng::Node* ItemCell::priceObject() { return resolve(), price_; }
eng::Node* ItemCell::priceIcon() { return resolve(), icon_; }
eng::Node* ItemCell::priceValue() { return resolve(), value_; }
eng::Label* ItemCell::priceText() { return resolve(), priceText_; }
eng::UiImage* ItemCell::priceUnit() { return resolve(), unit_; }
eng::Label* ItemCell::hireTime() { return resolve(), hireTime_; }
eng::Button* ItemCell::lockButton() { return resolve(), lock_; }
eng::Node* ItemCell::loading() { return resolve(), loading_; }
// Looked up on each call, unlike the parts above, so a component added to the cell later is still
// found.
HireTimeLeft* ItemCell::hireTimeLeft() { return node().getComponent<HireTimeLeft>(); }

void ItemCell::setLoading(bool shown) {
  if (eng::Node* l = loading()) l->setActive(shown);
}

// ---------------------------------------------------------------- strip

void ItemScrollView::fields(eng::FieldList& f) {
  f("bgItem", bgItem), f("bgItemSelected", bgItemSelected);
  f("lockItemToolTips", lockItemToolTipsPath), f("buyParticles", buyParticlesPath);
  f("thumbFadeSeconds", thumbFadeSeconds);
}

void ItemScrollView::onInstanceAwake() {
  // Worn ids are compared only when above 0, so -1 keeps the take-off cell from ever passing for a
  // worn item.
  RemoveItem.id = -1;
  RemoveItem.thumb_bottom = "remove_item.png.bytes";
  RemoveItem.thumb_top = "";
  RemoveItem.price = 0;
  RemoveItem.in_local = 1;
  list_ = node().getComponent<eng::RecyclingList>();
  if (!list_) eng::logError("ItemScrollView: ", node().name(), " has no RecyclingList");
  image_ = node().getComponent<eng::UiImage>();
  content_ = node().find("Content");
  bg_ = eng::loadUiSprite(bgItem);
  bgSelected_ = eng::loadUiSprite(bgItemSelected);
  // A loader set before the strip wakes is kept. With no LoadData the default answers null at
  // once, inside the loadThumb call itself, so callers must be ready for the callback to run
  // before loadThumb returns.
  if (!loadThumb)
    loadThumb = [](const std::string& path, int inLocal, std::function<void(std::shared_ptr<eng::Sprite>)> done) {
      if (LoadData* ld = LoadData::instance())
        ld->LoadSprite(path, inLocal, std::move(done), 100.f);
      else
        done(nullptr);
    };
  // The match flow opens a mode's first tab through the browser: the first one the player may open.
  matchSeams().openFirstTab = [](bool makeUp) {
    TypeTabs* row = TypeTabs::of(makeUp ? Mode::MakeUp : Mode::DressUp);
    if (!row) return false;
    row->scrollToTop();
    return row->OpenFirstTab();
  };
  matchSeams().showItemBrowser = [] {
    if (ItemScrollView* s = instance()) s->node().setActive(true);
  };
  if (list_) {
    // The list holds this callback on its own, so the weak pointer is tested before the strip is
    // touched.
    std::weak_ptr<bool> alive = alive_;
    list_->onDrawCell = [this, alive](eng::Node& n, int index, bool newOrRecycled) {
      if (!alive.expired()) drawCell(n, index, newOrRecycled);
    };
  }
  // Now, for a match flow that opens its first tab before this strip's first frame; again at the
  // start for a wardrobe that woke after the strip.
  wireWardrobe();
}

void ItemScrollView::onStart() { wireWardrobe(); }

// Runs at awake and again at start, so it must bear repeating: the plain assignments set the same
// functions again, and the guarded slots keep whatever is already there. The hooks look the strip
// or pop-up up when called instead of capturing it, and skip their work when there is none.
void ItemScrollView::wireWardrobe() {
  ItemController* ic = ItemController::instance();
  if (!ic) return;
  // The wardrobe's browser hooks; an empty slot the gameplay screen did not fill gets the strip's own.
  WardrobeHooks& h = ic->hooks;
  h.reloadBrowser = [] {
    if (ItemScrollView* s = instance()) s->RetrieveDataAndUpdate();
  };
  h.refreshCell = [](int itemId) {
    if (ItemScrollView* s = instance()) s->refreshItem(itemId);
  };
  if (!h.refreshItemScrollView)
    h.refreshItemScrollView = [](float seconds) {
      if (ItemScrollView* s = instance()) s->refreshSlide(seconds);
    };
  // The gameplay screen moves and tints the tabs when it is there; without it the tab rows do.
  if (!h.setTypeButtonsInteractable) h.setTypeButtonsInteractable = [](bool on) { TypeTabs::setAllInteractable(on); };
  if (!h.markCurrentTab)
    h.markCurrentTab = [](Mode mode, int typeID) {
      // Rows of the other mode get -1, so at most the rows of the given mode show a current tab.
      for (TypeTabs* t : TypeTabs::all()) t->SetCurrentType(t->mode == mode ? typeID : -1);
    };
  h.openBuyPopup = [](int index, int price, int priceUnit, ItemCellView* cell) {
    if (PopupBuyAds* p = PopupBuyAds::instance())
      p->InitPopup(index, price, priceUnit, cell);
    else
      eng::logWarning("No buy pop-up on this screen; item ", index, " stays a try-on");
  };
  h.closeBuyPopup = [] {
    if (PopupBuyAds* p = PopupBuyAds::instance()) p->ClosePopup();
  };
}

void ItemScrollView::onDestroy() {
  *alive_ = false;
  matchSeams().openFirstTab = nullptr;
  matchSeams().showItemBrowser = nullptr;
  ItemController* ic = ItemController::instance();
  if (!ic) return;
  ic->hooks.reloadBrowser = nullptr;
  ic->hooks.refreshCell = nullptr;
}

void ItemScrollView::RetrieveDataAndUpdate() {
  // A later type change replaces a fill still waiting.
  eng::startRoutine(Retrieve(++retrieveSerial_), &node());
}

eng::Routine ItemScrollView::Retrieve(uint64_t serial) {
  co_await eng::waitSeconds(0.2);
  if (serial != retrieveSerial_) co_return;
  ItemController* ic = ItemController::instance();
  if (!ic || !list_) co_return;
  // The type and the tutorial flag are taken once per fill and kept, because the layout of Data
  // and the step from strip position to wardrobe index depend on them until the next fill.
  typeID_ = ic->typeID;
  tutorial_ = ItemController::isTutorialMatch();
  auto it = ic->itemData.find(typeID_);
  Data.clear();
  // With three items outside the tutorial, Data holds five entries: take-off at 0, the items at 1
  // to 3 and the placeholder at 4. The item at position 3 is then index 2 in the wardrobe's list.
  if (!tutorial_) Data.push_back(RemoveItem);
  if (it != ic->itemData.end()) Data.insert(Data.end(), it->second.begin(), it->second.end());
  if (!tutorial_) Data.push_back(Item{});  // the placeholder
  recentSelectedID.clear();
  // Data must be filled and the selection map emptied before the count is set, since drawing reads
  // the first and fills the second.
  list_->setCount(count());
  int worn = 0;
  if (auto w = ic->idItemSelected.find(typeID_); w != ic->idItemSelected.end()) worn = w->second;
  int at = -1;
  if (worn > 0)
    for (int p = 0; p < count(); ++p)
      if (Data[size_t(p)].id == worn) at = p;
  // The worn item's cell comes to 0.4 of the strip; otherwise the strip starts at its beginning.
  if (at >= 0)
    list_->scrollToIndex(at, 0.4f);
  else
    list_->setHorizontalNormalizedPosition(0.f);
  // The tabs open again about 0.7 s after the request, and only the newest fill does it, so a
  // replaced fill cannot release them early.
  co_await eng::waitSeconds(0.5);
  if (serial != retrieveSerial_) co_return;
  TypeTabs::setAllInteractable(true);
}

void ItemScrollView::drawCell(eng::Node& n, int index, bool isReload) {
  ItemCell* cell = n.getComponent<ItemCell>();
  if (!cell) return;
  cell->index = index;
  UpdateHolder(*cell, isReload);
}

// Gives the key under which the worn record holds an item. Accessories are recorded by their child
// type, so several cells of that one strip can be worn at once; when the child type is not above
// 0, the strip's own type is used.
int ItemScrollView::keyOf(const Item& m) const {
  if (typeID_ != TypeID::Accessory) return typeID_;
  ItemController* ic = ItemController::instance();
  int sub = ic ? ic->GetAccessoryChildType(m.id) : -1;
  return sub > 0 ? sub : typeID_;
}

void ItemScrollView::name(ItemCell& cell, const std::string& nm) {
  // A spare cell the list keeps may still carry this name from an earlier draw: a path must find
  // the shown one.
  if (content_)
    for (auto& ch : content_->children())
      if (ch.get() != &cell.node() && ch->name() == nm) ch->setName("Item_Spare");
  cell.node().setName(nm);
}

// Drops every entry pointing to this cell, whatever its key, because a recycled cell may have been
// recorded for another item. erase returns the next iterator, which keeps the walk valid.
void ItemScrollView::forget(ItemCell* cell) {
  for (auto it = recentSelectedID.begin(); it != recentSelectedID.end();)
    it = it->second == cell ? recentSelectedID.erase(it) : std::next(it);
}

// Draws one cell from scratch for its position. With isReload the picture is loaded again under a
// new token; without it only widgets, background and handlers are redone and the picture, along
// with any load still running, stays as it is.
void ItemScrollView::UpdateHolder(ItemCell& cell, bool isReload) {
  const int p = cell.index;
  if (p < 0 || p >= count()) return;
  ItemController* ic = ItemController::instance();
  Item& m = Data[size_t(p)];
  // The strip's list is a copy: prices change in the wardrobe's (a buy, a hire, an expiry).
  if (ic && !tutorial_ && p > 0)
    if (auto it = ic->itemData.find(typeID_); it != ic->itemData.end() && size_t(p - 1) < it->second.size() &&
                                              it->second[size_t(p - 1)].id == m.id)
      m = it->second[size_t(p - 1)];
  const bool isRemove = !tutorial_ && p == 0;
  const bool isPlaceholder = !tutorial_ && p == count() - 1;
  const int key = keyOf(m);
  cell.itemId = m.id;
  name(cell, isRemove ? "Item_Remove" : isPlaceholder ? "Item_Locked" : "Item_" + std::to_string(m.id));
  forget(&cell);
  // The countdown of the item shown before must end here; widgets starts a new one if this item is
  // hired.
  if (HireTimeLeft* h = cell.hireTimeLeft()) h->Stop();
  if (isReload) {
    // Tokens are counted across the whole strip, so no two reloads share one and a late thumbnail
    // can tell that its cell has moved on.
    ++tokens_;
    cell.drawToken = tokens_;
    cell.setLoading(true);
    cell.isLoadDone = false;
    if (eng::UiImage* t = cell.thumb()) {
      eng::killTweensOf(&t->node());
      t->node().setActive(false);
      t->setColor({1, 1, 1, 0});
    }
  }
  eng::Button* b = cell.button();
  // Handlers from the previous item go first. Branches below that set none, such as the
  // placeholder's main button, thereby leave that button without an action.
  if (b) b->clearHandlers();
  if (eng::Button* lock = cell.lockButton()) lock->clearHandlers();
  auto setBg = [&](bool selected) {
    if (eng::UiImage* bg = cell.background()) bg->setSprite(selected ? bgSelected_ : bg_);
  };
  const int worn = ic && ic->idItemSelected.count(key) ? ic->idItemSelected.at(key) : 0;
  const bool isWorn = !isRemove && !isPlaceholder && m.id > 0 && worn == m.id;

  if (!tutorial_) {
    widgets(cell, m, p, false);
    if (isRemove) {
      setBg(false);
      if (b) b->setOnClick([] {
        ItemController* ic = ItemController::instance();
        if (ic && ic->itemElementInteractable) ic->RemoveItem(true, 0);
      });
    } else if (isPlaceholder) {
      setBg(false);
      if (eng::Button* lock = cell.lockButton()) {
        ItemCell* c = &cell;
        lock->setOnClick([this, c] { openTooltip(*c); });
      }
    } else if (isWorn) {
      recentSelectedID[key] = &cell;
      setBg(true);
      ItemCell* c = &cell;
      if (b) b->setOnClick([this, c, key] {
        ItemController* ic = ItemController::instance();
        if (!ic || !ic->itemElementInteractable) return;
        ic->RemoveItem(false, key);
        UpdateHolder(*c, false);
        // The redraw puts the cell back into the map if the wardrobe still records the item as
        // worn, so the cell is forgotten after it, not before.
        forget(c);
      });
    } else {
      setBg(false);
      // A price of -1 marks an item on hire and 0 one that is free to wear; both are put on
      // directly. Any other price takes the try-on path that leads to the buy step.
      if (m.price == -1 || m.price == 0) {
        tapNormal(cell, p - 1, key, false, m.price == -1);
      } else {
        tapLocked(cell, p - 1, key, m);
      }
    }
  } else {
    // The price is cleared in the wardrobe's own record as well as in the strip's copy. No
    // take-off cell is present here, so position p is the wardrobe index without the step of one.
    m.price = 0;
    if (ic)
      if (auto it = ic->itemData.find(typeID_); it != ic->itemData.end() && size_t(p) < it->second.size())
        it->second[size_t(p)].price = 0;
    if (isWorn) {
      recentSelectedID[key] = &cell;
      setBg(true);
    } else {
      setBg(false);
      widgets(cell, m, p, true);
      tapNormal(cell, p, key, true, false);
    }
  }
  // This comes after the handlers are set because a failed load clears them, and the failure can
  // be reported before loadThumb returns. Loading earlier would let the code above make an
  // unusable cell tappable again.
  if (isReload) loadThumbnail(cell, m, isPlaceholder);
}

// Shows one of the cell's states: bare, locked, on hire, priced or free. The tests run in order
// and the first match returns, so the two end cells are settled by position before their price is
// looked at.
void ItemScrollView::widgets(ItemCell& cell, const Item& m, int p, bool tutorial) {
  eng::Node* price = cell.priceObject();
  eng::Node* lock = cell.lockButton() ? &cell.lockButton()->node() : nullptr;
  auto show = [](eng::Node* n, bool on) {
    if (n) n->setActive(on);
  };
  if (tutorial || p == 0) {
    show(lock, false);
    show(price, false);
    return;
  }
  if (p == count() - 1) {
    show(lock, true);
    show(price, false);
    cell.setLoading(false);
    return;
  }
  if (m.price == -1) {
    show(lock, false);
    show(price, true);
    show(cell.priceIcon(), false);
    show(cell.priceValue(), false);
    show(cell.hireTime() ? &cell.hireTime()->node() : nullptr, true);
    // The hire date is asked for by wardrobe index, hence p - 1: the cell at position 3 counts
    // down for item 2.
    if (HireTimeLeft* h = cell.hireTimeLeft()) h->InitCounting(purchase::GetDateTimeItem(p - 1));
    return;
  }
  if (m.price != 0) {
    show(lock, false);
    show(price, true);
    show(cell.hireTime() ? &cell.hireTime()->node() : nullptr, false);
    // Without a FirebaseController the number stays hidden and only the currency icon shows. With
    // the flag on, a price of 300 in unit 1 shows "300" beside the soft icon; any unit other than
    // 1 takes the hard one.
    const bool showPrice = FirebaseController::instance() && FirebaseController::instance()->showPriceItem;
    const char* icon = m.price_unit == 1 ? "ui:icon_soft" : "ui:icon_hard";
    if (!showPrice) {
      show(cell.priceIcon(), true);
      show(cell.priceValue(), false);
      if (cell.priceIcon())
        if (auto* img = cell.priceIcon()->getComponent<eng::UiImage>()) img->setSprite(eng::loadUiSprite(icon));
    } else {
      show(cell.priceIcon(), false);
      show(cell.priceValue(), true);
      if (cell.priceText()) cell.priceText()->setText(std::to_string(m.price));
      if (cell.priceUnit()) cell.priceUnit()->setSprite(eng::loadUiSprite(icon));
    }
    return;
  }
  show(lock, false);
  show(price, false);
}

void ItemScrollView::loadThumbnail(ItemCell& cell, const Item& m, bool isPlaceholder) {
  if (m.thumb_bottom.empty()) {
    // Nothing to show (the placeholder): no picture, no spinner.
    cell.setLoading(false);
    cell.isLoadDone = true;
    return;
  }
  // Taken by value now, so the callback can compare the draw it was started for with the draw the
  // cell holds when the picture arrives.
  const uint64_t token = cell.drawToken;
  std::weak_ptr<bool> cellAlive = cell.alive();
  std::weak_ptr<bool> alive = alive_;
  ItemCell* c = &cell;
  const float fade = thumbFadeSeconds;
  loadThumb(m.thumb_bottom, m.in_local, [c, cellAlive, alive, token, isPlaceholder, fade](std::shared_ptr<eng::Sprite> s) {
    // The cell may have been drawn for another item since: that draw owns it now.
    if (cellAlive.expired() || alive.expired() || c->drawToken != token || c->isLoadDone) return;
    eng::UiImage* t = c->thumb();
    if (!s && !isPlaceholder) {
      if (t) {
        t->setSprite(nullptr);
        t->node().setActive(false);
      }
      if (eng::Button* b = c->button()) b->clearHandlers();
      c->setLoading(false);
      c->isLoadDone = true;
      eng::logWarning("Item cell ", c->node().name(), ": its thumbnail did not load; the cell cannot be chosen");
      return;
    }
    c->isLoadDone = true;
    c->setLoading(false);
    if (!t) return;
    t->setSprite(std::move(s));
    t->node().setActive(true);
    // The earlier fade has to stop before alpha goes back to 0, otherwise two tweens would write
    // the same colour.
    eng::killTweensOf(&t->node());
    t->setColor({1, 1, 1, 0});
    eng::tweenFloat([t] { return t->color().a; }, [t](float a) { t->setColor({1, 1, 1, a}); }, 1.f, fade)
        .target(&t->node());
  });
}

// Sets the tap of an item that can be worn without buying. For a hired item the makeup hint is not
// shown and an open buy pop-up is left as it is. type is the strip's type, while key may be an
// accessory's child type.
void ItemScrollView::tapNormal(ItemCell& cell, int index, int key, bool tutorial, bool hire) {
  eng::Button* b = cell.button();
  if (!b) return;
  ItemCell* c = &cell;
  const int type = typeID_;
  b->setOnClick([this, c, index, key, type, tutorial, hire] {
    ItemController* ic = ItemController::instance();
    if (!ic || !ic->itemElementInteractable) return;
    if (!hire && matchSeams().showMakeupHint) matchSeams().showMakeupHint();
    if (tutorial && tutorialStepType(type) && matchSeams().tutorialCellTapped) matchSeams().tutorialCellTapped(type);
    std::function<void()> after;
    if (!hire)
      after = [] {
        if (PopupBuyAds* p = PopupBuyAds::instance()) p->ClosePopup();
      };
    SelectItem(index, key, c, std::move(after));
    setPreviewButtonEnabled(true);
  });
}

void ItemScrollView::tapLocked(ItemCell& cell, int index, int key, const Item& m) {
  eng::Button* b = cell.button();
  if (!b) return;
  ItemCell* c = &cell;
  // Price, unit and type are copied because the cell and Data may hold something else by the time
  // of the tap or of the wardrobe's callback.
  const int price = m.price, unit = m.price_unit, type = typeID_;
  b->setOnClick([this, c, index, key, price, unit, type] {
    ItemController* ic = ItemController::instance();
    if (!ic || !ic->itemElementInteractable) return;
    std::weak_ptr<bool> cellAlive = c->alive();
    const uint64_t token = c->drawToken;
    // The item is put on first as a try-on, and the purchase opens from the callback SelectItem
    // runs afterwards. A cell recycled in between has a new token, so the purchase goes on with a
    // null holder instead of another item's cell.
    SelectItem(index, key, c, [c, cellAlive, token, index, price, unit] {
      ItemController* ic = ItemController::instance();
      if (!ic) return;
      // The buy pop-up needs the cell only while it still shows this item.
      ItemCellView* holder = !cellAlive.expired() && c->drawToken == token ? c : nullptr;
      ic->BuyItemOnClick(index, price, unit, holder);
    });
    setPreviewButtonEnabled(false);
    if (ic->hooks.stopMakeupTutorial) ic->hooks.stopMakeupTutorial();
    if (paintedType(type) && ic->hooks.makeupToolMoveOff) ic->hooks.makeupToolMoveOff();
  });
}

// Asks the wardrobe to put on the item at a wardrobe index and passes it the work to do
// afterwards. action runs even if the strip has gone by then, because it stands outside the alive
// check.
void ItemScrollView::SelectItem(int index, int typeID, ItemCell* cell, std::function<void()> action) {
  ItemController* ic = ItemController::instance();
  if (!ic) return;
  std::weak_ptr<bool> alive = alive_;
  const int itemId = cell ? cell->itemId : 0;
  // Redraws follow the wardrobe: the worn record changes when the item's pictures are on.
  auto redraw = [this, alive, itemId, typeID, action] {
    if (!alive.expired()) {
      // Tapping the item already recorded leaves its entry alone. For another item the old entry
      // is erased before the old cell is redrawn, so that the redraw alone decides whether the
      // cell belongs in the map.
      if (auto it = recentSelectedID.find(typeID); it != recentSelectedID.end() && it->second->itemId != itemId) {
        ItemCell* old = it->second;
        recentSelectedID.erase(it);
        UpdateHolder(*old, false);
      }
      refreshItem(itemId);
    }
    if (action) action();
  };
  if (cell)
    if (eng::UiImage* bg = cell->background()) bg->setSprite(bgSelected_);
  ic->SelectOnClick(index, std::move(redraw), cell);
}

void ItemScrollView::scrollToPosition(int position, float duration) {
  // position counts strip cells, the take-off cell included, and comes to rest at 0.4 of the strip
  // like the worn item after a fill.
  if (list_) list_->scrollToIndex(position, 0.4f, duration);
}

ItemCell* ItemScrollView::cellAt(int position) const {
  eng::Node* n = list_ ? list_->cellAt(position) : nullptr;
  return n ? n->getComponent<ItemCell>() : nullptr;
}

void ItemScrollView::refreshPosition(int position) {
  if (ItemCell* c = cellAt(position)) UpdateHolder(*c, false);
}

void ItemScrollView::refreshItem(int itemId) {
  if (!list_ || !content_) return;
  for (auto& ch : content_->children()) {
    // Hidden children are spare cells that keep an old index. The range check below also covers a
    // cell drawn before Data became shorter.
    if (!ch->activeSelf()) continue;
    ItemCell* c = ch->getComponent<ItemCell>();
    if (c && c->index >= 0 && c->index < count() && Data[size_t(c->index)].id == itemId) UpdateHolder(*c, false);
  }
}

void ItemScrollView::setViewportShown(bool shown) {
  if (content_) content_->setActive(shown);
}

void ItemScrollView::setTakesTaps(bool on) {
  // Affects only the strip's own picture as a tap target; the cells' buttons keep their settings.
  if (image_) image_->raycastTarget = on;
}

void ItemScrollView::playBuyParticles(ItemCell* cell) {
  eng::Node* n = buyParticlesPath.empty() ? nullptr : node().find(buyParticlesPath);
  auto* ps = n ? n->getComponent<eng::ParticleSystem>() : nullptr;
  if (!ps) return;
  if (cell) {
    auto* rt = eng::RectTransform::of(cell->node());
    // The centre of the rectangle is used where there is one, since the node's position need not
    // be its middle. With no cell the burst plays where its node stands.
    n->setPosition(rt ? rt->worldCenter() : cell->node().position());
  }
  ps->stop(true);
  ps->play();
}

void ItemScrollView::refreshSlide(float seconds) {
  if (!content_ || seconds <= 0) return;
  auto* rt = eng::RectTransform::of(*content_);
  if (!rt) return;
  // The cells rise into place from below the strip.
  eng::killTweensOf(content_);
  // The resting place is fixed at 0, not read from the content, so a slide started in the middle
  // of another still ends in the right place.
  float restY = 0.f;
  rt->setAnchoredY(restY - 160.f);
  eng::tweenFloat([rt] { return rt->anchoredPosition().y; }, [rt](float y) { rt->setAnchoredY(y); }, restY, seconds)
      .ease(eng::Ease::OutCubic)
      .target(content_);
}

void ItemScrollView::openTooltip(ItemCell& cell) {
  eng::Node* root = node().root();
  // The search starts at the root itself, so a leading slash is cut: "/Canvas/Tip" is looked up as
  // "Canvas/Tip".
  eng::Node* n = root ? root->find(lockItemToolTipsPath.size() && lockItemToolTipsPath[0] == '/' ? lockItemToolTipsPath.substr(1)
                                                                                                : lockItemToolTipsPath)
                      : nullptr;
  LockTooltip* tip = n ? n->getComponent<LockTooltip>() : nullptr;
  if (!tip) {
    eng::logDebug("ItemScrollView: no lock tooltip on this screen");
    return;
  }
  eng::Node* anchor = cell.lockButton() ? &cell.lockButton()->node() : &cell.node();
  tip->Open(anchor->position());
}

// ---------------------------------------------------------------- preview button

void setPreviewButtonEnabled(bool on) {
  ItemController* ic = ItemController::instance();
  // The hook is called only when switching on. The button is then found through the wardrobe's
  // scene root, so without a wardrobe the button keeps its state.
  if (on && ic && ic->hooks.enablePreviewButton) ic->hooks.enablePreviewButton();
  eng::Node* root = ic ? ic->node().root() : nullptr;
  eng::Node* preview = root ? root->find("Canvas/PreviewButton") : nullptr;
  if (!preview) return;
  if (auto* b = preview->getComponent<eng::Button>()) b->setInteractable(on);
  if (eng::Node* lock = preview->find("Lock")) lock->setActive(!on);
}

}  // namespace stylora

#include "game/match/browser/ItemUnlockedList.h"
#include "game/match/browser/TypeTabs.h"

namespace stylora {
void registerBrowserComponents() {
  eng::registerComponentType<ItemScrollView>("ItemScrollView");
  eng::registerComponentType<ItemCell>("ItemCell");
  eng::registerComponentType<TypeController>("TypeController");
  eng::registerComponentType<TypeTabs>("TypeTabs");
  eng::registerComponentType<ItemUnlockedList>("ItemUnlockedList");
  eng::registerComponentType<LockTooltip>("LockTooltip");
  eng::registerComponentType<HireTimeLeft>("HireTimeLeft");
  eng::registerComponentType<PopupBuyAds>("PopupBuyAds");
}
}  // namespace stylora
