#include "game/match/result/ResultModule.h"

#include "game/judging/show/GradingScoreAnim.h"
#include "game/match/result/RewardPanelController.h"

namespace stylora {

void registerResultModule() {
  registerGradingComponents();
  registerResultComponents();
}

}  // namespace stylora
