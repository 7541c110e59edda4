/*
 * Runs the first-use hints for painted make-up. StartTutorial picks the spot that belongs to a
 * type and reads its stored key, ShowHint puts up the spot and the hand, and the tool's collider
 * entering the spot stores the key and ends the hint. Other match code reaches this through
 * function slots that onInstanceAwake fills and the destructor empties. The shared state is
 * isTUTDone and currentTUTObject. StartTutorial has to come before ShowHint, which does nothing
 * without a current spot.
 */
#include "game/match/tutorial/TutorialMakeup.h"

#include "engine/motion/Tween.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/RectTransform.h"
#include "game/data/catalog/TypeID.h"
#include "game/match/flow/MatchSeams.h"
#include "game/match/makeup/DragItemController.h"
#include "game/match/makeup/MakeupHooks.h"
#include "game/match/wardrobe/ItemController.h"

namespace stylora {

namespace {
constexpr const char* kToolTag = "Makeup Tool";
}

// ---------------------------------------------------------------- a spot on the face

void MakeupTUTObject::fields(eng::FieldList& f) {
  f("tutKey", tutKey);
  f("id", id);
  f("facePoint", facePoint);
  f("face", face);
}

void MakeupTUTObject::onLateUpdate(float) {
  eng::Node* model = node().root()->find(face);
  if (!model) return;
  // The model's pictures are laid out on the design canvas: a design pixel is a world point of the
  // unzoomed model, so the model's own transform carries it to where the match shows her.
  eng::Vec2 art{(facePoint.x - 375.f) / 100.f, (667.f - facePoint.y) / 100.f};
  // Design pixels count downwards from the top, hence the flipped y: facePoint (475, 567) becomes
  // art (1, 1), one unit right of and one above the model's origin.
  node().setPosition(model->worldMatrix().apply(art));
}

void MakeupTUTObject::onTriggerEnter2D(eng::Collider2D& other) {
  // Contacts by other colliders, or with a hidden spot, must not use up the hint, because the key
  // stored next keeps it from opening in later matches.
  if (other.node().tag() != kToolTag || !node().activeInHierarchy()) return;
  eng::prefs().setInt(tutKey, 1);
  if (TutorialMakeup* t = TutorialMakeup::instance()) t->DoneTutorial(tutKey);
  node().setActive(false);
}

// ---------------------------------------------------------------- the dragging hand

void HandTUTAnim::fields(eng::FieldList& f) {
  f("startPosition", startPosition);
  f("destination", destination);
}

void HandTUTAnim::onEnable() {
  hand = &node();
  // Ends a run that is still going, so that enabling twice does not leave two loops moving one
  // hand.
  running_.stop();
  running_ = eng::startRoutine(loop(), &node());
}

void HandTUTAnim::onDisable() { running_.stop(); }

eng::Routine HandTUTAnim::loop() {
  for (;;) {
    eng::RectTransform* rt = eng::RectTransform::of(node());
    if (!rt) co_return;
    rt->setAnchoredPosition(startPosition);
    // A round lasts 1.6 s: 0.3 s at the start, 1 s while the tween travels, 0.3 s at the end. The
    // destination is handed over anew in each round, so a target moved by placeDestination is
    // picked up by the next round at the latest.
    co_await eng::waitSeconds(0.3);
    eng::tweenVec2([rt] { return rt->anchoredPosition(); }, [rt](eng::Vec2 v) { rt->setAnchoredPosition(v); },
                   destination, 1.f)
        .target(&node());
    co_await eng::waitSeconds(1.0);
    co_await eng::waitSeconds(0.3);
  }
}

// ---------------------------------------------------------------- the hints

void TutorialMakeup::fields(eng::FieldList& f) {
  f("hand", handPath_);
  f("destination", destinationPath_);
}

TutorialMakeup::~TutorialMakeup() {
  if (instance() != this) return;
  auto& s = matchSeams();
  s.makeupTutorialStart = nullptr;
  s.showMakeupHint = nullptr;
  s.stopMakeupHint = nullptr;
  auto& h = makeupHooks();
  h.hintDone = nullptr;
  h.hideHintHand = h.showHintHand = nullptr;
  if (ItemController* ic = ItemController::instance()) ic->hooks.stopMakeupTutorial = nullptr;
}

void TutorialMakeup::onInstanceAwake() {
  tutorialObject.clear();
  if (eng::Node* spots = node().child(0))
    for (auto& c : spots->children())
      if (auto* o = c->getComponent<MakeupTUTObject>()) tutorialObject.push_back(o);
  eng::Node* h = node().find(handPath_);
  handAnim = h ? h->getComponent<HandTUTAnim>() : nullptr;
  destinationObject = node().find(destinationPath_);
  auto& s = matchSeams();
  // The slots look the instance up when called instead of capturing this, so a call without a live
  // instance does nothing.
  s.makeupTutorialStart = [](int type) {
    if (TutorialMakeup* t = instance()) t->StartTutorial(type);
  };
  s.showMakeupHint = [] {
    if (TutorialMakeup* t = instance()) t->ShowHint();
  };
  s.stopMakeupHint = [] {
    if (TutorialMakeup* t = instance()) t->StopTutorial();
  };
  auto& mh = makeupHooks();
  mh.hintDone = [] {
    // Without an instance the hint reports itself as done.
    TutorialMakeup* t = instance();
    return !t || t->isTUTDone;
  };
  mh.hideHintHand = [] {
    if (TutorialMakeup* t = instance()) t->showHand(false);
  };
  mh.showHintHand = [] {
    if (TutorialMakeup* t = instance()) t->showHand(true);
  };
  if (ItemController* ic = ItemController::instance())
    ic->hooks.stopMakeupTutorial = [] {
      if (TutorialMakeup* t = instance()) t->StopTutorial();
    };
  StopTutorial();
}

void TutorialMakeup::StartTutorial(int typeID) {
  int index = -1;
  std::string key;
  switch (typeID) {
    // The index is the spot's place among the children of child 0, so that order and these cases
    // must agree: Lips uses tutorialObject[3].
    case TypeID::Blush: index = 0, key = brushTutorialKey; break;
    case TypeID::Eyebrows: index = 1, key = eyebrowTutorialKey; break;
    case TypeID::Eyeshadow: index = 2, key = eyeshadowTutorialKey; break;
    case TypeID::Lips: index = 3, key = lipTutorialKey; break;
    case TypeID::Mascara: index = 4, key = mascaraTutorialKey; break;
    default:
      // A tab without a hint: the hint of the tab before ends with it.
      isTUTDone = true;
      currentTUTObject = nullptr;
      return;
  }
  if (size_t(index) >= tutorialObject.size()) return;
  isTUTDone = eng::prefs().getInt(key, 0) == 1;
  if (isTUTDone) return;
  currentTUTObject = tutorialObject[size_t(index)];
  placeDestination();
}

void TutorialMakeup::placeDestination() {
  if (!currentTUTObject || !destinationObject) return;
  // Moves the spot onto the face as it stands now, so the target is not worked out from an older
  // position.
  currentTUTObject->onLateUpdate(0);
  // The finger ends where the tool's tip lands on the spot: the tip sits up and to the left of it.
  eng::Vec2 at = currentTUTObject->node().position();
  if (DragItemController* d = DragItemController::instance()) {
    d->GetSize();
    eng::Node* model = node().root()->find(currentTUTObject->face);
    const float canvasPixel = model ? model->lossyScale().x * 0.25f / 50.f : 0.005f;  // world units
    // Half the tool's size, cut to whole pixels, is turned into world units. At model scale 2 a
    // pixel is 0.01, so a deltaSize of (101, 60) shifts the target by (0.5, -0.3).
    at = at + eng::Vec2{float(int(d->deltaSize.x) / 2), -float(int(d->deltaSize.y) / 2)} * canvasPixel;
  }
  // Set in world space and then read back as an anchored position, the space in which the hand's
  // tween runs.
  destinationObject->setPosition(at);
  if (handAnim)
    if (auto* rt = eng::RectTransform::of(*destinationObject)) handAnim->destination = rt->anchoredPosition();
}

void TutorialMakeup::onLateUpdate(float) {
  // The face may still be zooming in when the hint opens.
  if (!isTUTDone && currentTUTObject) placeDestination();
}

void TutorialMakeup::ShowHint() {
  if (isTUTDone || !currentTUTObject) return;
  currentTUTObject->node().setActive(true);
  showHand(true);
}

void TutorialMakeup::showHand(bool on) {
  if (handAnim) handAnim->node().setActive(on && !isTUTDone && currentTUTObject);
}

void TutorialMakeup::StopTutorial() {
  for (MakeupTUTObject* o : tutorialObject) o->node().setActive(false);
  if (handAnim) handAnim->node().setActive(false);
}

void TutorialMakeup::DoneTutorial(const std::string&) {
  isTUTDone = true;
  showHand(false);
}

void registerTutorialMakeupComponents() {
  eng::registerComponentType<MakeupTUTObject>("MakeupTUTObject");
  eng::registerComponentType<HandTUTAnim>("HandTUTAnim");
  eng::registerComponentType<TutorialMakeup>("TutorialMakeup");
}

}  // namespace stylora
