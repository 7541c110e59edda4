#pragma once
// The grading show after a submit: each worn item of the player's model is zoomed and scanned in
// turn, a spark jumps from it into the player's score label, and the label counts up in two
// stages; then the same for the competitor; then the winner is declared, the winner banner shows
// and the result panel takes over.
//
// One per match screen (instance()); it sits on the score group, whose first two children are the
// two score labels. The other pieces of the screen (the counting panel, the winner banner, the
// models' heads) are found by the paths set in the scene when the show needs them, so the score
// group can also be built alone. The show fills matchSeams().startGrading while it lives.
//
// Main thread. The show is a scene routine: it stops when the scene changes or this component
// goes, and every spark it made dies with it.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/scene/SingleInstance.h"

namespace eng {
class SpriteRenderer;
}

namespace stylora {

class Counting;

// What the show needs from the rest of the match. Unset entries take the match's own controllers
// (the wardrobe, the competitor, scoring, the match flow, the result panel); tests set them.
struct GradingHooks {
  // The renderers (nodes) to grade after the head: one per type of the first eight of the task's
  // type list that the model wears.
  std::function<std::vector<eng::Node*>(bool isPlayer)> wornRenderers;
  std::function<float(bool isPlayer)> score;
  // The player's model, body and shadow, goes behind the competitor.
  std::function<void()> movePlayerBehind;
  std::function<void(bool isPlayer)> winner;
  std::function<void()> showResult;
  // r of the two-stage count, between 0.2 and 0.7.
  std::function<float()> split;
};

class GradingScoreAnim : public eng::SceneInstance<GradingScoreAnim> {
public:
  static constexpr float kZoomPause = 0.6f;
  static constexpr float kCountPause = 0.65f;  // half of 1.3 s
  static constexpr int kGradedTypes = 8;

  // Set in the scene: the spark templates and the score labels (paths from this node), the heads,
  // the counting panel, the winner banner and the player's body and shadow (paths from the scene).
  std::string bulletBlue = "BulletBlue", bulletRed = "BulletRed";
  std::string playerScore = "PlayerScore", competitorScore = "CompetitorScore";
  std::string playerHead, competitorHead;
  std::string countingPanel, winnersObject;
  std::string playerBody, playerShadow;
  // Model renderers whose zoom is gentle: the big garments would fill the screen at 1.2.
  std::vector<std::string> gentleZoomTypes = {"DressSet", "Top", "Bottom"};

  // Runtime.
  std::vector<eng::Node*> playerItemSelected, competitorItemSelected;
  int playerNumberItem = 0, competitorNumberItem = 0;
  std::vector<eng::Node*> bulletFly;
  float r = 0.f;  // the split drawn for this show

  GradingHooks hooks;

  // Collects the renderers to grade: the head, then the worn ones.
  void GetValue();
  // Starts the show (once per match); GetValue runs first if nobody called it.
  void StartGrading();
  bool running() const { return show_.running(); }

  // The steps of the show.
  eng::Routine PlayAnim(int i, eng::Node* renderer, eng::Node* target, bool isPlayer);
  void BulletParticleFly(eng::Node* target, bool isPlayer);
  void ClearBulletFly();
  void ScalingText(bool isPlayer);

  Counting* label(bool isPlayer) const;

  void onInstanceAwake() override;
  void onDestroy() override;
  void fields(eng::FieldList& f) override;

private:
  eng::Routine Show();
  eng::Routine Grade(bool isPlayer, int from, int to);
  eng::Node* find(const std::string& path) const;
  eng::Node* spark(bool isPlayer, eng::Vec2 at);
  void countTo(bool isPlayer, float value);
  std::vector<eng::Node*> defaultWorn(bool isPlayer) const;
  float scoreOf(bool isPlayer) const;
  void movePlayerBehind();

  eng::RoutineHandle show_;
  std::vector<eng::RoutineHandle> steps_;
  bool valueTaken_ = false;
  bool started_ = false;
};

void registerGradingComponents();

}  // namespace stylora
