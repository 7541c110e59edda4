#include "game/match/tutorial/TutorialGameplay.h"

#include <cmath>

#include "engine/automation/Driver.h"
#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widgets.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/profile/PrefKeys.h"
#include "game/match/flow/GameController.h"
#include "game/match/flow/MatchSeams.h"
#include "game/match/makeup/DragItemController.h"
#include "game/match/makeup/Drawable.h"
#include "game/match/makeup/MakeupHooks.h"
#include "game/match/tutorial/TutorialMakeup.h"

namespace stylora {

bool TutorialGameplay::done() { return eng::prefs().getInt(PrefKeys::IS_TUT_DONE, 0) == 1; }

void TutorialGameplay::fields(eng::FieldList& f) {
  f("hint", hintPath_);
  f("panels", panelPaths_);
  f("texts", panelTexts_);
  f("hand", handPath_);
  f("handTargets", handTargets_);
  f("makeUpButton", makeUpButtonPath_);
  f("previewButton", previewButtonPath_);
  f("submitButton", submitButtonPath_);
  f("dressUpScroll", dressUpScrollPath_);
  f("makeUpScroll", makeUpScrollPath_);
}

TutorialGameplay::~TutorialGameplay() {
  if (instance() != this) return;
  auto& s = matchSeams();
  s.startTutorial = nullptr;
  s.tutorialTypeClick = nullptr;
  s.tutorialCellTapped = nullptr;
  s.makeupToolAway = nullptr;
  makeupHooks().guidedToolReleased = nullptr;
  makeupHooks().hideGuideHand = nullptr;
  Drawable::paintLanded() = nullptr;
}

void TutorialGameplay::onInstanceAwake() {
  hand = node().find(handPath_);
  auto& s = matchSeams();
  s.startTutorial = [] {
    if (TutorialGameplay* t = instance()) t->StartTutorial();
  };
  s.tutorialTypeClick = [](int type) {
    if (TutorialGameplay* t = instance()) t->TypeClick(type);
  };
  s.tutorialCellTapped = [](int type) {
    if (TutorialGameplay* t = instance()) t->CellTapped(type);
  };
  s.makeupToolAway = [] {
    if (TutorialGameplay* t = instance()) t->ToolReleased();
  };
  makeupHooks().guidedToolReleased = s.makeupToolAway;
  makeupHooks().hideGuideHand = [] {
    if (TutorialGameplay* t = instance()) t->ShowHand(false);
  };
  Drawable::paintLanded() = [] {
    TutorialGameplay* t = instance();
    if (t && !done()) t->isToolOnMask = true;
  };
  // Shown only while the guided match runs.
  node().setActive(false);
}

eng::Node* TutorialGameplay::find(const std::string& path) const {
  return path.empty() ? nullptr : const_cast<eng::Node&>(node()).root()->find(path);
}

void TutorialGameplay::bindButtons() {
  if (buttonsBound_) return;
  buttonsBound_ = true;
  // After the screen gave the buttons their own taps: these come on top of them.
  auto on = [this](const std::string& path, void (TutorialGameplay::*fn)()) {
    eng::Node* n = find(path);
    if (auto* b = n ? n->getComponent<eng::Button>() : nullptr)
      b->addOnClick([fn] {
        if (TutorialGameplay* t = instance()) (t->*fn)();
      });
  };
  on(makeUpButtonPath_, &TutorialGameplay::MakeUpClick);
  on(previewButtonPath_, &TutorialGameplay::PreviewClick);
  on(submitButtonPath_, &TutorialGameplay::SubmitClick);
}

void TutorialGameplay::TypeClick(int typeID) {
  if (done()) return;
  switch (typeID) {
    case TypeID::DressSet: clickDressSet = true; break;
    case TypeID::Shoes: clickShoes = true; break;
    case TypeID::Hair: clickHair = true; break;
    case TypeID::Lens: clickLens = true; break;
    case TypeID::Lips: clickLips = true; break;
    default: break;
  }
}

void TutorialGameplay::CellTapped(int typeID) {
  if (done()) return;
  switch (typeID) {
    case TypeID::DressSet: doneDressSet = true; break;
    case TypeID::Shoes: doneShoes = true; break;
    case TypeID::Hair: doneHair = true; break;
    case TypeID::Lens: doneLens = true; break;
    case TypeID::Lips: doneLips = true; break;
    default: break;
  }
}

void TutorialGameplay::MakeUpClick() {
  if (done()) return;
  clickMakeUp = true;
  clickHair = false;
}
void TutorialGameplay::PreviewClick() {
  if (!done()) clickPreview = true;
}
void TutorialGameplay::SubmitClick() {
  if (!done()) clickSubmit = true;
}

void TutorialGameplay::finish() {
  for (size_t i = 0; i < tutorialPanels.size(); ++i) panel(int(i), false);
  ShowHand(false);
  eng::prefs().setInt(PrefKeys::IS_TUT_DONE, 1);
  eng::prefs().setInt(PrefKeys::FIRST_TIME_PLAYGAME, 1);
  running_ = false;
  // The rest of the match (countdown, grading, result) is the player's own; going inactive also
  // stops the guide's routine wherever it waits.
  overlay(false);
  node().setActive(false);
}

void TutorialGameplay::ToolReleased() {
  if (done() || !isToolOnMask || clickLens) return;
  releaseLips = true;
  ShowHand(true);
  Trigger("Tool3");
}

void TutorialGameplay::ShowHand(bool on) {
  if (hand) hand->setActive(on);
}

void TutorialGameplay::Trigger(const std::string& name) {
  trigger_ = name;
  bob_ = 0.f;
  revealed_ = false;
}

void TutorialGameplay::bringIntoView(eng::Node& target) {
  // The tab rows are held still for the guided match, but a task with locked tabs above the
  // asked one (the lips under three locked make-up tabs) pushes it past the row's end, where the
  // mask hides it and a tap there lands on whatever is below. The guide scrolls it into view.
  eng::Node* content = target.parent();
  eng::Node* view = content ? content->parent() : nullptr;
  if (!view || (view != find(dressUpScrollPath_) && view != find(makeUpScrollPath_))) return;
  auto* sv = view ? view->getComponent<eng::ScrollView>() : nullptr;
  auto* rt = eng::RectTransform::of(target);
  if (!sv || !rt || sv->content() != eng::RectTransform::of(*content)) return;
  eng::Vec2 corners[4];
  rt->worldCorners(corners);
  bool inside = true;
  for (const eng::Vec2& c : corners) inside = inside && sv->viewport().containsWorldPoint(c);
  if (inside) return;
  const bool vertical = sv->vertical, horizontal = sv->horizontal;
  sv->vertical = sv->horizontal = true;
  sv->scrollToContentPoint(target.localPosition(), {0.5f, 0.5f});
  sv->vertical = vertical, sv->horizontal = horizontal;
}

eng::Node* TutorialGameplay::target(const std::string& trigger) const {
  auto it = handTargets_.find(trigger);
  if (it == handTargets_.end()) return nullptr;
  for (const std::string& path : it->second) {
    if (path.size() > 2 && path.compare(path.size() - 2, 2, "/*") == 0) {
      // The first item cell showing: the cells are renamed at every draw.
      eng::Node* list = find(path.substr(0, path.size() - 2));
      if (!list) continue;
      eng::Node* best = nullptr;
      float bestX = 1e9f;
      for (auto& c : list->children()) {
        if (c->name().rfind("Item_", 0) != 0 || c->name() == "Item_Remove" || c->name() == "Item_Locked" ||
            c->name() == "Item_Spare" || !eng::automation::nodeVisible(*c))
          continue;
        float x = c->position().x;
        if (x < bestX && x > -3.75f) bestX = x, best = c.get();
      }
      if (best) return best;
      continue;
    }
    if (eng::Node* n = find(path); n && eng::automation::nodeVisible(*n)) return n;
  }
  return nullptr;
}

void TutorialGameplay::onUpdate(float dt) {
  // Taps reach the whole screen while a hint is open, so a player can leave the guided path (the
  // preview before the lips) and have a look submitted anyway. That player has played the guided
  // match: its hint must not stay over the grading and the result, nor the next match be guided.
  if (running_ && clickSubmit)
    if (GameController* gc = GameController::instance(); gc && gc->submitted()) {
      finish();
      return;
    }
  if (!hand || !hand->activeSelf() || trigger_.empty()) return;
  // The hand follows its control while the strips slide, and nods at it.
  eng::Node* t = target(trigger_);
  if (!t) return;
  if (!revealed_) {
    revealed_ = true;
    bringIntoView(*t);
  }
  eng::RectTransform* rt = eng::RectTransform::of(*t);
  eng::Vec2 at = rt ? rt->worldCenter() : t->position();
  bob_ += dt;
  const float nod = 0.12f * (0.5f - 0.5f * std::cos(bob_ * 6.f));
  hand->setPosition({at.x, at.y - nod});
}

void TutorialGameplay::panel(int index, bool on) {
  if (index >= 0 && size_t(index) < tutorialPanels.size() && tutorialPanels[size_t(index)])
    tutorialPanels[size_t(index)]->setActive(on);
}

void TutorialGameplay::overlay(bool on) {
  if (auto* wall = node().getComponent<eng::UiImage>()) wall->setEnabled(on);
}

void TutorialGameplay::open(int index) {
  overlay(false);
  panel(index, true);
}

void TutorialGameplay::stopScrolling(const std::string& path) {
  if (eng::Node* n = find(path))
    if (auto* sv = n->getComponent<eng::ScrollView>()) sv->vertical = false;
}

void TutorialGameplay::buildPanels() {
  if (!tutorialPanels.empty()) return;
  // The panels are one bubble, each with its own text; made once the template has taken its place.
  eng::Node* templ = node().find(hintPath_);
  for (size_t i = 0; i < panelPaths_.size(); ++i) {
    eng::Node* p = node().find(panelPaths_[i]);
    if (!p && templ) {
      p = &eng::instantiate(*templ, node());
      p->setName(panelPaths_[i]);
      if (i < panelTexts_.size())
        if (auto* text = p->getComponentInChildren<eng::LocalizedText>(true)) text->setEntry(panelTexts_[i]);
    }
    tutorialPanels.push_back(p);
  }
  // The hand above the bubbles.
  if (hand) hand->setSiblingIndex(-1);
}

void TutorialGameplay::StartTutorial() {
  if (running_ || done()) return;
  running_ = true;
  node().setActive(true);
  buildPanels();
  for (size_t i = 0; i < tutorialPanels.size(); ++i) panel(int(i), false);
  ShowHand(false);
  overlay(true);
  bindButtons();
  eng::startRoutine(guided(), &node());
}

eng::Routine TutorialGameplay::guided() {
  // 1. The tab rows stand still: every step's tab is in view.
  stopScrolling(dressUpScrollPath_);
  stopScrolling(makeUpScrollPath_);
  co_await eng::waitSeconds(2.0);
  // 2. A dress.
  ShowHand(true);
  clickDressSet = false;
  open(0);
  Trigger("Tool1");
  co_await eng::waitUntil([this] { return clickDressSet; });
  panel(0, false);
  panel(5, true);
  Trigger("Item");
  co_await eng::waitUntil([this] { return doneDressSet; });
  panel(5, false);
  overlay(true);
  co_await eng::waitSeconds(1.0);
  // 3. Shoes.
  open(1);
  Trigger("Tool2");
  co_await eng::waitUntil([this] { return clickShoes; });
  panel(1, false);
  panel(5, true);
  Trigger("Item");
  co_await eng::waitUntil([this] { return doneShoes; });
  panel(5, false);
  overlay(true);
  co_await eng::waitSeconds(1.0);
  // 4. The make-up mode.
  open(3);
  Trigger("MakeUp");
  co_await eng::waitUntil([this] { return clickMakeUp; });
  panel(3, false);
  overlay(true);
  ShowHand(false);
  co_await eng::waitSeconds(1.0);
  // 5. A hair style (the make-up row opens on it).
  open(5);
  ShowHand(true);
  Trigger("Item");
  co_await eng::waitUntil([this] { return doneHair; });
  overlay(true);
  panel(5, false);
  co_await eng::waitSeconds(0.5);
  // 6. A lipstick, painted on.
  panel(1, true);
  overlay(false);
  Trigger("Tool2");
  co_await eng::waitUntil([this] { return clickLips; });
  panel(1, false);
  panel(5, true);
  Trigger("Item");
  co_await eng::waitUntil([this] { return doneLips; });
  overlay(true);
  ShowHand(false);
  panel(5, false);
  panel(7, true);
  overlay(false);
  co_await eng::waitUntil([this] { return releaseLips; });
  panel(7, false);
  overlay(true);
  co_await eng::waitSeconds(1.0);
  // 7. Lenses.
  open(2);
  if (!(DragItemController::instance() && DragItemController::instance()->isDragg)) ShowHand(true);
  Trigger("Tool3");
  co_await eng::waitUntil([this] { return clickLens; });
  panel(2, false);
  panel(5, true);
  Trigger("Item");
  co_await eng::waitUntil([this] { return doneLens; });
  panel(5, false);
  overlay(true);
  ShowHand(false);
  co_await eng::waitSeconds(1.0);
  // 8. The preview.
  open(4);
  ShowHand(true);
  Trigger("Preview");
  co_await eng::waitUntil([this] { return clickPreview; });
  panel(4, false);
  overlay(true);
  ShowHand(false);
  co_await eng::waitSeconds(1.0);
  // 9. The submit.
  open(6);
  ShowHand(true);
  Trigger("Submit");
  co_await eng::waitUntil([this] { return clickSubmit; });
  finish();
}

void registerTutorialComponents() {
  eng::registerComponentType<TutorialGameplay>("TutorialGameplay");
  registerTutorialMakeupComponents();
}

}  // namespace stylora
