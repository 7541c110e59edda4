#pragma once
// Decides on every submit whether the match is a forced win, with a stored probability that
// grows after each loss and falls back to the band's value after a win.
#include <string>

#include "engine/scene/SingleInstance.h"

namespace stylora {

// One instance for the whole game, hosted with the long-lived services.
class WinRateController : public eng::SingleInstance<WinRateController, true> {
public:
  static constexpr const char* CURRENT_WIN_PROBABILITY = "CURRENT_WIN_PROBABILITY";
  static constexpr const char* IS_PLAY_FIRST_TIME = "isPlayFirstTime";
  static constexpr int kDefaultWinProbability = 20;

  // The surviving copy reads the stored probability.
  void onInstanceAwake() override;

  // On submit, before the competitor is dressed.
  void CalculatorWinProbability();
  void OnUserWin();
  void OnUserLose();
  // The loss half: the band's winWeight is added.
  void AddMoreWinProbability();
  // The win half: back to the band's winProbility.
  void ResetWinProbability();

  int currentWinProbability = kDefaultWinProbability;
  bool isPlayerDefinitelyWin = false;
};

}  // namespace stylora
