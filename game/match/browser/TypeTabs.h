#pragma once
// The type tabs of one editing mode (dress-up or make-up): one tab per item type the task allows,
// in a scrolling row above the item strip. A tab whose unlock level (the type's `lv_unlock_id`
// group) is above the player's win count shows its lock and the wins it needs, and stays
// untappable for the whole match: the strip's "tabs tappable again" after a type change never
// frees it. The tab of the open type is the highlighted one.
//
// Main thread; lives on the match scene.
#include <string>
#include <vector>

#include "engine/scene/Fields.h"
#include "game/match/wardrobe/ItemController.h"

namespace eng {
class Button;
class UiImage;
}  // namespace eng

namespace stylora {

// One tab button (`TypeController`), its type set in the scene. Children: 0 the icon, 1 the lock
// mark, 2 the label group (0 the type's name, 1 the unlock hint).
class TypeController : public eng::Cloneable<TypeController> {
public:
  int typeID = 0;
  // Set by ChangeTypeScroll: the win count is below the type's unlock level.
  bool lockedByLevel = false;
  int unlockLevel = 0;

  // A tab tap (isShowAds: reserved for a tab opened from an ad; the tab does the same).
  void OnClick(bool isShowAds = false);
  eng::Button* button() const;
  void onAwake() override;
  void fields(eng::FieldList& f) override { f("typeID", typeID); }
};

class TypeTabs : public eng::Cloneable<TypeTabs> {
public:
  Mode mode = Mode::DressUp;
  eng::Color selectedColor{1, 1, 1, 1}, normalColor{0.82f, 0.82f, 0.86f, 1};

  // Visibility and locks of the tabs by the task's types and the win count; labels. Runs when the
  // tabs start; the gameplay screen may run it again.
  void ChangeTypeScroll();
  // Tabs become tappable or not; a tab locked by level stays untappable.
  void SetInteracbleTypeButton(bool on);
  // Highlights the tab of the open type (the others clear).
  void SetCurrentType(int typeID);
  // The first shown tab that is not locked, or nullptr.
  TypeController* firstUnlocked();
  // Opens the first unlocked tab (a mode's opening).
  bool OpenFirstTab();
  void scrollToTop();
  std::vector<TypeController*> tabs() const;
  TypeController* tab(int typeID) const;

  // Every tab row of the scene.
  static std::vector<TypeTabs*> all();
  static TypeTabs* of(Mode mode);
  static void setAllInteractable(bool on);

  void onAwake() override;
  void onStart() override;
  void onDestroy() override;
  // "mode": "DressUp" | "MakeUp".
  void fields(eng::FieldList& f) override;

private:
  void ensureScrolled();
  std::string modeName_ = "DressUp";
  bool started_ = false;
};

}  // namespace stylora
