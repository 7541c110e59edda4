/*
 * Decides which type tabs a row shows and which of them can be tapped, and turns a tap into a type
 * change in the wardrobe. Rows enter a shared list on awake and leave it on destroy, which lets
 * static calls reach the row of a mode or all rows. ChangeTypeScroll works out visibility and
 * locks; setAllInteractable and firstUnlocked run it first if the row has not started. After that,
 * enabling and picking tabs read the stored lock flags instead of the win count.
 */
#include "game/match/browser/TypeTabs.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widgets.h"
#include "game/data/catalog/TypeID.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/data/settings/FirebaseController.h"
#include "game/match/flow/MatchSeams.h"

namespace stylora {

namespace {
std::vector<TypeTabs*>& rows() {
  static std::vector<TypeTabs*> r;
  return r;
}
}  // namespace

// ---------------------------------------------------------------- one tab

eng::Button* TypeController::button() const { return node().getComponent<eng::Button>(); }

void TypeController::onAwake() {
  if (eng::Button* b = button()) b->setOnClick([this] { OnClick(false); });
}

void TypeController::OnClick(bool) {
  if (lockedByLevel) return;  // a tab above the player's wins never opens, whoever asks
  ItemController* ic = ItemController::instance();
  if (!ic) return;
  // The tab row this tab sits in decides the editing mode.
  for (eng::Node* n = node().parent(); n; n = n->parent())
    if (auto* row = n->getComponent<TypeTabs>()) {
      // Set before ChangeType, so the wardrobe already has this row's mode when the type opens.
      // The walk stops at the nearest row above the tab.
      ic->mode = row->mode;
      break;
    }
  ic->ChangeType(typeID);
  if (matchSeams().tutorialTypeClick) matchSeams().tutorialTypeClick(typeID);
  if (matchSeams().makeupTutorialStart) matchSeams().makeupTutorialStart(typeID);
}

// ---------------------------------------------------------------- a row

void TypeTabs::fields(eng::FieldList& f) {
  // Any text other than "MakeUp" puts the row in dress-up mode.
  f("mode", modeName_).then([this] { mode = modeName_ == "MakeUp" ? Mode::MakeUp : Mode::DressUp; });
  f("selectedColor", selectedColor), f("normalColor", normalColor);
}

void TypeTabs::onAwake() { rows().push_back(this); }

void TypeTabs::onDestroy() {
  auto& r = rows();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

std::vector<TypeTabs*> TypeTabs::all() { return rows(); }

TypeTabs* TypeTabs::of(Mode m) {
  for (TypeTabs* t : rows())
    if (t->mode == m) return t;
  return nullptr;
}

void TypeTabs::setAllInteractable(bool on) {
  // Locks are worked out before the buttons are enabled; otherwise a row not yet started would
  // have lockedByLevel false on tabs that should stay shut.
  for (TypeTabs* t : rows()) t->ensureScrolled(), t->SetInteracbleTypeButton(on);
}

// Tabs come in child order and are looked up afresh on each call; a row without its content node
// gives an empty list.
std::vector<TypeController*> TypeTabs::tabs() const {
  std::vector<TypeController*> out;
  eng::Node* content = node().find("Scroll/Content");
  if (!content) return out;
  for (auto& ch : content->children())
    if (auto* tc = ch->getComponent<TypeController>()) out.push_back(tc);
  return out;
}

TypeController* TypeTabs::tab(int typeID) const {
  for (TypeController* t : tabs())
    if (t->typeID == typeID) return t;
  return nullptr;
}

void TypeTabs::onStart() { ensureScrolled(); }

void TypeTabs::ensureScrolled() {
  // A row that has not been shown yet (the make-up row at match start) still knows its locks.
  if (started_) return;
  started_ = true;
  ChangeTypeScroll();
}

void TypeTabs::ChangeTypeScroll() {
  started_ = true;
  LoadData* ld = LoadData::instance();
  // Without a loader the filter is empty, so every tab stays hidden.
  const std::vector<int> filter = ld ? ld->task.filter_types : std::vector<int>{};
  const FirebaseController* fc = FirebaseController::instance();
  const int wins = GameManager::winCount();
  for (TypeController* t : tabs()) {
    eng::Node& n = t->node();
    n.setActive(false);
    t->lockedByLevel = false;
    t->unlockLevel = 0;
    const bool allowed = std::find(filter.begin(), filter.end(), t->typeID) != filter.end();
    // The accessory tab is never offered: its sub-types have their own tabs.
    if (!allowed || t->typeID == TypeID::Accessory) continue;
    n.setActive(true);
    const Types* type = ld ? ld->typeData.find(t->typeID) : nullptr;
    // A missing type, settings or level record gives no group, and the tab stays open.
    const GroupTypeLevel* group =
        type && fc && fc->groupTypeLevelData ? fc->groupTypeLevelData->find(type->lv_unlock_id) : nullptr;
    eng::Node* labels = n.childCount() > 2 ? n.child(2) : nullptr;
    if (!group) {
      // Without a level the type is open to everyone.
      eng::logInfo(t->typeID, " : ", type ? type->name : n.name(), " : ", type ? type->lv_unlock_id : 0);
    } else {
      t->unlockLevel = group->level;
      // Reaching the level is enough: at level 3, two wins keep the tab locked and three open it.
      t->lockedByLevel = wins < group->level;
    }
    if (labels) {
      if (eng::Node* name = labels->child(0))
        if (auto* l = name->getComponent<eng::Label>(); l && !name->getComponent<eng::LocalizedText>()) l->setText(n.name());
      if (eng::Node* hint = labels->child(1)) {
        // One win reads in the singular where the language has one.
        bool one = t->unlockLevel == 1;
        // A localized hint gets its number as an argument; a plain label gets the built sentence,
        // for example "Win 1 game to unlock".
        if (auto* lt = hint->getComponent<eng::LocalizedText>()) {
          lt->setEntry(one ? "unlock_category_hint_one" : "unlock_category_hint");
          lt->setArgument(std::to_string(t->unlockLevel));
        } else if (auto* l = hint->getComponent<eng::Label>()) {
          l->setText("Win " + std::to_string(t->unlockLevel) + (one ? " game to unlock" : " games to unlock"));
        }
        // The hint is what a locked tab says instead of its name.
        hint->setActive(t->lockedByLevel);
        if (eng::Node* name = labels->child(0)) name->setActive(!t->lockedByLevel);
      }
    }
    if (eng::Node* lock = n.child(1)) lock->setActive(t->lockedByLevel);
    if (eng::Button* b = t->button()) b->setInteractable(!t->lockedByLevel);
  }
}

void TypeTabs::SetInteracbleTypeButton(bool on) {
  for (TypeController* t : tabs())
    if (eng::Button* b = t->button()) b->setInteractable(on && !t->lockedByLevel);
}

void TypeTabs::SetCurrentType(int typeID) {
  // A type with no tab in this row leaves each tab in the normal colour.
  for (TypeController* t : tabs())
    if (auto* img = t->node().getComponent<eng::UiImage>()) img->setColor(t->typeID == typeID ? selectedColor : normalColor);
}

TypeController* TypeTabs::firstUnlocked() {
  ensureScrolled();
  // Hidden tabs keep lockedByLevel false after ChangeTypeScroll, so the active test is what rules
  // them out.
  for (TypeController* t : tabs())
    if (t->node().activeSelf() && !t->lockedByLevel) return t;
  return nullptr;
}

void TypeTabs::scrollToTop() {
  if (eng::Node* n = node().find("Scroll"))
    if (auto* sv = n->getComponent<eng::ScrollView>()) sv->setVerticalNormalizedPosition(1.f);
}

bool TypeTabs::OpenFirstTab() {
  TypeController* t = firstUnlocked();
  if (!t) return false;
  // Goes through the tap handler so that the row's mode and the tutorial hooks are handled as for
  // a real tap.
  t->OnClick(false);
  return true;
}

}  // namespace stylora
