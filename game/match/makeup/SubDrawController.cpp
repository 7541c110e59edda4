/*
 * Keeps the colours painted for one make-up type and decides which of their canvases draws, erases
 * or rests. A new colour goes through a picture load, then a finish step that creates an object or
 * reuses the oldest, then ChoosedMask, which puts it last in visibleMask and sets the brushes.
 * Loads may end late, so the pending set stops double requests, the epoch drops results from
 * before a removal, and a weak pointer guards against this object being gone. The touch boxes are
 * set again shortly after each load.
 */
#include "game/match/makeup/SubDrawController.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "engine/core/Log.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Routine.h"
#include "game/data/catalog/TypeID.h"
#include "game/match/makeup/DrawController.h"
#include "game/match/wardrobe/ItemController.h"

namespace stylora {

namespace {
// Loads an item's picture through the wardrobe's loader (which tests may replace); `done` runs on
// the main thread, or at once when there is no loader.
void loadPicture(const Item& item, std::function<void(std::shared_ptr<eng::Sprite>)> done) {
  ItemController* ic = ItemController::instance();
  if (!ic || !ic->loadItem) {
    done(nullptr);
    return;
  }
  ic->loadItem(item, [done = std::move(done)](std::shared_ptr<eng::Sprite> front, std::shared_ptr<eng::Sprite>) {
    done(std::move(front));
  });
}

// True when the wardrobe has this type open. The default object's brush is touched only then.
bool wardrobeOn(int type) {
  ItemController* ic = ItemController::instance();
  return ic && ic->typeID == type;
}

// The colliders again once the new colour has settled (its tool offset may have moved meanwhile).
eng::Routine settleBoxes(SubDrawController* self, double seconds, bool withDefault) {
  co_await eng::waitSeconds(seconds);
  // The last object is looked up after the wait, so a colour chosen in the meantime is the one
  // that gets its box.
  if (MaskControl* last = self->lastVisible()) last->SetBoxPosition();
  if (!withDefault) co_return;
  if (DrawController* dc = DrawController::instance()) {
    if (self->typeID == TypeID::Eyebrows && dc->eyeBrowsDefault) dc->eyeBrowsDefault->SetBoxPosition();
    if (self->typeID == TypeID::Lips && dc->lipsDefault) dc->lipsDefault->SetBoxPosition();
  }
}
}  // namespace

// Only lips and eyebrows have a default object; for other types callers get nullptr and skip that
// part.
MaskControl* SubDrawController::defaultObject() const {
  DrawController* dc = DrawController::instance();
  if (!dc) return nullptr;
  if (typeID == TypeID::Lips) return dc->lipsDefault;
  if (typeID == TypeID::Eyebrows) return dc->eyeBrowsDefault;
  return nullptr;
}

bool SubDrawController::CheckExistItem(int id) const {
  return std::any_of(mask.begin(), mask.end(), [id](const MaskControl* m) { return m->itemID == id; });
}

// Moves the object to the end of visibleMask: with ids 1, 2, 3, choosing 1 gives 2, 3, 1. The
// order in mask does not change. An id without an object leaves the order as it is, but the
// brushes are still set.
void SubDrawController::ChoosedMask(int itemID) {
  auto last = std::find_if(mask.rbegin(), mask.rend(), [itemID](const MaskControl* m) { return m->itemID == itemID; });
  if (last != mask.rend()) {
    MaskControl* chosen = *last;
    visibleMask.erase(std::remove(visibleMask.begin(), visibleMask.end(), chosen), visibleMask.end());
    visibleMask.push_back(chosen);
  }
  SetDrawable();
}

void SubDrawController::SetDrawable() {
  // Only the open type paints, and only while the tool is held: a colour that arrives after the
  // finger let go, or after the player moved to another tab, waits with its brush up.
  DrawController* dc = DrawController::instance();
  // All three conditions matter: a controller exists, it has this type open, and the tool is held.
  // If one fails, the brushes are lifted instead.
  const bool live = dc && dc->subDraw == this && dc->toolDown;
  if (!live) {
    SetNoneDraw();
    return;
  }
  if (MaskControl* d = defaultObject(); d && d->drawable && wardrobeOn(typeID)) d->drawable->current = Status::Erase;
  // Just the last object gets Draw. With three visible colours the first two erase, which takes
  // their paint away where the newest one goes on.
  for (size_t i = 0; i < visibleMask.size(); ++i)
    if (Drawable* dr = visibleMask[i]->drawable)
      dr->current = i + 1 == visibleMask.size() ? Status::Draw : Status::Erase;
}

// Goes through mask, not just the visible objects, so no canvas keeps an active brush. The stored
// drag position is cleared too, leaving no point of the ended stroke behind.
void SubDrawController::SetNoneDraw() {
  if (MaskControl* d = defaultObject(); d && d->drawable && wardrobeOn(typeID)) {
    d->drawable->current = Status::None;
    d->drawable->previous_drag_position = {};
  }
  for (MaskControl* m : mask)
    if (m->drawable) {
      m->drawable->current = Status::None;
      m->drawable->previous_drag_position = {};
    }
}

void SubDrawController::setBoxes() {
  if (MaskControl* last = lastVisible()) last->SetBoxPosition();
  if (MaskControl* d = defaultObject()) d->SetBoxPosition();
}

void SubDrawController::InstantiateDrawObject(int itemIndex, const Item& item, eng::Node* parent) {
  // A second press of the same colour while its picture loads is dropped here; otherwise two
  // objects would be created for one id.
  if (isPending(itemIndex)) return;
  pending_.insert(itemIndex);
  // The callback may run after this object was destroyed. It therefore tests the weak pointer
  // before it touches any member, and carries the epoch of the request to compare with the current
  // one.
  std::weak_ptr<bool> alive = alive_;
  const uint64_t epoch = epoch_;
  eng::Node* under = parent ? parent : &node();
  loadPicture(item, [this, alive, epoch, itemIndex, item, under](std::shared_ptr<eng::Sprite> picture) {
    if (alive.expired()) return;
    finishCreate(itemIndex, item, std::move(picture), under, epoch != epoch_);
    // The boxes are settled only if the object really was created; a failed picture leaves nothing
    // to settle.
    if (epoch == epoch_ && CheckExistItem(itemIndex)) eng::startRoutine(settleBoxes(this, 0.2, true), &node());
  });
}

void SubDrawController::ReplaceDrawItem(int id, const Item& item) {
  if (isPending(id)) return;
  // The id being loaded is the new colour's. Which object gives way is decided only when the
  // picture arrives, from the order at that moment.
  pending_.insert(id);
  std::weak_ptr<bool> alive = alive_;
  const uint64_t epoch = epoch_;
  loadPicture(item, [this, alive, epoch, id, item](std::shared_ptr<eng::Sprite> picture) {
    if (alive.expired()) return;
    finishReplace(id, item, std::move(picture), epoch != epoch_);
    if (epoch == epoch_) eng::startRoutine(settleBoxes(this, 0.05, false), &node());
  });
}

void SubDrawController::finishCreate(int id, const Item& item, std::shared_ptr<eng::Sprite> picture, eng::Node* parent,
                                     bool stale) {
  // This must come before the erase: the same colour may have been requested again since the
  // removal, and its new pending entry has to stay.
  if (stale) return;  // the type was taken off meanwhile (which also cleared the pending list)
  pending_.erase(id);
  if (!picture) {
    eng::logWarning("Item ", item.id, ": its colour picture did not load; nothing to paint with");
    return;
  }
  DrawController* dc = DrawController::instance();
  MaskControl* m = dc ? dc->InstantiateDrawObject(id, item, std::move(picture), parent) : nullptr;
  if (!m) return;
  // The object has to be in mask and carry its id before ChoosedMask runs, because ChoosedMask
  // finds it there by id.
  mask.push_back(m);
  visibleMask.push_back(m);
  m->itemID = id;
  if (eng::SortingGroup* g = m->group())
    if (auto* r = node().getComponent<eng::SpriteRenderer>()) {
      g->setSortingOrder(r->sortingOrder());
      g->setSortingLayer(r->sortingLayerName());
    }
  ChoosedMask(id);
  setBoxes();
}

void SubDrawController::finishReplace(int id, const Item& item, std::shared_ptr<eng::Sprite> picture, bool stale) {
  if (stale) return;
  pending_.erase(id);
  if (!picture) {
    eng::logWarning("Item ", item.id, ": its colour picture did not load; the colours on the face stay");
    return;
  }
  if (visibleMask.empty()) return;
  // The front is the least recently chosen. With ids 4, 7, 2, 9, 5 and a new colour 8, the object
  // of 4 is reused and the order becomes 7, 2, 9, 5, 8.
  MaskControl* oldest = visibleMask.front();
  if (oldest->spriteRenderer) oldest->spriteRenderer->setSprite(std::move(picture));
  oldest->node().setLocalPosition(DrawController::placement(item, false));
  if (oldest->drawable) oldest->drawable->ResetCanvas();
  // Set before ChoosedMask, which searches for the new id; with the old one still in place the
  // object would stay at the front and not paint.
  oldest->itemID = id;
  ChoosedMask(id);
  if (MaskControl* last = lastVisible()) last->SetBoxPosition();
}

void SubDrawController::RemoveDrawItem() {
  // From here on, pictures requested earlier arrive with an old epoch and are dropped, so a late
  // load cannot bring a colour back after the removal.
  ++epoch_;
  pending_.clear();
  if (MaskControl* d = defaultObject(); d && d->drawable) d->drawable->DefaultItemResetCans();
  for (MaskControl* m : visibleMask) {
    if (m->drawable) m->drawable->ResetCanvas();
    if (m->spriteRenderer) m->spriteRenderer->setSprite(nullptr);
    if (m->mask) m->mask->setSprite(nullptr);
    m->node().destroy();
  }
  // The nodes were destroyed above, so both lists are emptied to leave no pointers to them.
  visibleMask.clear();
  mask.clear();
}

void SubDrawController::ChangeOrderLayer(std::string_view orderLayerName) {
  for (auto& ch : node().children())
    if (auto* g = ch->getComponent<eng::SortingGroup>()) g->setSortingLayer(orderLayerName);
}

// Runs each frame and writes a layer or order only where it differs from the renderer's. A layer
// set through ChangeOrderLayer therefore lasts only if the renderer has it as well.
void SubDrawController::onLateUpdate(float) {
  // The colours sort with their type's renderer wherever the wardrobe moves it (its order from the
  // task file, the result's layers).
  auto* r = node().getComponent<eng::SpriteRenderer>();
  if (!r) return;
  for (auto& ch : node().children())
    if (auto* g = ch->getComponent<eng::SortingGroup>()) {
      if (g->sortingLayer() != r->sortingLayer()) g->setSortingLayer(r->sortingLayerName());
      if (g->sortingOrder() != r->sortingOrder()) g->setSortingOrder(r->sortingOrder());
    }
}

}  // namespace stylora
