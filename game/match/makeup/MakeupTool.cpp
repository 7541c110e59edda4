/*
 * Turns presses on the tool button into brush strokes and slides the button in and out of view.
 * The wardrobe reaches it through hooks filled at awake: one arms it with the worn colour's index
 * and picture, two move it. A press hands the armed index to DrawController, and a release, a
 * slide off or a disable all end the stroke through one shared method. A press does nothing until
 * the tool has been armed.
 */
#include "game/match/makeup/MakeupTool.h"

#include "engine/motion/Tween.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/match/makeup/DragItemController.h"
#include "game/match/makeup/DrawController.h"
#include "game/match/wardrobe/ItemController.h"

namespace stylora {

void MakeupTool::fields(eng::FieldList& f) {
  f("oldPos", oldPos);
  f("slideIn", slideIn);
  f("slideOut", slideOut);
  f("slideSeconds", slideSeconds);
}

// hooked_ is set only when awake found a wardrobe and filled its hooks, so a tool that never got
// that far leaves armTool alone. The move hooks look the tool up at each call and do nothing when
// there is none.
MakeupTool::~MakeupTool() {
  if (!hooked_) return;
  if (ItemController* ic = ItemController::instance()) ic->hooks.armTool = nullptr;
}

void MakeupTool::onInstanceAwake() {
  ItemController* ic = ItemController::instance();
  if (!ic) return;
  ic->hooks.armTool = [](int type, std::shared_ptr<eng::Sprite> tool) {
    MakeupTool* t = instance();
    ItemController* w = ItemController::instance();
    if (!t || !w) return;
    // The worn colour's place in its list is what the press paints with.
    int worn = w->idItemSelected.count(type) ? w->idItemSelected[type] : 0;
    // Stays -1 when the type has no list or the worn id is not in it; the tool then keeps whatever
    // it was armed with before. If an id occurs twice, the later place wins.
    int index = -1;
    if (auto list = w->itemData.find(type); list != w->itemData.end())
      for (size_t i = 0; i < list->second.size(); ++i)
        if (list->second[i].id == worn) index = int(i);
    if (index >= 0) t->Arm(type, index, std::move(tool));
  };
  // The gameplay screen slides the tool when it is on the scene; these serve a scene without it.
  if (!ic->hooks.makeupToolMoveOn)
    ic->hooks.makeupToolMoveOn = [] {
      if (MakeupTool* t = instance()) t->MakeupToolMoveOn();
    };
  if (!ic->hooks.makeupToolMoveOff)
    ic->hooks.makeupToolMoveOff = [] {
      if (MakeupTool* t = instance()) t->MakeupToolMoveOff();
    };
  hooked_ = true;
}

void MakeupTool::onDisable() {
  // Hidden under the finger (slid away, a pop-up over the screen): the stroke ends.
  endPress();
}

// Clearing pressed_ first makes this harmless to repeat: hiding the tool under the finger and then
// lifting the finger gives one MouseUp, not two.
void MakeupTool::endPress() {
  if (!pressed_) return;
  pressed_ = false;
  if (DrawController* dc = DrawController::instance()) dc->MouseUp();
}

// Works without a picture node too: the index is still stored and the tool counts as armed. The
// button's height follows the picture's after its native size is set, so a picture 240 high gives
// a button of 340.
void MakeupTool::Arm(int, int itemIndex, std::shared_ptr<eng::Sprite> tool) {
  itemIndex_ = itemIndex;
  eng::Node* pic = picture();
  auto* image = pic ? pic->getComponent<eng::UiImage>() : nullptr;
  if (image) {
    image->setSprite(std::move(tool));
    image->setNativeSize();
  }
  if (pic) pic->setActive(true);
  // The button reaches a little beyond the picture, so a thumb at its end still takes it.
  if (auto* rt = eng::RectTransform::of(node()); rt && pic)
    if (auto* prt = eng::RectTransform::of(*pic)) rt->setHeight(prt->size().y + 100.f);
}

void MakeupTool::MakeupToolMoveOn() {
  node().setActive(true);
  auto* rt = eng::RectTransform::of(node());
  if (!rt) return;
  // A slide still under way is stopped first; otherwise two tweens would set the same x against
  // each other.
  eng::killTweensOf(&node());
  eng::tweenFloat([rt] { return rt->anchoredPosition().x; }, [rt](float v) { rt->setAnchoredX(v); }, slideIn, slideSeconds)
      .ease(eng::Ease::OutQuart)
      .target(&node())
      .onComplete([] {
        if (ItemController* ic = ItemController::instance(); ic && ic->hooks.setTypeButtonsInteractable)
          ic->hooks.setTypeButtonsInteractable(true);
      });
}

void MakeupTool::MakeupToolMoveOff() {
  auto* rt = eng::RectTransform::of(node());
  eng::killTweensOf(&node());
  // Used both at the end of the slide and when there is nothing to slide. The stroke is ended
  // before the node goes inactive, so the endPress in onDisable finds nothing left to do.
  auto out = [this] {
    endPress();
    node().setActive(false);
  };
  if (!rt || !node().activeInHierarchy()) {
    out();
    return;
  }
  eng::tweenFloat([rt] { return rt->anchoredPosition().x; }, [rt](float v) { rt->setAnchoredX(v); }, slideOut, slideSeconds)
      .target(&node())
      .onComplete(out);
}

// pressed_ is set only once a DrawController is there to take the MouseDown, so endPress sends a
// MouseUp only for a stroke that was begun.
void MakeupTool::onPointerDown(eng::PointerData&) {
  if (!armed()) return;
  DrawController* dc = DrawController::instance();
  if (!dc) return;
  pressed_ = true;
  dc->MouseDown(itemIndex_);
}

void MakeupTool::onPointerUp(eng::PointerData&) { endPress(); }

}  // namespace stylora
