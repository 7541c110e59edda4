#include "game/judging/scoring/WinRateController.h"

#include <cstdint>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/store/PrefStore.h"
#include "game/data/profile/GameManager.h"
#include "game/data/profile/PrefCodec.h"
#include "game/judging/scoring/ScoreController.h"

namespace stylora {

namespace {
GroupTaskLevel currentBand() { return GameManager::instance() ? GameManager::instance()->groupTaskLevel : GroupTaskLevel{}; }
}  // namespace

void WinRateController::onInstanceAwake() {
  currentWinProbability = eng::prefs().getInt(CURRENT_WIN_PROBABILITY, kDefaultWinProbability);
}

void WinRateController::CalculatorWinProbability() {
  // Whatever this submit grades replaces, not adds to, the lifetime counters of an earlier grading.
  if (auto* score = ScoreController::instance()) score->BeginSubmit();
  int r = eng::random().range(0, 101);  // 0 to 100 inclusive
  isPlayerDefinitelyWin = r <= currentWinProbability;
  if (getBool(IS_PLAY_FIRST_TIME, true)) {
    setBool(IS_PLAY_FIRST_TIME, false);
    isPlayerDefinitelyWin = true;
  }
}

void WinRateController::OnUserWin() { ResetWinProbability(); }

void WinRateController::OnUserLose() { AddMoreWinProbability(); }

void WinRateController::AddMoreWinProbability() {
  // No upper clamp (above 100 is simply a certain forced win), but a long losing run must not
  // wrap around into a negative chance.
  int64_t next = int64_t(currentWinProbability) + currentBand().winWeight;
  if (next > std::numeric_limits<int>::max()) next = std::numeric_limits<int>::max();
  if (next < std::numeric_limits<int>::min()) next = std::numeric_limits<int>::min();
  currentWinProbability = int(next);
  eng::prefs().setInt(CURRENT_WIN_PROBABILITY, currentWinProbability);
}

void WinRateController::ResetWinProbability() {
  currentWinProbability = currentBand().winProbility;
  eng::prefs().setInt(CURRENT_WIN_PROBABILITY, currentWinProbability);
}

}  // namespace stylora
