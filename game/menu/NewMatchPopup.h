#pragma once
// The new-match pop-up: finds an opponent with a slot-machine roll of avatars, then chooses the
// match's topic and task and hands them to the content loader on the start button.
//
// Two mechanisms, chosen by the setting use_old_find_competitor when the pop-up first opens:
//   old: a task drawn over the whole catalog, revealed by a rolling strip of task covers;
//   new: up to 12 topic cards, a highlight runs over the open ones and stops on one; the player
//        may switch to another open card (a rewarded ad for a card not opened yet).
// The draws themselves are game/menu/setup/MatchSetup.h; this file gives them their timeline.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Fields.h"
#include "engine/motion/Animator.h"
#include "engine/routine/Routine.h"
#include "engine/scene/SingleInstance.h"
#include "game/data/catalog/Records.h"
#include "game/menu/setup/MatchSetup.h"

namespace eng {
class Button;
class Label;
class UiImage;
}  // namespace eng

namespace stylora {

// The white flash that reveals the result of a roll.
void flashReveal(eng::Node* flash, eng::Node* reveal);

// The names and avatars an opponent is drawn from (the driver's start-match draws as the pop-up does).
const std::vector<std::string>& competitorNames();
int sampleAvatarCount();

class RandomAvatarAnim : public eng::Cloneable<RandomAvatarAnim>, public eng::AnimationEventReceiver {
public:
  int repeatCount = 10;
  int tempCount = 0;
  std::string avatarPrefix = "avatars/avatar_";
  int sampleCount = 31;
  int finalAvatar = 0;
  bool done = false;

  void StartAnim(int avatar);
  void ChangeFirstAvatar();
  void ChangeSecondAvatar();
  void ChangeThirdAvatar();
  void Flash();

  bool onAnimationEvent(std::string_view function, std::optional<int> intArg) override;
  void onAwake() override;
  void fields(eng::FieldList& f) override;

private:
  void put(eng::UiImage* img, int avatar);
  eng::Animator* animator_ = nullptr;
  eng::UiImage *first_ = nullptr, *second_ = nullptr, *third_ = nullptr, *main_ = nullptr;
  eng::Node* flash_ = nullptr;
};

class RandomTaskAnim : public eng::Cloneable<RandomTaskAnim>, public eng::AnimationEventReceiver {
public:
  int repeatCount = 5;
  int tempCount = 0;
  bool done = false;

  // The chosen task and the decoys rolling past before it.
  void StartAnim(const Task& task, const std::vector<Task>& decoys);
  void Counting();
  void Flash();

  bool onAnimationEvent(std::string_view function, std::optional<int> intArg) override;
  void onAwake() override;
  void onDestroy() override { *alive_ = false; }
  void fields(eng::FieldList& f) override;

private:
  // Pictures arrive from the loader, which outlives the menu scene.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  void loadCover(eng::UiImage* img, const Task& task);
  eng::Animator* animator_ = nullptr;
  std::vector<eng::UiImage*> covers_;
  eng::UiImage* main_ = nullptr;
  eng::Node* flash_ = nullptr;
};

class TopicElement : public eng::Cloneable<TopicElement> {
public:
  std::optional<Topic> topicData;
  bool isOpened = false;
  // Set in the scene: the change button's two looks.
  std::string buttonActive = "ui/button_green.png", buttonInactive = "ui/button_grey.png";
  // Plugged in by the pop-up.
  std::function<void(TopicElement&)> onChange;

  void Init(const std::optional<Topic>& topic);
  void SetChangeButtonActive();
  void SetNotSelect();
  void SetSelect();
  void OpenToolTipUnlockTopic();
  void OnChangeClick();
  bool locked() const { return locked_; }
  bool selected() const;

  void onAwake() override;
  void onEnable() override;
  void onDestroy() override { *alive_ = false; }
  void fields(eng::FieldList& f) override;

private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  eng::UiImage* image_ = nullptr;
  eng::Label *name_ = nullptr, *tooltipText_ = nullptr;
  eng::Node *selected_ = nullptr, *lock_ = nullptr, *change_ = nullptr, *change1_ = nullptr, *comingSoon_ = nullptr,
            *tooltip_ = nullptr;
  bool locked_ = false;
  int neededWins_ = 0;
};

class NewMatchPopup : public eng::Cloneable<NewMatchPopup, eng::SceneInstance<NewMatchPopup>> {
public:
  enum class Phase { Idle, FindingOpponent, Choosing, Ready, Starting };

  // Set in the scene.
  std::string topicElementPrefab = "scenes/prefabs/TopicCard";
  float opponentSeconds = 3.f, beforeTopicSeconds = 0.5f, coverRollSeconds = 3.166f, cardInterval = 0.1f,
        highlightStep = 0.1f, highlightBudget = 2.f, oldGroupY = -230.f, newGroupY = -250.f;

  // State.
  std::vector<TopicElement*> topicElements;
  int availableTopicCount = 0;
  std::optional<Topic> selectedTopicData;
  bool useOldFindCompetitor = true;
  std::optional<Task> drawnTask;
  Phase phase() const { return phase_; }

  void ReadyBtn();
  void SelectTopic(TopicElement& card);
  void ShowPopupChangeTopic(const Topic& topic, std::function<void()> action);
  // The draw context from the settings, the profile and the menu.
  static SetupContext currentContext();
  // After a failed start: the start buttons work again.
  void StartFailed(bool offline);

  void onInstanceAwake() override;
  void onEnable() override;
  void onDestroy() override { *alive_ = false; }
  void fields(eng::FieldList& f) override;

private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  eng::Routine OldMechanism();
  eng::Routine NewMechanism();
  eng::Routine FindCompetitorAndTopic();
  eng::Routine RandomCompetitor();
  eng::Routine RandomTopic();
  void beginOpponent();
  void showStart();
  void moveGroup(float y, float seconds, std::function<void()> done);
  void highlight(int index);
  void closeChangeTopic();

  eng::Node *avatarGroup_ = nullptr, *bannerSlider_ = nullptr, *topicHolder_ = nullptr, *changePopup_ = nullptr;
  eng::Label *playerName_ = nullptr, *competitorName_ = nullptr, *taskName_ = nullptr, *changeDescription_ = nullptr;
  eng::Button *startBtn_ = nullptr, *changeTopicButton_ = nullptr;
  eng::UiImage *changeTopicImage_ = nullptr, *playerAvatar_ = nullptr;
  RandomAvatarAnim* competitorRandom_ = nullptr;
  RandomTaskAnim* taskRandom_ = nullptr;
  TopicCards cards_;
  Phase phase_ = Phase::Idle;
  bool ran_ = false;
  std::function<void()> changeAction_;
  std::string changeTemplate_;
};

}  // namespace stylora
