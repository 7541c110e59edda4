#pragma once
// The make-up hints: the first time each painted type is opened, a hand drags from the tool to a
// spot on the face (the lips, a cheek, a brow, an eyelid, the lashes) until the tool itself touches
// that spot once; the type's key is then stored and its hint never shows again.
//
// `TutorialMakeup` (one per match scene) holds the five spots (`MakeupTUTObject`, children of its
// child 0, in the order Blush, Eyebrows, Eyeshadow, Lips, Mascara) and the dragging hand
// (`HandTUTAnim`). A spot follows the model's face wherever the match zooms it; the tool picture
// carries a collider tagged "Makeup Tool" whose contact with a spot finishes the hint.
//
// Main thread.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Collider.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"

namespace stylora {

class MakeupTUTObject : public eng::Cloneable<MakeupTUTObject>, public eng::TriggerHandler {
public:
  std::string tutKey;
  int id = 0;                // the painted type
  eng::Vec2 facePoint{};     // on the model's picture, design pixels before any zoom
  std::string face = "Stage/Player/Types";

  void onLateUpdate(float dt) override;
  void onTriggerEnter2D(eng::Collider2D& other) override;
  // "tutKey", "id", "facePoint", "face".
  void fields(eng::FieldList& f) override;
};

class HandTUTAnim : public eng::Cloneable<HandTUTAnim> {
public:
  eng::Node* hand = nullptr;  // this node
  eng::Vec2 startPosition{30, -288}, destination{450, 368};

  void onEnable() override;
  void onDisable() override;
  // "startPosition", "destination" (anchored positions).
  void fields(eng::FieldList& f) override;

private:
  eng::Routine loop();
  eng::RoutineHandle running_;
};

class TutorialMakeup : public eng::SceneInstance<TutorialMakeup> {
public:
  std::string brushTutorialKey = "TUTORIAL_BRUSH", eyebrowTutorialKey = "TUTORIAL_EYEBROW",
              eyeshadowTutorialKey = "TUTORIAL_EYESHADOW", lipTutorialKey = "TUTORIAL_LIP",
              mascaraTutorialKey = "TUTORIAL_MASCARA";
  std::vector<MakeupTUTObject*> tutorialObject;
  HandTUTAnim* handAnim = nullptr;
  MakeupTUTObject* currentTUTObject = nullptr;
  eng::Node* destinationObject = nullptr;
  bool isTUTDone = true;

  ~TutorialMakeup() override;
  void onInstanceAwake() override;
  void onLateUpdate(float dt) override;
  // "hand", "destination" (child paths).
  void fields(eng::FieldList& f) override;

  void StartTutorial(int typeID);
  // The hand and the open type's spot, while its hint is not done.
  void ShowHint();
  void StopTutorial();
  void DoneTutorial(const std::string& tutKey);
  void showHand(bool on);

private:
  void placeDestination();
  std::string handPath_ = "Hand", destinationPath_ = "Destination";
};

void registerTutorialMakeupComponents();

}  // namespace stylora
