/*
 * Dresses the competitor's figure for a match: picks an item per type, records its scores and puts
 * the pictures on the scene's renderers. RandomItem starts a round and runs choice, grading, clash
 * rules and drawing in that order. Pictures come back through callbacks, in no fixed order, and
 * arrived places each one and settles the hat and shoe masks. The item indices, the checklist of
 * drawn types and the round number are the state these steps share; a callback from an older round
 * is dropped. allDrawn reads the checklist to tell when the look is complete.
 */
#include "game/judging/competitor/CompetitorModel.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/routine/Timers.h"
#include "engine/scene/ComponentRegistry.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/data/settings/FirebaseController.h"
#include "game/judging/competitor/RandomModel.h"
#include "game/judging/scoring/ScoreController.h"
#include "game/judging/scoring/WinRateController.h"
#include "game/match/wardrobe/ItemController.h"
#include "game/match/wardrobe/WardrobeParts.h"

namespace stylora {

namespace {
using eng::MaskInteraction;
constexpr int CompetitorID = 1;

void setInteraction(eng::SpriteRenderer* r, MaskInteraction m) {
  if (r) r->setMaskInteraction(m);
}

// Gives an unnamed sprite its content path as name, less a trailing ".bytes": "shoes/a.bytes"
// becomes "shoes/a". A sprite that already has a name keeps it, and null passes through.
std::shared_ptr<eng::Sprite> named(std::shared_ptr<eng::Sprite> s, const std::string& contentPath) {
  if (s && s->name.empty()) {
    std::string n = contentPath;
    if (n.size() > 6 && n.compare(n.size() - 6, 6, ".bytes") == 0) n.resize(n.size() - 6);
    s->name = n;
  }
  return s;
}

// For these types arrived stops after placing the front picture, so a first child under their
// renderer is never touched.
bool noBackPart(int type) {
  using namespace TypeID;
  return type == Blush || type == Eyebrows || type == Eyeshadow || type == Lens || type == Lips || type == Mascara;
}
}  // namespace

// The default loader can be replaced through loadItem. Without a LoadData it answers at once with
// two nulls, which leaves the type marked as not drawn.
CompetitorModel::CompetitorModel() {
  loadItem = [](const Item& item, auto done) {
    if (LoadData* ld = LoadData::instance())
      ld->LoadItem(item, std::move(done));
    else
      done(nullptr, nullptr);
  };
}

CompetitorModel::~CompetitorModel() { *alive_ = false; }

void CompetitorModel::fields(eng::FieldList& f) {
  f("spriteRenderers", rendererPaths_);
  f("hatMask", hatMaskPath_);
  f("shoesMask", shoesMaskPath_);
  f("maskCopyDelay", maskCopyDelay);
}

// The type list must be copied before resolveRenderers, which pairs renderers with types. Index -1
// means nothing is worn for that type.
void CompetitorModel::onInstanceAwake() {
  if (LoadData* ld = LoadData::instance()) taskTypes_ = ld->taskData.types;
  typeSprite.clear();
  spriteRenderers.clear();
  resolveRenderers(false);
  for (const Types& t : taskTypes_) items[t.id] = -1;
  if (!hatMaskPath_.empty()) hatMask = bind<eng::SpriteMask>("/" + hatMaskPath_);
  if (!shoesMaskPath_.empty()) shoesMask = bind<eng::SpriteMask>("/" + shoesMaskPath_);
}

// Paths and types are paired by position: the path at index 2 serves taskTypes_[2], so the two
// lists must keep the same order. Slots already filled are skipped, so a repeated call looks only
// for renderers still missing.
void CompetitorModel::resolveRenderers(bool logMissing) {
  eng::Node* root = node().root();
  spriteRenderers.resize(rendererPaths_.size(), nullptr);
  for (size_t i = 0; i < rendererPaths_.size(); ++i) {
    if (spriteRenderers[i] || rendererPaths_[i].empty()) continue;
    eng::Node* n = root->find(rendererPaths_[i]);
    if (!n && logMissing) eng::logError("CompetitorModel: no node \"", rendererPaths_[i], "\" in the scene");
    spriteRenderers[i] = n ? n->getComponent<eng::SpriteRenderer>() : nullptr;
  }
  for (size_t i = 0; i < spriteRenderers.size() && i < taskTypes_.size(); ++i)
    if (spriteRenderers[i]) typeSprite[taskTypes_[i].id] = spriteRenderers[i];
}

eng::SpriteRenderer* CompetitorModel::renderer(int type) const {
  auto it = typeSprite.find(type);
  return it == typeSprite.end() ? nullptr : it->second;
}

// The sub-type controller sits on the Accessory renderer's own node, so without that renderer
// there are no sub-items either.
SubTypeController* CompetitorModel::accessory() const {
  eng::SpriteRenderer* r = renderer(TypeID::Accessory);
  return r ? r->node().getComponent<SubTypeController>() : nullptr;
}

// A type's own renderer wins; only a type without one is looked up among the Accessory sub-items.
// Null means the type has nowhere to be drawn.
eng::SpriteRenderer* CompetitorModel::shownOn(int type) const {
  if (eng::SpriteRenderer* r = renderer(type)) return r;
  if (SubTypeController* acc = accessory())
    if (SubTypeItem* s = acc->find(type)) return s->spriteRenderer;
  return nullptr;
}

// The back picture's renderer is by convention on the first child of the front one.
eng::SpriteRenderer* CompetitorModel::back(eng::SpriteRenderer* r) const {
  if (!r || !r->node().child(0)) return nullptr;
  return r->node().child(0)->getComponent<eng::SpriteRenderer>();
}

int CompetitorModel::orderLayer(int type) const {
  for (const Types& t : taskTypes_)
    if (t.id == type) return t.order_layer;
  return 0;
}

// The result points into the ItemController's own map, so use it at once and don't store it. Null
// means no controller or no list for the type.
const std::vector<Item>* CompetitorModel::listOf(int type) const {
  ItemController* ic = ItemController::instance();
  if (!ic) return nullptr;
  auto it = ic->itemData.find(type);
  return it == ic->itemData.end() ? nullptr : &it->second;
}

bool CompetitorModel::CheckExitsType(int typeID) const {
  LoadData* ld = LoadData::instance();
  if (!ld) return false;
  const auto& f = ld->task.filter_types;
  return std::find(f.begin(), f.end(), typeID) != f.end();
}

// True for an empty checklist. A type whose front picture failed to load stays false, so this
// stays false for the rest of that round.
bool CompetitorModel::allDrawn() const {
  return std::all_of(checkListLoadItem.begin(), checkListLoadItem.end(), [](const auto& e) { return e.second; });
}

// The index is stored even when it falls outside the type's list; only the score needs a real
// item. drawType makes the same range check later and draws nothing for such an index.
void CompetitorModel::apply(const competitor::Choice& choice) {
  for (int t : choice.toDraw) checkListLoadItem[t] = false;
  for (const competitor::Pick& p : choice.picks) {
    items[p.type] = p.index;
    const auto* list = listOf(p.type);
    if (list && p.index >= 0 && size_t(p.index) < list->size() && ScoreController::instance())
      ScoreController::instance()->SetScore(CompetitorID, p.scoreType, (*list)[size_t(p.index)]);
  }
}

void CompetitorModel::RandomItem() {
  if (SubTypeController* acc = accessory()) acc->FadeSubItems(0.f, 0.f);
  ItemController* ic = ItemController::instance();
  competitor::ItemLists empty;
  const competitor::ItemLists& lists = ic ? ic->itemData : empty;
  bool forced = WinRateController::instance() && WinRateController::instance()->isPlayerDefinitelyWin;
  // A forced win is chosen against what the player wears; a type the player has no selection for
  // counts as index 0.
  if (forced) {
    apply(competitor::forcedWinChoice(taskTypes_, lists, [ic](int type) {
      if (!ic) return 0;
      auto it = ic->idItemSelected.find(type);
      return it == ic->idItemSelected.end() ? 0 : it->second;
    }));
  } else {
    LoadData* ld = LoadData::instance();
    competitor::NormalRuleInput in;
    if (ld) {
      in.filterTypes = &ld->task.filter_types;
      in.typeData = &ld->typeData;
    }
    if (SubTypeController* acc = accessory())
      for (SubTypeItem* s : acc->subTypeItems) in.accessorySubTypes.push_back(s->data.id);
    const FirebaseController* fc = FirebaseController::instance();
    if (fc && fc->groupTypeLevelData) in.typeLevels = fc->groupTypeLevelData.get();
    in.winCount = GameManager::winCount();
    in.randomFactor = GameManager::instance() ? GameManager::instance()->groupTaskLevel.randomFactor : 0.f;
    apply(competitor::normalChoice(in, lists));
  }
  // Grading needs the scores that apply has just set, and it runs before LoadItem zeroes those of
  // clashing types.
  if (ScoreController::instance()) ScoreController::instance()->GradingModel();
  LoadItem();
}

// Clashes are settled before drawing because SetShoesMask looks at which garment nodes are active:
// a dress hidden here must not set the mask's layers.
void CompetitorModel::LoadItem() {
  std::vector<int> filter;
  if (LoadData* ld = LoadData::instance()) filter = ld->task.filter_types;
  competitor::ClashResult clash = competitor::resolveClashes(items, filter);
  for (int t : clash.hide)
    if (eng::SpriteRenderer* r = renderer(t)) r->node().setActive(false);
  if (ScoreController::instance())
    for (int t : clash.zeroScores) ScoreController::instance()->competitorItemScore[t] = 0.f;
  LoadRendererItem();
}

void CompetitorModel::LoadRendererItem() {
  // A new number makes callbacks and the mask timer of earlier rounds return without effect, so a
  // late picture can't land on the new look.
  ++drawRound_;
  // Off until this round's shoes arrive, so an active mask tells arrived that masked shoes are
  // already in place.
  if (shoesMask) shoesMask->node().setActive(false);
  auto drawType = [&](int type, eng::SpriteRenderer* r) {
    auto it = items.find(type);
    const auto* list = listOf(type);
    // A type with no usable item counts as drawn at once, or allDrawn would wait for a picture
    // nobody asked for. With three items, index 2 is loaded, while -1 and 3 end here.
    if (it == items.end() || it->second < 0 || !list || list->empty() || size_t(it->second) >= list->size()) {
      checkListLoadItem[type] = true;
      return;
    }
    LoadOneItem(type, (*list)[size_t(it->second)], r);
  };
  SubTypeController* acc = accessory();
  for (const Types& t : taskTypes_) {
    eng::SpriteRenderer* r = renderer(t.id);
    if (!r) continue;
    // A sub-type's renderer is its Accessory sub-item: drawn once, through Accessory.
    if (t.id != TypeID::Accessory && acc && acc->find(t.id) && acc->find(t.id)->spriteRenderer == r) continue;
    // Accessory has no picture of its own to load here; its sub-items are drawn instead, each
    // under its own type id.
    if (t.id == TypeID::Accessory) {
      if (SubTypeController* acc = accessory())
        for (SubTypeItem* s : acc->subTypeItems) drawType(s->data.id, s->spriteRenderer);
    } else {
      drawType(t.id, r);
    }
    SetShoesMask();
  }
  // A type marked but without anything to draw it on would be waited for in vain.
  for (auto& [type, drawn] : checkListLoadItem)
    if (!drawn && !shownOn(type)) drawn = true;
  std::weak_ptr<bool> alive = alive_;
  uint64_t round = drawRound_;
  eng::after(
      maskCopyDelay,
      [this, alive, round] {
        if (alive.expired() || round != drawRound_) return;
        // Copies the sprite each renderer holds when the delay ends into the sprite mask on the
        // same node, for the first eight types at most. Renderers without such a mask are passed
        // over.
        for (size_t i = 0; i < taskTypes_.size() && i < 8; ++i) {
          eng::SpriteRenderer* r = shownOn(taskTypes_[i].id);
          if (!r) continue;
          if (auto* m = r->node().getComponent<eng::SpriteMask>()) m->setSprite(r->sprite());
        }
      },
      &node());
}

// Ties the mask to the layer of the visible garment, the dress before the bottom. With order layer
// 5 the front order is 5 and the back 4. With neither garment active, the orders stay as they
// were.
void CompetitorModel::SetShoesMask() {
  if (!shoesMask) return;
  eng::SpriteRenderer* dress = renderer(TypeID::DressSet);
  eng::SpriteRenderer* bottom = renderer(TypeID::Bottom);
  int key = 0;
  if (dress && dress->node().activeSelf())
    key = TypeID::DressSet;
  else if (bottom && bottom->node().activeSelf())
    key = TypeID::Bottom;
  if (!key) return;
  shoesMask->setFrontSortingOrder(orderLayer(key));
  shoesMask->setBackSortingOrder(orderLayer(key) - 1);
}

// The item is captured by value because the callback may run after the list it came from has
// changed.
void CompetitorModel::LoadOneItem(int typeID, const Item& item, eng::SpriteRenderer* r) {
  std::weak_ptr<bool> alive = alive_;
  uint64_t round = drawRound_;
  loadItem(item, [this, alive, round, typeID, item, r](std::shared_ptr<eng::Sprite> front,
                                                       std::shared_ptr<eng::Sprite> backPic) {
    if (alive.expired() || round != drawRound_) return;
    if (!front) return;  // stays still to be drawn: the match flow's wait reports it
    arrived(typeID, item, r, named(front, item.image), named(backPic, item.thumb_top));
  });
}

// The head marker means the hat leaves the hair whole, so the mask goes off. For other hats a mask
// made from the hat's picture limits both the hair and its back part to the masked area.
void CompetitorModel::hatMaskRule(const Item& hat, const eng::Sprite& picture, eng::SpriteRenderer* hatRenderer) {
  eng::SpriteRenderer* hair = renderer(TypeID::Hair);
  if (hat.thumb_top == LoadData::kMarkerItemHead) {
    if (hatMask) hatMask->node().setActive(false);
    setInteraction(hair, MaskInteraction::None);
    setInteraction(back(hair), MaskInteraction::None);
    return;
  }
  if (!hatMask) return;
  auto mask = LoadData::LoadMask(picture);
  hatMask->setSprite(mask);
  if (eng::Node* c = hatMask->node().child(0))
    if (auto* cm = c->getComponent<eng::SpriteMask>()) cm->setSprite(mask);
  setInteraction(hair, MaskInteraction::VisibleInsideMask);
  setInteraction(back(hair), MaskInteraction::VisibleInsideMask);
  hatMask->node().setActive(true);
  // The mask sits beside the type renderers, not under them: place it where the hat is.
  if (hatRenderer) hatMask->node().setPosition(hatRenderer->node().position());
}

void CompetitorModel::arrived(int typeID, const Item& item, eng::SpriteRenderer* r, std::shared_ptr<eng::Sprite> front,
                              std::shared_ptr<eng::Sprite> backPic) {
  // Marked before the renderer check, so a picture with nowhere to go still counts as drawn.
  checkListLoadItem[typeID] = true;
  if (!r) return;
  r->setSprite(front);
  eng::Vec2 p = RenderPosition(typeID, item.pos_x, item.pos_y);
  ChangePosition(r, p.x, p.y, 0.f);
  // thumb_top has two uses: it names a back picture or holds a marker that selects a mask rule.
  // Empty means neither.
  const bool hasBack = !item.thumb_top.empty();
  const bool black = item.thumb_top == LoadData::kMarkerBlack;
  SubTypeController* acc = accessory();
  SubTypeItem* sub = acc ? acc->find(typeID) : nullptr;
  // Sub-items end here and never reach the garment and shoe rules below; a hat worn as a sub-item
  // still gets its mask rule.
  if (sub && sub->spriteRenderer == r) {
    if (eng::SpriteRenderer* b = sub->backRenderer()) {
      b->setSprite(hasBack && LoadData::isBackPicture(item.thumb_top) ? backPic : nullptr);
      b->node().setActive(hasBack);
    }
    if (typeID == TypeID::Hat) hatMaskRule(item, *front, r);
    return;
  }
  if (noBackPart(typeID)) return;
  if (eng::SpriteRenderer* b = back(r)) {
    b->setSprite(backPic);
    b->node().setActive(hasBack);
  }
  eng::SpriteRenderer* shoes = renderer(TypeID::Shoes);
  eng::SpriteRenderer* dress = renderer(TypeID::DressSet);
  eng::SpriteRenderer* bottom = renderer(TypeID::Bottom);
  const bool maskOn = shoesMask && shoesMask->node().activeSelf();
  switch (typeID) {
    case TypeID::DressSet:
    case TypeID::Bottom:
      if (black) {
        // The marker made hasBack true, so the back node was switched on just above and has to go
        // off again.
        if (typeID == TypeID::DressSet)
          if (eng::SpriteRenderer* b = back(r)) b->node().setActive(false);
        // Shoes came first: finish the masking now. The shoes go one above the dress layer, for
        // example 6 over 5, and the garment shows only inside the mask.
        if (maskOn) {
          if (shoes) shoes->setSortingOrder(orderLayer(TypeID::DressSet) + 1);
          setInteraction(r, MaskInteraction::VisibleInsideMask);
        }
        // Garment came first: the Shoes case reads this flag and applies the same masking when the
        // shoes arrive, so both orders of arrival end alike.
        isBottomOrDressHasMask = true;
      } else {
        // An unmarked garment undoes the masked state: shoes return to their own layer and the
        // garment is drawn whole.
        if (shoes) shoes->setSortingOrder(orderLayer(TypeID::Shoes));
        setInteraction(r, MaskInteraction::None);
        isBottomOrDressHasMask = false;
      }
      break;
    case TypeID::Shoes:
      if (black && shoesMask) {
        // The mask is cut from the shoes' picture, but the garment is limited to it only if it
        // carries the marker too.
        shoesMask->setSprite(LoadData::LoadMask(*front));
        shoesMask->node().setActive(true);
        if (isBottomOrDressHasMask) {
          if (shoes) shoes->setSortingOrder(orderLayer(TypeID::DressSet) + 1);
          setInteraction(dress, MaskInteraction::VisibleInsideMask);
          setInteraction(bottom, MaskInteraction::VisibleInsideMask);
        } else {
          if (shoes) shoes->setSortingOrder(orderLayer(TypeID::Shoes));
          setInteraction(dress, MaskInteraction::None);
          setInteraction(bottom, MaskInteraction::None);
        }
      } else {
        // Unmarked shoes cancel the masking for both garments, whichever is worn.
        if (shoesMask) shoesMask->node().setActive(false);
        if (shoes) shoes->setSortingOrder(orderLayer(TypeID::Shoes));
        setInteraction(dress, MaskInteraction::None);
        setInteraction(bottom, MaskInteraction::None);
      }
      break;
    case TypeID::Hat: hatMaskRule(item, *front, r); break;
    default: break;
  }
}

// Shares RandomModel's placement rule, so an item sits at the same offset on both models.
eng::Vec2 CompetitorModel::RenderPosition(int typeID, float Px, float Py) {
  return RandomModel::RenderPosition(typeID, Px, Py);
}

void CompetitorModel::ChangePosition(eng::SpriteRenderer* r, float x, float y, float) {
  if (r) r->node().setLocalPosition({x, y});
}

void CompetitorModel::ShowSubTypeItem() {
  if (SubTypeController* acc = accessory()) acc->ShowSubTypeItem();
}

void CompetitorModel::ChangeBGOrder() {
  if (hooks.playCompetitorAppear) hooks.playCompetitorAppear();
  if (hooks.moveBackdropsBehind) hooks.moveBackdropsBehind();
}

// Registers the random model's component as well, so one call covers both.
void registerCompetitorComponents() {
  eng::registerComponentType<CompetitorModel>("CompetitorModel");
  registerRandomModelComponent();
}

}  // namespace stylora
