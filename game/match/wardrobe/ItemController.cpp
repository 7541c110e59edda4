/*
 * Dresses the player's model during a match and records what she wears in idItemSelected. A tap
 * enters SelectOnClick, which requests pictures; the arrival handlers put them on the renderers,
 * report the score and settle masks, draw order and one-piece against top and bottom. RemoveItem
 * goes the other way and restores default pictures. These steps share the open tab (typeID and
 * spriteRenderer), the tap serials that reject outdated pictures, and isBottomOrDressHasMask.
 * Renderers are resolved on waking and layered once on start; a tap then acts on the tab that
 * ChangeType opened last.
 */
#include "game/match/wardrobe/ItemController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/motion/Particles.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/store/PrefStore.h"
#include "game/boot/SortingLayers.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/data/settings/FirebaseController.h"
#include "game/judging/competitor/CompetitorModel.h"
#include "game/judging/competitor/RandomModel.h"
#include "game/judging/scoring/ScoreController.h"

namespace stylora {

namespace {
using eng::MaskInteraction;
constexpr int PlayerID = 0;
const char* const IS_TUT_DONE = "IS_TUT_DONE";

// thumb_top has two uses: it holds the path of a second picture, or one of these markers that
// steer the masks. Code that treats a non-empty thumb_top as a back picture has to deal with the
// markers too.
bool isBlack(const Item& i) { return i.thumb_top == LoadData::kMarkerBlack; }
bool isHead(const Item& i) { return i.thumb_top == LoadData::kMarkerItemHead; }

// Pictures shown on a renderer carry their content path (without ".bytes"), so a tree dump
// names the worn item. Shared pictures are named once, the same way by everyone.
std::shared_ptr<eng::Sprite> named(std::shared_ptr<eng::Sprite> s, const std::string& contentPath) {
  if (s && s->name.empty()) {
    std::string n = contentPath;
    if (n.size() > 6 && n.compare(n.size() - 6, 6, ".bytes") == 0) n.resize(n.size() - 6);
    s->name = n;
  }
  return s;
}

// Searches from the root of the tree that holds `from`, not below `from` itself.
eng::Node* findFrom(const eng::Node& from, const std::string& path, bool logMissing = true) {
  if (path.empty()) return nullptr;
  eng::Node* root = const_cast<eng::Node&>(from).root();
  eng::Node* n = root->find(path);
  if (!n && logMissing) eng::logError("ItemController: no node \"", path, "\" in the scene");
  return n;
}

void setInteraction(eng::SpriteRenderer* r, MaskInteraction m) {
  if (r) r->setMaskInteraction(m);
}
}  // namespace

ItemController::ItemController() {
  // A tapped item is on the model in the next frame: its built-in pictures do not wait for the
  // picture worker.
  loadItem = [](const Item& item, auto done) {
    // Without a loader the callback gets null pictures at once, which SelectOnClick handles like a
    // failed load.
    if (LoadData* ld = LoadData::instance())
      ld->LoadItem(item, std::move(done), true);
    else
      done(nullptr, nullptr);
  };
  loadSprite = [](const std::string& path, int inLocal, auto done) {
    if (LoadData* ld = LoadData::instance())
      ld->LoadSprite(path, inLocal, std::move(done), 100.f);
    else
      done(nullptr);
  };
}

// The load callbacks hold alive_ weakly and return once it has expired, so a picture that arrives
// late does not touch a destroyed controller.
ItemController::~ItemController() { *alive_ = false; }

void ItemController::fields(eng::FieldList& f) {
  f("spriteRenderers", rendererPaths_);
  f("hatMask", hatMaskPath_);
  f("shoesMask", shoesMaskPath_);
  f("sparkle", sparklePath_);
}

// A key that was not stored reads as 0, so a new player's match counts as the tutorial until 1 is
// written.
bool ItemController::isTutorialMatch() { return eng::prefs().getInt(IS_TUT_DONE, 0) != 1; }

void ItemController::onInstanceAwake() {
  // Renderers by the task file's type list.
  if (LoadData* ld = LoadData::instance()) {
    taskTypes_ = ld->taskData.types;
    typeIndex_ = indexTypes(taskTypes_);
  }
  // Missing nodes are not logged yet: SetOrderLayerItem resolves the open slots again after the
  // accessory's Init, and logs then if there is an accessory controller.
  resolveRenderers(false);
  if (!hatMaskPath_.empty()) hatMask = bind<eng::SpriteMask>("/" + hatMaskPath_);
  if (!shoesMaskPath_.empty()) shoesMask = bind<eng::SpriteMask>("/" + shoesMaskPath_);
  buildLists();
}

// Can be called repeatedly: filled slots are skipped, so a later call closes the gaps. To start
// over, the caller has to clear spriteRenderers first, as onStart does.
void ItemController::resolveRenderers(bool logMissing) {
  spriteRenderers.resize(rendererPaths_.size(), nullptr);
  for (size_t i = 0; i < rendererPaths_.size(); ++i) {
    if (spriteRenderers[i] || rendererPaths_[i].empty()) continue;
    eng::Node* n = findFrom(node(), rendererPaths_[i], logMissing);
    spriteRenderers[i] = n ? n->getComponent<eng::SpriteRenderer>() : nullptr;
  }
  // Slot i belongs to the i-th type of the task file, so the path list must keep that file's
  // order. Slots without a renderer get no entry, and renderer() then returns null for their type.
  for (size_t i = 0; i < spriteRenderers.size() && i < taskTypes_.size(); ++i)
    if (spriteRenderers[i]) typeSprite[taskTypes_[i].id] = spriteRenderers[i];
}

void ItemController::buildLists() {
  LoadData* ld = LoadData::instance();
  if (!ld) return;
  const FirebaseController* fc = FirebaseController::instance();
  wardrobe::MatchListInput in;
  in.sort = GameManager::instance() ? GameManager::instance()->settings.sortItemData : ProfileSettings{}.sortItemData;
  std::string removed;
  // These values come last and replace the sort setting taken from the profile. Without the
  // controller the price settings keep the defaults of MatchListInput.
  if (fc) {
    in.prices = {fc->itemSoftPriceRatio, fc->changeFreeItemPrice};
    in.sort = fc->sortItemData;
    removed = fc->removedItem;
  }
  in.removedItems = removed;
  in.modelID = GameManager::instance() ? GameManager::instance()->modelID : 1;
  in.winCount = GameManager::winCount();
  in.owned = GameManager::instance() ? GameManager::instance()->saveID : GameManager::GetSaveItem();
  in.tutorial = isTutorialMatch();
  in.playedCount = eng::prefs().getInt("NUMBER_MATCH_PLAYED_COUNT", 0);
  // Starts each type at 0, which means nothing is worn; the scoring lookup and the submit checks
  // read it that way.
  idItemSelected.clear();
  for (const Types& t : taskTypes_) idItemSelected[t.id] = 0;
  // The wardrobe's own copy: the loader's lists stay as they were parsed.
  catalogOrder_.clear();
  itemData = wardrobe::buildMatchLists(ld->itemData, in, &catalogOrder_);
}

void ItemController::onStart() {
  // A scene started on its own (no match set up) meets the loader before its task file settled.
  if (taskTypes_.empty() && LoadData::instance() && !LoadData::instance()->taskData.types.empty()) {
    typeSprite.clear();
    spriteRenderers.clear();
    onInstanceAwake();
    if (CompetitorModel* bot = CompetitorModel::instance()) bot->onInstanceAwake();
  }
  SetOrderLayerItem();
}

// The context points into the loader's own tables, so it must not outlive the loader. Its two
// functions look the controller up at each call and therefore report the outfit of that moment, or
// 0 and false when there is no controller.
ScoringContext wardrobeScoringContext() {
  ScoringContext ctx;
  if (LoadData* ld = LoadData::instance()) {
    ctx.types = &ld->taskData.types;
    ctx.task = &ld->task;
    ctx.factors = &ld->topicsFactorTypes;
    ctx.typeData = &ld->typeData;
  }
  ctx.selectedItem = [](int type) {
    ItemController* ic = ItemController::instance();
    if (!ic) return 0;
    auto it = ic->idItemSelected.find(type);
    return it == ic->idItemSelected.end() ? 0 : it->second;
  };
  ctx.dressShown = [] {
    ItemController* ic = ItemController::instance();
    eng::SpriteRenderer* r = ic ? ic->renderer(TypeID::DressSet) : nullptr;
    return r && r->node().activeSelf();
  };
  return ctx;
}

int ItemController::orderLayer(int type) const {
  const Types* t = typeIndex_.find(type);
  return t ? t->order_layer : 0;
}

eng::SpriteRenderer* ItemController::renderer(int type) const {
  auto it = typeSprite.find(type);
  return it == typeSprite.end() ? nullptr : it->second;
}

// The back part is the first child of a type's renderer, so the order of children in the scene
// matters here.
eng::SpriteRenderer* ItemController::back(eng::SpriteRenderer* r) const {
  if (!r) return nullptr;
  eng::Node* c = r->node().child(0);
  return c ? c->getComponent<eng::SpriteRenderer>() : nullptr;
}

eng::SpriteMask* ItemController::hatChildMask() const {
  if (!hatMask || !hatMask->node().child(0)) return nullptr;
  return hatMask->node().child(0)->getComponent<eng::SpriteMask>();
}

SubTypeController* ItemController::accessory() const {
  eng::SpriteRenderer* r = renderer(TypeID::Accessory);
  return r ? r->node().getComponent<SubTypeController>() : nullptr;
}

void ItemController::play(const char* clip) {
  if (hooks.playSound)
    hooks.playSound(clip);
  else
    eng::audio().playSound(clip);
}

void ItemController::setScore(int type, const Item& item) {
  if (ScoreController::instance()) ScoreController::instance()->SetScore(PlayerID, type, item);
}
void ItemController::removeScore(int type) {
  if (ScoreController::instance()) ScoreController::instance()->RemoveScore(type);
}

// Shows the model's default picture for a type, or empties the renderer when there is none.
// worldPosition chooses the space for the stored position: HideShowDressSet passes true,
// RemoveItem passes false.
void ItemController::restoreDefault(int type, bool worldPosition) {
  eng::SpriteRenderer* r = renderer(type);
  if (!r) return;
  RandomModel* rm = RandomModel::instance();
  const DefaultItemData* d = rm ? rm->defaultOf(type) : nullptr;
  if (!d) {
    r->setSprite(nullptr);
    return;
  }
  r->setSprite(d->sprite);
  if (worldPosition)
    r->node().setPosition(d->position());
  else
    r->node().setLocalPosition(d->position());
}

// ---------------------------------------------------------------- layering

void ItemController::SetOrderLayerItem() {
  // A second call stops here. Otherwise the end of this method would hide top and bottom again on
  // a model that already wears them.
  if (layered_) return;
  layered_ = true;
  CompetitorModel* bot = CompetitorModel::instance();
  auto botRenderer = [&](int type) -> eng::SpriteRenderer* {
    if (!bot) return nullptr;
    auto it = bot->typeSprite.find(type);
    return it == bot->typeSprite.end() ? nullptr : it->second;
  };
  for (const Types& t : taskTypes_) {
    eng::SpriteRenderer* mine = renderer(t.id);
    eng::SpriteRenderer* theirs = botRenderer(t.id);
    if (mine)
      if (auto* c = mine->node().getComponent<ChangeOrderLayerItem>()) c->SetOrderLayer(t.order_layer, "DressUp");
    if (theirs)
      if (auto* c = theirs->node().getComponent<ChangeOrderLayerItem>()) c->SetOrderLayer(t.order_layer, "Bot Competitor");
    // A type's first child (its back part, or a painted type's default) sorts on its model's
    // layer: the competitor's must not sort on the player's.
    for (eng::SpriteRenderer* r : {mine, theirs})
      if (eng::SpriteRenderer* b = back(r)) b->setSortingLayerIndex(r->sortingLayer());
    if (t.id == TypeID::Shoes) {
      for (eng::SpriteMask* m : {shoesMask, bot ? bot->shoesMask : nullptr}) {
        if (!m) continue;
        // The mask spans both garments that shoes can overlap. With DressSet at 20 and Bottom at
        // 10, for example, it reaches from 9 to 21.
        m->setFrontSortingOrder(orderLayer(TypeID::DressSet) + 1);
        m->setBackSortingOrder(orderLayer(TypeID::Bottom) - 1);
      }
    } else if (t.id == TypeID::Accessory) {
      // The second argument tells the models apart: 0 for the player, 1 for the competitor.
      if (SubTypeController* s = accessory()) s->Init(TypeID::Accessory, 0, taskTypes_);
      if (theirs)
        if (auto* s = theirs->node().getComponent<SubTypeController>()) s->Init(TypeID::Accessory, 1, taskTypes_);
      // The sub-types' own tabs draw on these sub-items: their renderer slots point there.
      resolveRenderers(accessory() != nullptr);
      if (bot) bot->resolveRenderers(bot->accessory() != nullptr);
    } else if (t.category == "dress_up" || t.id == TypeID::Hair) {
      for (eng::SpriteRenderer* r : {mine, theirs})
        if (eng::SpriteRenderer* b = back(r)) b->setSortingOrder(-t.order_layer);
    }
  }
  // The competitor's masks work on her own layer, as her back parts do.
  if (bot)
    for (eng::SpriteMask* m : {bot->hatMask, bot->shoesMask}) {
      if (!m) continue;
      m->setSortingLayer(layers::BotCompetitor);
      if (eng::Node* c = m->node().child(0))
        if (auto* cm = c->getComponent<eng::SpriteMask>()) cm->setSortingLayer(layers::BotCompetitor);
    }
  int hair = orderLayer(TypeID::Hair);
  std::vector<eng::SpriteMask*> hats = {hatMask};
  if (bot) hats.push_back(bot->hatMask);
  for (eng::SpriteMask* m : hats) {
    if (!m) continue;
    // The mask encloses the hair's order alone, and its child does the same for the back hair.
    // With hair at 30 the mask spans 29 to 31 and the child -31 to -29, around the back hair at
    // -30.
    m->setFrontSortingOrder(hair + 1);
    m->setBackSortingOrder(hair - 1);
    if (eng::Node* c = m->node().child(0))
      if (auto* cm = c->getComponent<eng::SpriteMask>()) {
        cm->setFrontSortingOrder(1 - hair);
        cm->setBackSortingOrder(-hair - 1);
      }
  }
  // The model starts in her default one-piece picture.
  for (int t : {TypeID::Top, TypeID::Bottom})
    if (eng::SpriteRenderer* r = renderer(t)) r->node().setActive(false);
}

// Moves the whole outfit to another sorting layer. The orders inside the layer stay untouched, so
// the stacking set up by SetOrderLayerItem is kept.
void ItemController::SetOrderLayerResultScene(std::string_view layer) {
  for (const Types& t : taskTypes_) {
    eng::SpriteRenderer* r = renderer(t.id);
    if (!r) continue;
    if (t.id == TypeID::Shoes) {
      r->setSortingLayer(layer);
      if (shoesMask) shoesMask->setSortingLayer(layer);
    } else if (t.id == TypeID::Accessory) {
      // Worn accessories are drawn by the sub-items and their backs, so those are moved and the
      // accessory's own renderer is left alone.
      if (SubTypeController* s = accessory())
        for (SubTypeItem* sub : s->subTypeItems) {
          if (sub->spriteRenderer) sub->spriteRenderer->setSortingLayer(layer);
          if (auto* b = sub->backRenderer()) b->setSortingLayer(layer);
        }
    } else if (t.id == TypeID::Lens) {
      r->setSortingLayer(layer);
    } else if (t.category == "make_up" && t.id != TypeID::Hair) {
      // Painted types: the renderer and every paint object under it.
      r->setSortingLayer(layer);
      for (auto& ch : r->node().children())
        for (auto* cr : ch->getComponentsInChildren<eng::SpriteRenderer>(true)) cr->setSortingLayer(layer);
    } else {
      r->setSortingLayer(layer);
      if (auto* b = back(r)) b->setSortingLayer(layer);
    }
  }
  // The hat masks go along with the hair they clip, since a mask has to work on the layer of its
  // pictures.
  if (hatMask) hatMask->setSortingLayer(layer);
  if (auto* c = hatChildMask()) c->setSortingLayer(layer);
}

// ---------------------------------------------------------------- tabs

void ItemController::ChangeType(int _typeID) {
  // The new epoch makes item pictures requested on the old tab outdated. The callback of a painted
  // type does not look at the epoch; for it, isLoadDone turns away a tool picture that arrives
  // before the next tap.
  isLoadDone = true;
  ++typeEpoch_;
  if (hooks.stopMakeupTutorial) hooks.stopMakeupTutorial();
  if (isFirst)
    isFirst = false;
  else
    play("tap_category");
  if (GameManager::instance() ? GameManager::instance()->isVibrationOn : true) {
    if (hooks.haptic)
      hooks.haptic(true);
    else
      eng::device().haptic(eng::HapticPreset::Selection);
  }
  // Try-on: leaving a tab takes off a worn item that is neither owned nor hired.
  if (!isTutorialMatch() && typeID > 0) {
    int worn = idItemSelected.count(typeID) ? idItemSelected[typeID] : 0;
    if (worn > 0) {
      auto it = itemData.find(typeID);
      if (it != itemData.end())
        for (const Item& i : it->second)
          if (i.id == worn && i.price >= 1) {
            RemoveItem(true, 0);
            break;
          }
    }
  }
  // Accessories are recorded under their sub-types, so the check above finds nothing worn on that
  // tab; this call covers them.
  RemoveUnpairSubTypeItem();
  typeID = _typeID;
  if (hooks.makeupToolMoveOff) hooks.makeupToolMoveOff();
  if (const Types* t = typeOf(typeID); t && t->category == "make_up" && hooks.drawChangeType) hooks.drawChangeType(typeID);
  // Must change together with typeID: the arrival handlers draw on spriteRenderer and use typeID
  // to decide the rules for it.
  spriteRenderer = renderer(typeID);
  if (hooks.refreshItemScrollView) hooks.refreshItemScrollView(0.6f);
  if (hooks.closeBuyPopup) hooks.closeBuyPopup();
  if (hooks.reloadBrowser) hooks.reloadBrowser();
  if (hooks.setTypeButtonsInteractable) hooks.setTypeButtonsInteractable(false);
  SetCurrentType();
}

void ItemController::SetCurrentType() {
  if (hooks.markCurrentTab) hooks.markCurrentTab(mode, typeID);
}

// ---------------------------------------------------------------- putting on

void ItemController::SelectOnClick(int itemIndex, std::function<void()> action, ItemCellView* cell) {
  auto list = itemData.find(typeID);
  if (list == itemData.end() || itemIndex < 0 || size_t(itemIndex) >= list->second.size()) {
    eng::logWarning("SelectOnClick: no item ", itemIndex, " in type ", typeID);
    return;
  }
  play("tap_item");
  if (GameManager::instance() ? GameManager::instance()->isVibrationOn : true) {
    if (hooks.haptic)
      hooks.haptic(false);
    else
      eng::device().haptic(eng::HapticPreset::LightImpact);
  }
  isLoadDone = false;
  // A copy, so the callbacks do not depend on the list staying as it is until the picture arrives.
  const Item item = list->second[size_t(itemIndex)];
  const Types* type = typeOf(typeID);
  const bool makeUpCategory = type && type->category == "make_up";
  // The serial stands for this tap, the epoch for this visit to the tab. After taps 7 and 8 on two
  // dresses lastTap_ holds 8, so the picture of tap 7 is dropped even if it arrives last.
  const uint64_t serial = ++tapSerial_, epoch = typeEpoch_;
  std::weak_ptr<bool> alive = alive_;

  if (mode == Mode::DressUp || !makeUpCategory) {
    int key = typeID;
    if (typeID == TypeID::Accessory) {
      // Unpaid accessories come off before the next one goes on. Taps are then tracked by
      // sub-type, so that a tap on a hat does not outdate a picture still loading for another
      // sub-type.
      RemoveUnpairSubTypeItem();
      key = GetAccessoryChildType(item.id);
    }
    lastTap_[key] = serial;
    if (cell) cell->setLoading(true);
    loadItem(item, [this, alive, item, key, serial, epoch, action, cell](std::shared_ptr<eng::Sprite> front,
                                                                          std::shared_ptr<eng::Sprite> backPic) {
      // Has to be the first check, because the ones after it read members of the controller.
      if (alive.expired()) return;
      bool stale = epoch != typeEpoch_ || lastTap_[key] != serial;
      if (stale || !front) {
        // A later tap of the type wins; a picture that failed keeps the item worn before.
        if (cell) cell->setLoading(false);
        // A failure of the latest tap ends the load. An outdated one leaves isLoadDone alone, as
        // that flag now belongs to the newer tap.
        if (!front && !stale) {
          eng::logWarning("Item ", item.id, ": its picture did not load; the model keeps what she wore");
          isLoadDone = true;
        }
        return;
      }
      dressUpArrived(item, key, named(front, item.image), named(backPic, item.thumb_top), action);
      if (cell) cell->setLoading(false);
    });
    return;
  }

  // Make-up mode.
  if (typeID == TypeID::Hair || typeID == TypeID::Lens) {
    lastTap_[typeID] = serial;
    if (cell) cell->setLoading(true);
    loadItem(item, [this, alive, item, serial, epoch, action, cell](std::shared_ptr<eng::Sprite> front,
                                                                    std::shared_ptr<eng::Sprite> backPic) {
      if (alive.expired()) return;
      if (cell) cell->setLoading(false);
      // Hair and lens arrivals also need isLoadDone to be false, as the tap left it; ChangeType
      // and hairLensArrived set it to true.
      if (epoch != typeEpoch_ || lastTap_[typeID] != serial || isLoadDone) return;
      if (!front) {
        eng::logWarning("Item ", item.id, ": its picture did not load; the model keeps what she wore");
        isLoadDone = true;
        return;
      }
      hairLensArrived(item, named(front, item.image), named(backPic, item.thumb_top), action);
    });
    return;
  }
  // Painted types count as worn from the tap on.
  idItemSelected[typeID] = item.id;
  // An item without a tool picture ends here: it is recorded as worn, but arms no tool, sets no
  // score and does not run action.
  if (item.thumb_top.empty()) return;
  if (hooks.makeupToolMoveOn) hooks.makeupToolMoveOn();
  lastTap_[typeID] = serial;
  // typeID may name another tab by the time the picture arrives, so the callback keeps the type of
  // the tap.
  const int paintedType = typeID;
  loadSprite(item.thumb_top, item.in_local, [this, alive, item, serial, paintedType](std::shared_ptr<eng::Sprite> s) {
    if (alive.expired() || isLoadDone || lastTap_[paintedType] != serial) return;
    isLoadDone = true;
    if (!s) {
      eng::logWarning("Item ", item.id, ": its tool picture did not load");
      return;
    }
    setScore(paintedType, item);
    tool = named(s, item.thumb_top);
    if (hooks.armTool) hooks.armTool(paintedType, tool);
  });
  // Runs without waiting for the tool picture; the other two paths call action after the picture
  // is on the model.
  if (action) action();
}

// Clips the hair to the hat: a mask made from the hat's picture goes on the hat mask and its
// child, and front and back hair then show inside it. Both callers pass the world position of the
// hat's node as localPosition, and it is applied as a world position.
void ItemController::hatMaskStep(const Item& hat, const eng::Sprite& picture, eng::Vec2 localPosition) {
  (void)hat;
  if (!hatMask) return;
  auto mask = LoadData::LoadMask(picture);
  hatMask->setSprite(mask);
  if (auto* c = hatChildMask()) c->setSprite(mask);
  eng::SpriteRenderer* hair = renderer(TypeID::Hair);
  setInteraction(hair, MaskInteraction::VisibleInsideMask);
  setInteraction(back(hair), MaskInteraction::VisibleInsideMask);
  hatMask->node().setActive(true);
  // The mask sits beside the type renderers, not under them: place it where the hat is.
  hatMask->node().setPosition(localPosition);
}

// Undoes hatMaskStep. Hair left as visible inside the mask would disappear once the mask is off,
// so both changes belong together.
void ItemController::hatUnmaskStep() {
  if (hatMask) hatMask->node().setActive(false);
  eng::SpriteRenderer* hair = renderer(TypeID::Hair);
  setInteraction(hair, MaskInteraction::None);
  setInteraction(back(hair), MaskInteraction::None);
}

// Lifts the shoes above the one-piece and clips the garment named by key to the shoes' mask. With
// DressSet at 20 the shoes sort at 21, also when key is Bottom.
void ItemController::shoesOverStep(int key) {
  if (eng::SpriteRenderer* s = renderer(TypeID::Shoes)) s->setSortingOrder(orderLayer(TypeID::DressSet) + 1);
  setInteraction(renderer(key), MaskInteraction::VisibleInsideMask);
}

// Puts a loaded picture on the open tab's renderer; front must not be null, since the mask steps
// dereference it. The sprite is set before ChangePosition, which measures the renderer for the
// sparkle. HideShowDressSet comes last and settles which garments show.
void ItemController::dressUpArrived(const Item& item, int key, std::shared_ptr<eng::Sprite> front,
                                    std::shared_ptr<eng::Sprite> backPic, std::function<void()> action) {
  const bool hasBack = !item.thumb_top.empty();
  if (typeID == TypeID::Accessory) {
    SubTypeController* acc = accessory();
    SubTypeItem* sub = acc ? acc->find(key) : nullptr;
    if (!sub || !sub->spriteRenderer) {
      eng::logWarning("Item ", item.id, ": no accessory sub-item for type ", key);
      return;
    }
    sub->spriteRenderer->setSprite(front);
    sub->node().setActive(true);
    ChangePosition(sub->spriteRenderer, RenderPosition(item.pos_x, item.pos_y));
    // Recorded under the sub-type rather than Accessory, so accessories of different sub-types can
    // be worn together.
    idItemSelected[key] = item.id;
    setScore(key, item);
    eng::SpriteRenderer* subBack = sub->backRenderer();
    // Such a hat leaves the hair whole. Its thumb_top is a marker and not a picture path, so the
    // back part is emptied.
    if (key == TypeID::Hat && isHead(item)) {
      hatUnmaskStep();
      if (subBack) subBack->setSprite(nullptr);
    } else {
      if (key == TypeID::Hat) hatMaskStep(item, *front, sub->node().position());
      if (subBack) {
        subBack->setSprite(hasBack ? backPic : nullptr);
        subBack->node().setActive(hasBack);
      }
    }
  } else {
    if (!spriteRenderer) return;
    spriteRenderer->setSprite(front);
    ChangePosition(spriteRenderer, RenderPosition(item.pos_x, item.pos_y));
    idItemSelected[key] = item.id;
    setScore(typeID, item);
    if (eng::SpriteRenderer* b = back(spriteRenderer)) {
      b->setSprite(backPic);
      b->node().setActive(hasBack);
    }
    eng::SpriteRenderer* shoes = renderer(TypeID::Shoes);
    const bool shoesMaskOn = shoesMask && shoesMask->node().activeInHierarchy();
    switch (typeID) {
      case TypeID::DressSet:
        if (isBlack(item)) {
          // The marker made hasBack true, so the back part that was switched on above is turned
          // off again.
          if (eng::SpriteRenderer* b = back(spriteRenderer)) b->node().setActive(false);
          if (shoesMaskOn) shoesOverStep(TypeID::DressSet);
          // Set even while no shoes mask is up: masked shoes put on later read this flag to learn
          // that the garment has to be clipped.
          isBottomOrDressHasMask = true;
        } else {
          if (shoes) shoes->setSortingOrder(orderLayer(TypeID::Shoes));
          setInteraction(renderer(TypeID::DressSet), MaskInteraction::None);
          isBottomOrDressHasMask = false;
        }
        break;
      case TypeID::Bottom:
        if (isBlack(item)) {
          if (shoesMaskOn) shoesOverStep(TypeID::Bottom);
          isBottomOrDressHasMask = true;
        } else {
          setInteraction(renderer(TypeID::Bottom), MaskInteraction::None);
          if (shoes) shoes->setSortingOrder(orderLayer(TypeID::Shoes));
          isBottomOrDressHasMask = false;
        }
        break;
      case TypeID::Shoes:
        if (isBlack(item) && shoesMask) {
          shoesMask->setSprite(LoadData::LoadMask(*front));
          shoesMask->node().setActive(true);
          // The flag does not say which garment is meant, so both are clipped, and the break skips
          // the reset below. Without a flagged garment, masked shoes take the reset as well and
          // sort at their normal order.
          if (isBottomOrDressHasMask) {
            if (shoes) shoes->setSortingOrder(orderLayer(TypeID::DressSet) + 1);
            setInteraction(renderer(TypeID::Bottom), MaskInteraction::VisibleInsideMask);
            setInteraction(renderer(TypeID::DressSet), MaskInteraction::VisibleInsideMask);
            break;
          }
        } else if (shoesMask) {
          shoesMask->node().setActive(false);
        }
        if (shoes) shoes->setSortingOrder(orderLayer(TypeID::Shoes));
        setInteraction(renderer(TypeID::Bottom), MaskInteraction::None);
        setInteraction(renderer(TypeID::DressSet), MaskInteraction::None);
        break;
      case TypeID::Hat:
        if (isHead(item))
          hatUnmaskStep();
        else
          hatMaskStep(item, *front, spriteRenderer->node().position());
        break;
      default: break;
    }
  }
  if (action) action();
  HideShowDressSet();
}

void ItemController::hairLensArrived(const Item& item, std::shared_ptr<eng::Sprite> front,
                                     std::shared_ptr<eng::Sprite> backPic, std::function<void()> action) {
  if (!spriteRenderer) return;
  spriteRenderer->setSprite(front);
  // Hair moves to the item's position; a lens stays where its renderer is.
  if (typeID == TypeID::Hair) ChangePosition(spriteRenderer, RenderPosition(item.pos_x, item.pos_y));
  idItemSelected[typeID] = item.id;
  setScore(typeID, item);
  HideShowDressSet();
  if (typeID == TypeID::Hair) {
    setScore(typeID, item);
    if (eng::SpriteRenderer* b = back(spriteRenderer)) {
      bool has = !item.thumb_top.empty();
      b->setSprite(has ? backPic : nullptr);
      b->node().setActive(has);
    }
  }
  isLoadDone = true;
  if (action) action();
}

// Keeps the one-piece and the top and bottom exclusive, going by the open tab; other tabs change
// nothing. The side that is hidden also loses its record, because scoring and submit read
// idItemSelected: wearing dress 5 and putting on top 9 leaves DressSet at 0 and Top at 9.
void ItemController::HideShowDressSet() {
  eng::SpriteRenderer* dress = renderer(TypeID::DressSet);
  eng::SpriteRenderer* top = renderer(TypeID::Top);
  eng::SpriteRenderer* bottom = renderer(TypeID::Bottom);
  if (typeID == TypeID::Top || typeID == TypeID::Bottom) {
    if (dress) dress->node().setActive(false);
    restoreDefault(TypeID::DressSet, true);
    setInteraction(dress, MaskInteraction::None);
    idItemSelected[TypeID::DressSet] = 0;
    if (top) top->node().setActive(true);
    if (bottom) bottom->node().setActive(true);
  } else if (typeID == TypeID::DressSet) {
    if (dress) dress->node().setActive(true);
    if (top) top->node().setActive(false);
    if (bottom) bottom->node().setActive(false);
    idItemSelected[TypeID::Top] = 0;
    idItemSelected[TypeID::Bottom] = 0;
    restoreDefault(TypeID::Top, true);
    restoreDefault(TypeID::Bottom, true);
    setInteraction(bottom, MaskInteraction::None);
  }
}

// ---------------------------------------------------------------- taking off

void ItemController::RemoveItem(bool isRemoveALL, int _typeID) {
  if (hooks.stopMakeupTutorial) hooks.stopMakeupTutorial();
  if (hooks.enablePreviewButton) hooks.enablePreviewButton();
  play("sfx_tap");
  if (hooks.makeupToolMoveOff) hooks.makeupToolMoveOff();
  // Read before the record is cleared, so that the cell of the item taken off can be refreshed.
  int previous = idItemSelected.count(typeID) ? idItemSelected[typeID] : 0;
  idItemSelected[typeID] = 0;
  lastTap_[typeID] = ++tapSerial_;  // a picture still on its way must not put it back on
  const Types* type = typeOf(typeID);
  eng::SpriteRenderer* r = renderer(typeID);
  if (type && type->category == "make_up") {
    if (typeID == TypeID::Hair) {
      restoreDefault(TypeID::Hair, false);
      if (auto* b = back(r)) b->node().setActive(false);
    } else if (typeID == TypeID::Lens) {
      restoreDefault(TypeID::Lens, false);
    } else if (hooks.removeDrawItem) {
      hooks.removeDrawItem(typeID);
    }
    removeScore(typeID);
    if (previous && hooks.refreshCell) hooks.refreshCell(previous);
    return;
  }
  // Empties the picture first; the switch below then restores a default for the one-piece, top,
  // bottom and shoes.
  if (typeID != TypeID::Accessory && r) r->setSprite(nullptr);
  if (typeID != TypeID::Accessory) removeScore(typeID);
  if (typeID != TypeID::Accessory) {
    if (previous && hooks.refreshCell) hooks.refreshCell(previous);
    if (auto* b = back(r)) b->node().setActive(false);
    switch (typeID) {
      case TypeID::DressSet:
        restoreDefault(TypeID::DressSet, false);
        setInteraction(r, MaskInteraction::None);
        break;
      case TypeID::Top: restoreDefault(TypeID::Top, false); break;
      case TypeID::Bottom:
        restoreDefault(TypeID::Bottom, false);
        setInteraction(r, MaskInteraction::None);
        break;
      case TypeID::Shoes:
        // Garments clipped to the shoes' mask must be set back to unmasked when it goes, or they
        // would stay hidden without it.
        if (isBottomOrDressHasMask) {
          if (shoesMask) shoesMask->node().setActive(false);
          setInteraction(renderer(TypeID::Bottom), MaskInteraction::None);
          setInteraction(renderer(TypeID::DressSet), MaskInteraction::None);
        }
        // Without shoes nothing is masked and nothing needs raising.
        if (shoesMask) shoesMask->node().setActive(false);
        if (r) r->setSortingOrder(orderLayer(TypeID::Shoes));
        restoreDefault(TypeID::Shoes, false);
        break;
      case TypeID::Hat:
        hatUnmaskStep();
        if (hatMask) hatMask->setSprite(nullptr);
        break;
      default: break;
    }
    return;
  }
  if (isRemoveALL)
    RemoveAllSubItem();
  else if (SubTypeController* acc = accessory())
    if (SubTypeItem* sub = acc->find(_typeID)) RemoveSubItem(*sub);
}

// Takes off one accessory by its own type instead of typeID, so the others stay on. The fresh
// serial also outdates a picture still loading for this sub-type.
void ItemController::RemoveSubItem(SubTypeItem& sub) {
  int type = sub.data.id;
  int previous = idItemSelected.count(type) ? idItemSelected[type] : 0;
  idItemSelected[type] = 0;
  lastTap_[type] = ++tapSerial_;
  if (previous && hooks.refreshCell) hooks.refreshCell(previous);
  if (sub.spriteRenderer) sub.spriteRenderer->setSprite(nullptr);
  if (auto* b = sub.backRenderer()) b->setSprite(nullptr);
  if (type == TypeID::Hat) {
    hatUnmaskStep();
    if (hatMask) hatMask->setSprite(nullptr);
  }
  removeScore(type);
}

void ItemController::RemoveAllSubItem() {
  if (SubTypeController* acc = accessory())
    for (SubTypeItem* sub : acc->subTypeItems)
      if (idItemSelected.count(sub->data.id) && idItemSelected[sub->data.id] > 0) RemoveSubItem(*sub);
}

// Takes off accessories that were tried on but not paid for, which are those worn with a list
// price above 0. It works while Accessory is the open tab, so ChangeType has to call it before
// typeID changes.
void ItemController::RemoveUnpairSubTypeItem() {
  if (typeID != TypeID::Accessory) return;
  if (hooks.enablePreviewButton) hooks.enablePreviewButton();
  SubTypeController* acc = accessory();
  if (!acc) return;
  for (SubTypeItem* sub : acc->subTypeItems) {
    int worn = idItemSelected.count(sub->data.id) ? idItemSelected[sub->data.id] : 0;
    if (worn <= 0) continue;
    auto list = itemData.find(sub->data.id);
    if (list == itemData.end()) continue;
    for (const Item& i : list->second)
      if (i.id == worn && i.price > 0) {
        RemoveSubItem(*sub);
        break;
      }
  }
}

// ---------------------------------------------------------------- prices

void ItemController::SetPrice(bool isBuy) {
  GameManager* gm = GameManager::instance();
  std::vector<int> owned = gm ? gm->saveID : GameManager::GetSaveItem();
  if (isBuy) {
    wardrobe::applyOwned(itemData, owned);
    // An owned item needs no hire: its hire entries go, so an expiry can never lock it again.
    if (gm) {
      bool changed = false;
      // The three hire lists run in parallel by index. With ids 4, 7, 9 and item 7 owned, entry 1
      // leaves each list and ids 4, 9 remain. After an erase i stays, because the next entry has
      // moved into its place; the size checks allow for shorter time and price lists.
      for (size_t i = 0; i < gm->saveHireID.size();) {
        if (std::find(owned.begin(), owned.end(), gm->saveHireID[i]) == owned.end()) {
          ++i;
          continue;
        }
        gm->saveHireID.erase(gm->saveHireID.begin() + long(i));
        if (i < gm->saveHireTime.size()) gm->saveHireTime.erase(gm->saveHireTime.begin() + long(i));
        if (i < gm->saveOldPrice.size()) gm->saveOldPrice.erase(gm->saveOldPrice.begin() + long(i));
        changed = true;
      }
      if (changed) gm->SetHireItem();
    }
    return;
  }
  wardrobe::applyHired(itemData, gm ? gm->saveHireID : std::vector<int>{}, owned);
}

// Here id is a position in the open tab's list, not an item's id; one outside the list is ignored.
void ItemController::SetPriceItem(int id, int price) {
  auto list = itemData.find(typeID);
  if (list == itemData.end() || id < 0 || size_t(id) >= list->second.size()) return;
  list->second[size_t(id)].price = price;
}

void ItemController::BuyItemOnClick(int id, int coinRequire, int priceUnit, ItemCellView* cell) {
  currentItemIndex = id;
  if (hooks.openBuyPopup) hooks.openBuyPopup(id, coinRequire, priceUnit, cell);
}

// Searches the lists of the types whose parent is Accessory and returns the type that holds the
// item, or -1. The first match ends the search, so an item id should occur under one sub-type.
int ItemController::GetAccessoryChildType(int itemID) const {
  for (const auto& [type, items] : itemData) {
    const Types* t = typeOf(type);
    if (!t || t->parent_id != TypeID::Accessory) continue;
    for (const Item& i : items)
      if (i.id == itemID) return type;
  }
  return -1;
}

// ---------------------------------------------------------------- submit

bool ItemController::CheckHaveMakeup() const {
  return wardrobe::wearsMakeup([this](int t) {
    auto it = idItemSelected.find(t);
    return it != idItemSelected.end() && it->second > 0;
  });
}

// Clothes are judged before make-up: an incomplete outfit gives NotFullDressed whatever make-up is
// worn. The matching hook is stored in submitAction and not run here; it is empty if that hook was
// not set.
SubmitReadiness ItemController::CheckRequireItem() {
  auto worn = [&](int t) {
    auto it = idItemSelected.find(t);
    return it != idItemSelected.end() && it->second > 0;
  };
  SubmitReadiness r = SubmitReadiness::NotFullDressed;
  if (wardrobe::fullyDressed(worn)) r = CheckHaveMakeup() ? SubmitReadiness::Submit : SubmitReadiness::NotHaveMakeup;
  switch (r) {
    case SubmitReadiness::Submit: submitAction = hooks.submit; break;
    case SubmitReadiness::NotHaveMakeup: submitAction = hooks.showNotHaveMakeupPopup; break;
    case SubmitReadiness::NotFullDressed: submitAction = hooks.notFullDressedNotice; break;
  }
  return r;
}

// Narrows the shoes' mask to the garment on show: one at order 20 gives a range of 19 to 20. The
// one-piece is taken first, then the bottom; with neither showing the range stays as it was.
void ItemController::SetShoesMask() {
  if (!shoesMask) return;
  eng::SpriteRenderer* dress = renderer(TypeID::DressSet);
  eng::SpriteRenderer* bottom = renderer(TypeID::Bottom);
  int key = 0;
  if (dress && dress->node().activeInHierarchy())
    key = TypeID::DressSet;
  else if (bottom && bottom->node().activeInHierarchy())
    key = TypeID::Bottom;
  if (!key) return;
  shoesMask->setFrontSortingOrder(orderLayer(key));
  shoesMask->setBackSortingOrder(orderLayer(key) - 1);
}

// ---------------------------------------------------------------- placement

eng::Vec2 ItemController::RenderPosition(float Px, float Py) const {
  const Types* t = typeOf(typeID);
  return wardrobe::renderPosition(wardrobe::placedOnFourTimesCanvas(typeID, t ? t->category : ""), Px, Py);
}

// Places the picture and sets off the sparkle around it, sized by the picture's bounds. A lens is
// placed without a sparkle.
void ItemController::ChangePosition(eng::SpriteRenderer* obj, eng::Vec2 pos) {
  if (!obj) return;
  obj->node().setLocalPosition(pos);
  if (typeID == TypeID::Lens) return;
  // Hair positions are reduced to a fifth for the sparkle: (5, -10) puts it at (1, -2).
  eng::Vec2 at = typeID == TypeID::Hair ? eng::Vec2{0.2f * pos.x, 0.2f * pos.y} : pos;
  eng::Vec2 size = obj->worldBounds().size();
  if (hooks.playDressUpSparkle) {
    hooks.playDressUpSparkle(at, size);
    return;
  }
  if (eng::Node* n = sparklePath_.empty() ? nullptr : node().root()->find(sparklePath_))
    if (auto* p = n->getComponent<eng::ParticleSystem>()) {
      // Stopped before it is moved and resized, so the burst starts afresh at the new place.
      p->stop(true);
      n->setPosition(at);
      p->shapeScale = size;
      p->play();
    }
}

void registerItemControllerComponent() {
  eng::registerComponentType<ItemController>("ItemController");
  registerWardrobePartComponents();
}

}  // namespace stylora
