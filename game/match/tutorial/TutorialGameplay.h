#pragma once
// The guided first match (`TutorialGameplay`, on the tutorial panel): a pointing hand and a hint
// panel walk a new player through a dress, shoes, the make-up mode, a hair style, a lipstick
// painted onto the lips, lenses, the preview and the submit, in that order. Each step waits for
// its flag; a flag set early (the make-up button tapped during the dress step) lets its step pass
// at once when it is reached. While a hint is open the panel's own image stops being a wall, so
// only then do taps reach the screen. The match is the guided one until the submit stores
// "IS_TUT_DONE" and "FIRST_TIME_PLAYGAME" (also a submit that comes before its step).
//
// Main thread; one per match scene. It hears the screen through the match seams and the painting
// hooks, and fills them while it lives.
#include <map>
#include <string>
#include <vector>

#include "engine/routine/Routine.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"

namespace stylora {

class TutorialGameplay : public eng::SceneInstance<TutorialGameplay> {
public:
  // Panels by index: 0 dress tab, 1 shoes tab and later lips tab, 2 lens tab, 3 make-up mode
  // button, 4 preview button, 5 item choice, 6 submit button, 7 painting the lips.
  std::vector<eng::Node*> tutorialPanels;
  eng::Node* hand = nullptr;
  bool clickDressSet = false, doneDressSet = false, clickShoes = false, doneShoes = false, clickLips = false,
       isToolOnMask = false, releaseLips = false, doneLips = false, clickLens = false, doneLens = false,
       clickHair = false, doneHair = false, clickMakeUp = false, clickPreview = false, clickSubmit = false;

  ~TutorialGameplay() override;
  void onInstanceAwake() override;
  void onUpdate(float dt) override;
  // "hint" (the bubble every panel is made from), "panels" (the eight panels' names; a child of
  // that name is used as it is), "texts" (their string-table entries), "hand" (child path), "handTargets" (trigger -> screen paths; the
  // first one showing is pointed at, "X/*" is the first item cell showing under X),
  // "makeUpButton", "previewButton", "submitButton", "dressUpScroll", "makeUpScroll".
  void fields(eng::FieldList& f) override;

  void StartTutorial();
  void TypeClick(int typeID);
  void CellTapped(int typeID);
  void MakeUpClick();
  void PreviewClick();
  void SubmitClick();
  // The tool went up (let go or slid away) with paint on the face before the lens step.
  void ToolReleased();

  bool running() const { return running_; }
  // The hand, pointing at a control by its trigger name.
  void ShowHand(bool on);
  void Trigger(const std::string& name);
  static bool done();

private:
  eng::Routine guided();
  void open(int panel);
  void panel(int index, bool on);
  void overlay(bool on);
  eng::Node* target(const std::string& trigger) const;
  eng::Node* find(const std::string& path) const;
  void bindButtons();
  void buildPanels();
  void stopScrolling(const std::string& path);
  void bringIntoView(eng::Node& target);
  // Hides every hint and stores the guided match as played.
  void finish();

  std::string hintPath_ = "Hint";
  std::vector<std::string> panelPaths_, panelTexts_;
  std::string handPath_ = "Hand";
  std::map<std::string, std::vector<std::string>> handTargets_;
  std::string makeUpButtonPath_ = "Canvas/MakeUpButton", previewButtonPath_ = "Canvas/PreviewButton",
              submitButtonPath_ = "Canvas/SubmitButton";
  std::string dressUpScrollPath_ = "Canvas/DressUpTab/Scroll", makeUpScrollPath_ = "Canvas/MakeUpTab/Scroll";
  std::string trigger_;
  bool running_ = false, buttonsBound_ = false, revealed_ = false;
  float bob_ = 0.f;
};

void registerTutorialComponents();

}  // namespace stylora
