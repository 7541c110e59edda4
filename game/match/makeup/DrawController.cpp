/*
 * Runs the make-up tool: it links the scene's sub-draws to the wardrobe's open tab and turns a
 * press and release into a chosen colour, a moving cursor and a sliding tab strip. setUp finds the
 * nodes and installs the wardrobe hooks, ChangeType then selects `subDraw`, and MouseDown and
 * MouseUp work on that selection. New colours are built from the draw object prefab through
 * InstantiateDrawObject. The strokes themselves are painted by each colour's Drawable.
 */
#include "game/match/makeup/DrawController.h"

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/motion/Tween.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/RectTransform.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/profile/GameManager.h"
#include "game/match/makeup/DragItemController.h"
#include "game/match/makeup/MakeupHooks.h"
#include "game/match/flow/MatchSeams.h"
#include "game/match/makeup/MakeupTool.h"
#include "game/match/wardrobe/ItemController.h"
#include "game/match/wardrobe/WardrobeRules.h"

namespace stylora {

MakeupHooks& makeupHooks() {
  static MakeupHooks h;
  return h;
}

namespace {
// The position in this array is also the index into `subDraws`: resolve hands out type ids by it
// and subDrawOf searches by it. Changing the order means changing the scene's list too.
constexpr int kPaintedTypes[] = {TypeID::Blush, TypeID::Lips, TypeID::Eyeshadow, TypeID::Eyebrows, TypeID::Mascara};

// Searches from the root of the tree, because the model is not below the tool that holds this
// component.
eng::Node* findQuiet(eng::Node& from, const std::string& path) {
  if (path.empty()) return nullptr;
  return from.root()->find(path);
}

// Without a GameManager the haptics stay on.
bool vibrationOn() { return GameManager::instance() ? GameManager::instance()->isVibrationOn : true; }
}  // namespace

// Only paths are stored here; resolve turns them into pointers later, when the model may exist.
void DrawController::fields(eng::FieldList& f) {
  f("drawSize", drawSize);
  f("drawObject", drawObject);
  f("subDraws", subDrawPaths_);
  f("eyeBrowsDefault", eyeBrowsDefaultPath_);
  f("lipsDefault", lipsDefaultPath_);
  f("makeUpTab", makeUpTabPath_);
}

DrawController::~DrawController() {
  // Only an instance that installed the hooks empties them.
  if (!hooked_) return;
  if (ItemController* ic = ItemController::instance()) {
    ic->hooks.drawChangeType = nullptr;
    ic->hooks.removeDrawItem = nullptr;
  }
}

void DrawController::resolve() {
  subDraws.clear();
  for (size_t i = 0; i < subDrawPaths_.size(); ++i) {
    eng::Node* n = findQuiet(node(), subDrawPaths_[i]);
    SubDrawController* s = n ? n->getComponent<SubDrawController>() : nullptr;
    if (s && i < std::size(kPaintedTypes)) s->typeID = kPaintedTypes[i];
    // A sub-draw that was not found still takes its slot as null. Skipping it would shift the
    // later ones, and Eyeshadow would answer for Lips.
    subDraws.push_back(s);
  }
  auto maskAt = [&](const std::string& path) -> MaskControl* {
    eng::Node* n = findQuiet(node(), path);
    return n ? n->getComponent<MaskControl>() : nullptr;
  };
  eyeBrowsDefault = maskAt(eyeBrowsDefaultPath_);
  lipsDefault = maskAt(lipsDefaultPath_);
}

void DrawController::onInstanceAwake() { setUp(); }

void DrawController::onStart() {
  // The tool may wake before the model it paints exists (a prefab built on its own, then placed).
  if (!eyeBrowsDefault && !lipsDefault) setUp();
}

void DrawController::setUp() {
  resolve();
  if (eyeBrowsDefault) eyeBrowsDefault->InitDefault("Eyebrows");
  if (lipsDefault) lipsDefault->InitDefault("Lips");
  if (ItemController* ic = ItemController::instance(); ic && !hooked_) {
    // Both hooks capture nothing and ask for the instance at call time, so they hold no pointer to
    // this object.
    ic->hooks.drawChangeType = [](int type) {
      if (DrawController* dc = instance()) dc->ChangeType(type);
    };
    ic->hooks.removeDrawItem = [](int type) {
      DrawController* dc = instance();
      if (SubDrawController* s = dc ? dc->subDrawOf(type) : nullptr) s->RemoveDrawItem();
    };
    hooked_ = true;
  }
}

SubDrawController* DrawController::subDrawOf(int typeID) const {
  // Blush, Lips, Eyeshadow, Eyebrows, Mascara: the order of the scene's list.
  for (size_t i = 0; i < std::size(kPaintedTypes) && i < subDraws.size(); ++i)
    if (kPaintedTypes[i] == typeID) return subDraws[i];
  return nullptr;
}

// Every sub-draw is silenced before the new one is chosen, so two types never stay active
// together. A type without a sub-draw leaves `subDraw` on the previous selection.
void DrawController::ChangeType(int typeID) {
  for (SubDrawController* s : subDraws)
    if (s) s->SetNoneDraw();
  if (SubDrawController* s = subDrawOf(typeID)) subDraw = s;
}

eng::Vec2 DrawController::placement(const Item& item, bool correction) {
  eng::Vec2 p = wardrobe::renderPosition(true, item.pos_x, item.pos_y);
  // The correction is applied before the scaling, so 0.0035 here lowers the object by 0.014 in the
  // parent's units.
  if (correction) p.y -= 0.0035f;
  return p * 4.f;
}

// Returns a finished object or nullptr: on either failure the new node is destroyed, so nothing
// half-made stays under `parent`.
MaskControl* DrawController::InstantiateDrawObject(int id, const Item& item, std::shared_ptr<eng::Sprite> picture,
                                                   eng::Node* parent) {
  if (!parent) return nullptr;
  eng::Node* n = eng::instantiatePrefab(drawObject, *parent);
  MaskControl* m = n ? n->getComponent<MaskControl>() : nullptr;
  if (!m) {
    eng::logError("DrawController: the draw object ", drawObject, " has no MaskControl");
    if (n) n->destroy();
    return nullptr;
  }
  if (!m->Init(std::move(picture), maskAddressOf(parent->name()))) {
    n->destroy();
    return nullptr;
  }
  if (m->drawable) m->drawable->Pen_Width = drawSize;
  n->setLocalPosition(placement(item, true));
  m->itemID = id;
  return m;
}

void DrawController::ReplaceDrawObject(int id, const Item& item) {
  if (subDraw) subDraw->ReplaceDrawItem(id, item);
}

void DrawController::slideTabStrip(float x) {
  eng::Node* strip = findQuiet(node(), makeUpTabPath_);
  eng::RectTransform* rt = strip ? eng::RectTransform::of(*strip) : nullptr;
  if (!rt) return;
  eng::tweenFloat([rt] { return rt->anchoredPosition().x; }, [rt](float v) { rt->setAnchoredX(v); }, x, 0.5f)
      .target(strip);
}

// Selects or creates the colour first, then starts the drag, and sets the colliders last. An id
// outside the type's list creates nothing, but the tool still reacts to the press.
void DrawController::MouseDown(int id) {
  auto& h = makeupHooks();
  if (h.hintDone && !h.hintDone() && h.hideHintHand) h.hideHintHand();
  toolDown = true;
  ItemController* ic = ItemController::instance();
  if (subDraw && ic) {
    // A colour already on the face is chosen again, one still loading is left to arrive, and only
    // an unknown one goes on to be created.
    if (subDraw->CheckExistItem(id)) {
      subDraw->ChoosedMask(id);
      if (MaskControl* last = subDraw->lastVisible()) last->SetBoxPosition();
    } else if (!subDraw->isPending(id)) {
      auto list = ic->itemData.find(subDraw->typeID);
      if (list != ic->itemData.end() && id >= 0 && size_t(id) < list->second.size()) {
        const Item& item = list->second[size_t(id)];
        // Colours still loading count: presses while a picture is on its way never make a sixth.
        if (subDraw->visibleMask.size() + subDraw->pendingCount() > 4) {
          // Three visible and two loading make five, so the press replaces instead of adding. With
          // five loading and none visible there is nothing to replace, and the press creates no
          // colour.
          if (!subDraw->visibleMask.empty()) subDraw->ReplaceDrawItem(id, item);
        } else {
          subDraw->InstantiateDrawObject(id, item, &subDraw->node());
        }
      }
    }
  }
  eng::audio().playSound("tool_select");
  slideTabStrip(tabOut_);
  if (vibrationOn()) eng::device().haptic(eng::HapticPreset::LightImpact);
  if (DragItemController* drag = DragItemController::instance()) {
    drag->StartDrag();
    if (drag->cursor) {
      // The return slide of the last release may still be running and would pull the cursor away
      // from the finger.
      eng::killTweensOf(drag->cursor);
      // Needs StartDrag to have run, because the brush offset includes the press distance
      // `deltaPos` stored there.
      drag->GetSize();
      eng::tweenRotate(*drag->cursor, 30.f, 0.2f);
    }
  }
  // The brush offset is known now: the colliders follow it.
  if (subDraw) subDraw->setBoxes();
}

void DrawController::MouseUp() {
  auto& h = makeupHooks();
  if (h.hintDone && !h.hintDone() && h.showHintHand) h.showHintHand();
  eng::audio().playSound("tool_end");
  if (DragItemController* drag = DragItemController::instance()) {
    // Cleared before the return tween starts, since the drag update writes the cursor's position
    // while this is set.
    drag->isDragg = false;
    if (eng::Node* c = drag->cursor)
      if (eng::RectTransform* rt = eng::RectTransform::of(*c)) {
        eng::killTweensOf(c);
        // The rest place is the one MakeupTool keeps, with a fixed fallback when no tool exists.
        eng::Vec2 rest = MakeupTool::instance() ? MakeupTool::instance()->oldPos : eng::Vec2{-4, 0};
        eng::tweenVec2([rt] { return rt->anchoredPosition(); }, [rt](eng::Vec2 v) { rt->setAnchoredPosition(v); }, rest,
                       0.5f)
            .target(c);
        eng::tweenRotate(*c, 0.f, 0.3f);
      }
  }
  if (auto& eyes = matchSeams().restartEyes) eyes();
  if (h.guidedToolReleased) h.guidedToolReleased();
  slideTabStrip(tabIn_);
  toolDown = false;
  // The strokes stop but `subDraw` stays selected, so the next press works on the same type
  // without another ChangeType.
  if (subDraw) subDraw->SetNoneDraw();
}

void registerMakeupComponents() {
  eng::registerComponentType<Drawable>("Drawable");
  eng::registerComponentType<MaskControl>("MaskControl");
  eng::registerComponentType<SubDrawController>("SubDrawController");
  eng::registerComponentType<DrawController>("DrawController");
  eng::registerComponentType<DragItemController>("DragItemController");
  eng::registerComponentType<MakeupTool>("MakeupTool");
}

}  // namespace stylora
