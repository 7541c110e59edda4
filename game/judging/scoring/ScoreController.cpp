/*
 * Keeps one weighted score per type for the player and the competitor and turns them into the two
 * match totals. The default routine fills both maps with base-look scores, SetScore and
 * RemoveScore then overwrite single entries, and GradingModel has CaculateScore sum them before it
 * breaks ties, applies a forced win and stores the lifetime counters. Entries are replaced rather
 * than added to, so repeating a choice does not count it twice.
 */
#include "game/judging/scoring/ScoreController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/store/PrefStore.h"
#include "game/data/catalog/TypeID.h"
#include "game/judging/scoring/WinRateController.h"

namespace stylora {

namespace {

// An entry is style score times topic factor times this weight: 2.5 with a factor of 2 gives 100.
constexpr float kWeight = 20.f;

// Added in 64 bits and clamped, so a counter near the int limit stays there instead of
// overflowing.
int saturatedAdd(int a, int b) {
  int64_t s = int64_t(a) + b;
  return int(std::clamp<int64_t>(s, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Cuts toward zero, 99.8 to 99, and clamps as a double because the largest int has no exact float
// value.
int wholeTotal(float total) {
  double t = std::trunc(double(total));
  return int(std::clamp<double>(t, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

ScoreController::ScoreController(ScoringContext ctx) : context(std::move(ctx)) {}

// A null result means the caller leaves the type's present score as it is; `operation` only words
// the log line.
const Filter* ScoreController::factorOf(int typeID, const char* operation) const {
  const Filter* f = context.factors ? context.factors->find(typeID) : nullptr;
  if (!f) eng::logError("Data error: the topic has no factor for type ", typeID, "; ", operation, " is skipped");
  return f;
}

bool ScoreController::inTask(int typeID) const {
  if (!context.task) return false;
  const auto& f = context.task->filter_types;
  return std::find(f.begin(), f.end(), typeID) != f.end();
}

// Several items reported under one type share one entry, so the last one reported counts.
void ScoreController::SetScore(int modelID, int typeID, const Item& item) {
  const Filter* f = factorOf(typeID, "SetScore");
  if (!f) return;
  float score = 0.f;
  if (item.styles.empty())
    eng::logError("Data error: item ", item.id, " has no style score; it scores 0");
  else
    score = item.styles[0].score;
  auto& scores = modelID == PlayerID ? playerItemScore : competitorItemScore;
  scores[typeID] = score * f->factor * kWeight;
}

// Puts the player back to the base-look score of the type. A sub-type uses its parent's factor,
// but its own default score and its own entry.
void ScoreController::RemoveScore(int typeID) {
  int factorType = typeID;
  if (context.typeData) {
    if (const Types* t = context.typeData->find(typeID); t && t->parent_id != 0) factorType = t->parent_id;
  }
  const Filter* f = factorOf(factorType, "RemoveScore");
  if (!f) return;
  auto d = defaultScore.find(typeID);
  playerItemScore[typeID] = (d == defaultScore.end() ? 0.f : d->second) * f->factor * kWeight;
}

void ScoreController::CaculateScore() {
  playerScore = 0.f;
  competitorScore = 0.f;
  auto selected = [&](int type) { return context.selectedItem ? context.selectedItem(type) : 0; };
  // These zeros are written into the maps and stay there until another call sets the type again,
  // so taking the mask off does not by itself bring the lips and blush scores back.
  if (selected(TypeID::Facemask) != 0) {
    playerItemScore[TypeID::Lips] = 0.f;
    playerItemScore[TypeID::Blush] = 0.f;
  }
  if (auto it = competitorItemScore.find(TypeID::Facemask); it != competitorItemScore.end() && it->second != 0.f) {
    competitorItemScore[TypeID::Lips] = 0.f;
    competitorItemScore[TypeID::Blush] = 0.f;
  }
  if (context.dressShown && context.dressShown()) {
    playerItemScore[TypeID::Top] = 0.f;
    playerItemScore[TypeID::Bottom] = 0.f;
  } else {
    playerItemScore[TypeID::DressSet] = 0.f;
  }
  if (!context.types) return;
  for (const Types& type : *context.types) {
    if (!inTask(type.id)) continue;
    if (auto p = playerItemScore.find(type.id); p != playerItemScore.end()) playerScore += p->second;
    if (auto c = competitorItemScore.find(type.id); c != competitorItemScore.end()) competitorScore += c->second;
  }
}

void ScoreController::GradingModel() {
  CaculateScore();
  playerScore = float(wholeTotal(playerScore));
  competitorScore = float(wholeTotal(competitorScore));
  // The upper bound is left out, so a tie at 340 gives the player 342 to 345.
  if (playerScore == competitorScore) playerScore += float(eng::random().range(2, 6));
  // Runs after the tie break and replaces the competitor's total even when the player already
  // leads, leaving a gap of 2 to 5 points.
  if (WinRateController::instance() && WinRateController::instance()->isPlayerDefinitelyWin)
    competitorScore = playerScore - float(eng::random().range(2, 6));

  // Grading runs twice per submit (once on the competitor's first choice, once on the final
  // looks). The counters must count the submit once, with the final totals, so each grading
  // rewrites them from where they stood before the submit.
  auto& store = eng::prefs();
  if (!submitBaseline_)
    submitBaseline_ = Baseline{store.getInt(USE_LIPSTICK, 0), store.getInt(COLLECT_POINTS, 0), store.getInt(HIGHEST_SCORE, 0)};
  const Baseline& base = *submitBaseline_;
  bool wearsLips = context.selectedItem && context.selectedItem(TypeID::Lips) != 0;
  int lipstick = saturatedAdd(base.lipstick, wearsLips ? 1 : 0);
  if (lipstick != store.getInt(USE_LIPSTICK, 0)) store.setInt(USE_LIPSTICK, lipstick);
  int total = wholeTotal(playerScore);
  // With 500 points stored before the submit, a first grading of 300 writes 800 and a second of
  // 320 writes 820, not 1120.
  store.setInt(COLLECT_POINTS, saturatedAdd(base.points, total));
  // Compared with the baseline too, so a lower second grading can take back a record set by the
  // first.
  store.setInt(HIGHEST_SCORE, total >= base.highest ? total : base.highest);
}

// The table must be filled before the base-look scores are derived from it, and SetDefaultScore
// also zeroes both score maps, so the reverse order would wipe them.
eng::Routine ScoreController::DefaultScoreRoutine() {
  co_await eng::waitSeconds(1.5);
  SetDefaultScore();
  co_await eng::waitSeconds(0.1);
  SetDefaultItemScores();
}

void ScoreController::BeginSubmit() {
  if (!baselinePerMatch) submitBaseline_.reset();
}

void ScoreController::StartCounting(ScoreCounter* scoreText, float score) {
  if (!scoreText) return;
  scoreText->setDestination(score);
  scoreText->startCounting(true, "", "", -1);
}

// Zeroes every listed type first, then sets the nine types that have a base-look value; clothing
// such as Top stays at 0.
void ScoreController::SetDefaultScore() {
  if (context.types) {
    for (const Types& type : *context.types) {
      defaultScore[type.id] = 0.f;
      playerItemScore[type.id] = 0.f;
      competitorItemScore[type.id] = 0.f;
    }
  }
  using namespace TypeID;
  for (auto [type, score] : {std::pair{Shoes, 2.f}, {Bag, 2.f}, {Blush, 3.f}, {Eyebrows, 2.5f}, {Eyeshadow, 2.5f},
                             {Hair, 2.5f}, {Lens, 2.5f}, {Lips, 2.f}, {Mascara, 2.f}})
    defaultScore[type] = score;
}

// Overwrites both models' entries for the task's types, so it belongs before any choice is scored.
// Hair at 2.5 with a factor of 1 starts at 50.
void ScoreController::SetDefaultItemScores() {
  if (!context.task) return;
  for (int type : context.task->filter_types) {
    const Filter* f = factorOf(type, "the base-look score");
    if (!f) continue;
    auto d = defaultScore.find(type);
    float score = (d == defaultScore.end() ? 0.f : d->second) * f->factor * kWeight;
    playerItemScore[type] = score;
    competitorItemScore[type] = score;
  }
}

}  // namespace stylora
