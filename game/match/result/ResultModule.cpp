#include "game/match/result/ResultModule.h"

#include <string>

#include "engine/automation/Driver.h"
#include "game/judging/show/GradingScoreAnim.h"
#include "game/match/result/RewardPanelController.h"

namespace stylora {

namespace {

// QA: the result panel on its own (a prefab on the PrefabHost scene, say), for a win or a loss
// of REWARD coins, without playing the match before it.
void registerResultVerbs() {
  eng::automation::addVerb("result-panel", 1, 2, [](const std::vector<std::string>& args) -> std::string {
    RewardPanelController* panel = RewardPanelController::instance();
    if (!panel) return "there is no result panel in this scene";
    if (args[0] != "win" && args[0] != "lose") return "result-panel takes win|lose [REWARD]";
    bool win = args[0] == "win";
    int reward = 100;
    if (args.size() > 1) {
      try {
        reward = std::stoi(args[1]);
      } catch (...) {
        return "REWARD is a whole number";
      }
    }
    panel->hooks.playerWon = [win] { return win; };
    panel->hooks.playerScore = [win] { return win ? 80.f : 40.f; };
    panel->hooks.rewardValue = [reward] { return reward; };
    panel->RewardPanelShow();
    return "";
  });
}

}  // namespace

void registerResultModule() {
  registerGradingComponents();
  registerResultComponents();
  registerResultVerbs();
}

}  // namespace stylora
