#pragma once
// The main menu's controller: the start-up checks in their fixed order, the pop-ups that open by
// themselves (a newly unlocked topic, the daily missions, the event just played, the daily reward),
// the free-coin button, the currency bars and the three ways a match starts.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Fields.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Timers.h"
#include "engine/scene/SingleInstance.h"
#include "game/data/catalog/Records.h"
#include "game/data/profile/GameManager.h"

namespace eng {
class Button;
class Label;
class UiImage;
}  // namespace eng

namespace stylora {

class CurrencyFly;
class NotEnoughCoinPopup;

class MainMenuController : public eng::Cloneable<MainMenuController, eng::SceneInstance<MainMenuController>>, public ProfileObserver {
public:
  static constexpr const char* SHOW_UNLOCK_TOPIC_LEVEL_ = "SHOW_UNLOCK_TOPIC_LEVEL_";
  static constexpr const char* PREVIOUS_MATCH = "PREVIOUS_MATCH";
  static constexpr const char* MISSION_DAY = "MISSION_DAY";
  static constexpr const char* START_MISSION_TIME = "START_MISSION_TIME";
  static constexpr const char* SpecialRewardValue = "SpecialRewardValue";
  static constexpr const char* isSpecialPlay = "isSpecialPlay";
  static constexpr const char* LAST_PREMIUM_REWARD = "LAST_PREMIUM_REWARD";

  // Set in the scene: feature key -> its button's path (see MenuSeams).
  std::map<std::string, std::string> featureButtons;
  std::string avatarPrefix = "avatars/avatar_";
  double freeGemInterval = 10.0, dailyShowDelay = 0.5;

  // State.
  int currentEventTopic = 0;
  bool isAutoShow = false;
  // The start-up steps in the order they ran (diagnostics and tests).
  std::vector<std::string> startupTrace;

  void StartNormalGame();
  void StartEventGame(const EventModel& event);
  void StartSpecialGame();
  // Loads the match scene behind the cover (the transition calls it); false when it cannot start.
  bool LoadScene(const std::string& scene = "GamePlay");
  void ChangeParentCurrencyBar(eng::Node* targetParent, bool isHideAddButton);
  void TurnOnOffParticle(bool on);
  void SetActiveHomeUI(bool on);
  void InvokeCheckFreeGem();
  void CheckFreeButton();
  void CheckMissionDone();
  void CheckNewTopicUnlocked();
  void CheckDailyShowPopup();
  void AutoOpenEventActivePanel();
  void CheckDailyReward();
  void AutoShowPanel();
  void TaskButtonOnClick();
  void FreeCoinHomeOnClick();
  // The start button works again (a start that failed, the new-match pop-up closed).
  void EnableStartButton();
  void ShowOfflinePopup();

  void onInstanceAwake() override;
  void onStart() override;
  void onDestroy() override;
  void fields(eng::FieldList& f) override;

  void onSoftCurrencyChanged(int value) override;
  void onHardCurrencyChanged(int value) override;
  void onWinCountChanged(int value) override;
  void onKeyText(const std::string& text) override;
  void onAvatarChanged(int index) override;
  void onUpdateCheckRequested() override;

private:
  void step(const char* name);
  void setModel();
  void clearSpecialReward();
  eng::Routine dailyShowLater();
  void wireFeatureButtons();

  eng::Node *homeUI_ = nullptr, *missionDots_ = nullptr, *tutorialPanel_ = nullptr, *buttonFreeGem_ = nullptr,
            *popupUnlockNewTopic_ = nullptr, *offlinePopup_ = nullptr, *particles_ = nullptr,
            *dailyMissionPanel_ = nullptr;
  eng::Button* startBtn_ = nullptr;
  eng::Label *softMain_ = nullptr, *hardMain_ = nullptr, *softShop_ = nullptr, *hardShop_ = nullptr,
             *keyText_ = nullptr, *trophyText_ = nullptr;
  eng::UiImage *avatar_ = nullptr, *portrait_ = nullptr;
  NotEnoughCoinPopup* notEnoughCoinPopup_ = nullptr;
  CurrencyFly* softCurrencyFly_ = nullptr;
  eng::TimerHandle freeGemTimer_, dailyRewardTimer_;
  bool observing_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace stylora
