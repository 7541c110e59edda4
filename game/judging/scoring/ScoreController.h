#pragma once
// Scores the two looks of a match: one weighted score per item type and model, summed over the
// task's types into two whole-number totals that are never equal.
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/routine/Routine.h"
#include "engine/scene/SingleInstance.h"
#include "game/data/catalog/CatalogIndex.h"
#include "game/data/profile/PrefKeys.h"
#include "game/data/catalog/Records.h"

namespace stylora {

// The match's catalog and the player's wardrobe state, as scoring sees them. The catalog parts
// point into the content indexes of the current match; they must outlive the controller.
struct ScoringContext {
  const std::vector<Types>* types = nullptr;  // the task file's type list, in order
  const Task* task = nullptr;                 // the current task (its filter_types)
  const FactorIndex* factors = nullptr;       // the topic's factor per type
  const TypeIndex* typeData = nullptr;        // type id -> type (parent_id)
  std::function<int(int typeID)> selectedItem;  // the player's item id of a type, 0 for none
  std::function<bool()> dressShown;             // the player's dress renderer is active
};

// A number label that counts up to a destination (the grading presentation's counters).
class ScoreCounter {
public:
  virtual ~ScoreCounter() = default;
  virtual void setDestination(float value) = 0;
  virtual void startCounting(bool up, std::string_view prefix, std::string_view suffix, int cap) = 0;
};

// One per match scene: the newest copy is `instance`.
class ScoreController : public eng::SceneInstance<ScoreController> {
public:
  static constexpr int PlayerID = 0;
  static constexpr const char* USE_LIPSTICK = PrefKeys::USE_LIPSTICK_IN_XXX_MATCH;
  static constexpr const char* COLLECT_POINTS = PrefKeys::COLLECT_XXX_POINTS;
  static constexpr const char* HIGHEST_SCORE = PrefKeys::HIGHEST_SCORE;

  explicit ScoreController(ScoringContext context = {});

  // modelID 0 is the player, anything else the competitor.
  void SetScore(int modelID, int typeID, const Item& item);
  void RemoveScore(int typeID);
  void CaculateScore();
  void GradingModel();
  void StartCounting(ScoreCounter* scoreText, float score);
  void SetDefaultScore();
  // Both models start as if wearing their base look: run 0.1 s after SetDefaultScore.
  void SetDefaultItemScores();
  // The match screen starts this when it opens: 1.5 s later the default table, 0.1 s after that
  // both models' base-look scores.
  eng::Routine DefaultScoreRoutine();
  // A new submit starts: its gradings count once towards the lifetime counters. The forced-win
  // draw calls it; without it, one controller (one match screen) is one submit.
  void BeginSubmit();
  // The match screen submits a look, may go back to edit it and submit again: the lifetime
  // counters then keep the match's first baseline, so the match counts once.
  bool baselinePerMatch = false;

  float playerScore = 0.f;
  float competitorScore = 0.f;
  ScoreCounter* playerScoreText = nullptr;
  ScoreCounter* competitorScoreText = nullptr;
  std::map<int, float> defaultScore;
  std::map<int, float> playerItemScore;
  std::map<int, float> competitorItemScore;

  ScoringContext context;

private:
  const Filter* factorOf(int typeID, const char* operation) const;
  bool inTask(int typeID) const;

  // The counters as they stood before this submit's first grading.
  struct Baseline {
    int lipstick, points, highest;
  };
  std::optional<Baseline> submitBaseline_;
};

}  // namespace stylora
