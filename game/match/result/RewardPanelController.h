#pragma once
// The result panel: after the grading has named the winner it shows the win or lose banner, flies
// the trophy onto the win-count strip, opens the result chest, lets the player collect the coins
// (and on a win a key), then offers the rewarded coin multiplier and the close button.
//
// Every payout is stored the moment it is granted (the coins at the collect tap, the key at its
// tap, the ad bonus when the network says it was earned): the flights, the counters and the key
// slot only show it and catch up on arrival, so closing the panel mid-flight, or the game being
// killed, never loses what the player watched or won.
//
// One per match screen (instance()), on Canvas/RewardPanel; its pieces are children of
// "Pieces". The match flow, the gameplay screen and the gift box are reached through
// matchSeams(): an empty hook takes the plain way (no currency-bar slide, no gift box: the way
// home is offered instead). Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/motion/Animator.h"
#include "engine/routine/Routine.h"
#include "engine/scene/SingleInstance.h"
#include "game/data/profile/GameManager.h"

namespace eng {
class Button;
class Label;
class ParticleSystem;
class UiImage;
}  // namespace eng

namespace stylora {

class Counting;
class CurrencyFly;
class TrophyAnim;

// The multiplier bar: the arrow's animation reports each zone it enters; tapping the offer
// freezes it on the zone the arrow is in.
class MultipleGemAds : public eng::Cloneable<MultipleGemAds>, public eng::AnimationEventReceiver {
public:
  int tempReward = 0;
  int multiValue = 2;
  // Set in the scene (paths from this node): the arrow with its animation, the bar, the reward
  // and frozen-multiplier labels, and one label per zone.
  std::string arrow = "Arrow", lineX = "LineX", rewardText = "RewardText", multiValueText = "MultiValueText";
  std::vector<std::string> valueTexts;

  void PossitionChanged(int index);
  void ChangeTextColor(int index);
  void ChangeMultiValueText();
  // Starts (or restarts) the arrow.
  void Run();
  // Stops the arrow where it is and shows the multiplier it stopped on.
  void Freeze();
  bool frozen() const { return frozen_; }

  bool onAnimationEvent(std::string_view function, std::optional<int> intArg) override;
  void onAwake() override;
  void fields(eng::FieldList& f) override;

private:
  eng::Animator* animator() const;
  bool frozen_ = false;
};

// The win-count strip: ten nodes, the one numbered with the win count is where the trophy lands.
class TrophyAnim : public eng::Cloneable<TrophyAnim> {
public:
  std::vector<eng::UiImage*> nodes;
  int winCount = 0;
  int beginNode = 1, endNode = 10;
  eng::UiImage* destination = nullptr;
  // Set in the scene: the pictures of a reached and a not reached node, and the landing effect.
  std::string nodeActive = "ui/road_node_done.png", nodeInactive = "ui/road_node.png";
  std::string roadmapReacher = "Reacher";

  // Reads the win count and numbers the nodes (once, when the strip is first shown).
  void SetUp();
  bool isSetUp() const { return setUp_; }
  // The trophy has landed on the destination.
  void Reach();

  void fields(eng::FieldList& f) override;

private:
  bool setUp_ = false;
};

// The result chest's opening animation calls these.
class ChestOpenAnimation : public eng::Cloneable<ChestOpenAnimation>, public eng::AnimationEventReceiver {
public:
  std::string PreviewIdlePS = "Glow";
  std::string ItemFly = "/Canvas/RewardPanel/Pieces/RewardButtonGroup";
  // Set in the scene: how far the coin row moves to the middle when no key sits beside it.
  float lostRowShift = 0.f;

  void PlayParticle();
  void ItemFlyOut();

  bool onAnimationEvent(std::string_view function, std::optional<int> intArg) override;
  void fields(eng::FieldList& f) override;

private:
  bool shifted_ = false;
};

// What the panel needs from the rest of the match; unset entries take the match's own (scoring,
// the settings, the match flow through matchSeams()). Tests set them.
struct RewardPanelHooks {
  std::function<bool()> playerWon;   // the player's score >= the competitor's
  std::function<float()> playerScore;
  std::function<int()> rewardValue;
};

class RewardPanelController : public eng::SceneInstance<RewardPanelController>, public ProfileObserver {
public:
  // Set in the scene (paths from the panel).
  std::string piecesPath = "Pieces";
  std::string currencyBar = "/Canvas/CurrencyBar";
  std::string disableButton = "ui/button_grey.png";

  bool receivedSoftCurrency = false;
  bool receivedKey = false;
  RewardPanelHooks hooks;

  void RewardPanelShow();
  void CollectCurrencyReward();
  void CollectKey();
  void RewardPanelClose();
  void PrizeBottomButtonShow();
  void CurrencyFlying(int rewardCoin);
  void KeyFlying();
  void WaitToShowAds();
  void ApplySafeArea();

  // Whether the sequence, a flight or the key is still under way (the driver and tests wait on it).
  bool sequenceRunning() const { return sequence_.running(); }
  bool won() const;
  int baseReward() const;
  MultipleGemAds* multipleGemAds() const { return gemAds_; }
  TrophyAnim* trophyAnim() const { return trophy_; }

  void onInstanceAwake() override;
  void onDestroy() override;
  void fields(eng::FieldList& f) override;
  void onMatchKeys(int key) override;

private:
  eng::Routine Sequence();
  eng::Routine FlyingCurrency(int amount);
  eng::Routine Key(int held);
  eng::Routine ReceiveKey();
  eng::Routine Bottom(bool available);
  eng::Routine ShowAds();
  void freezeOffer();
  void greyOffer();
  void lightSlots(int key);
  void slideCurrencyBar(bool in, std::function<void()> done);
  void landOnCoinCounter();
  std::string placement() const;
  std::string topicName() const;
  eng::Node* piece(const char* path) const;
  eng::Node* findInScene(const std::string& path) const;

  eng::Node* pieces_ = nullptr;
  MultipleGemAds* gemAds_ = nullptr;
  TrophyAnim* trophy_ = nullptr;
  CurrencyFly* softCurrencyFly_ = nullptr;
  CurrencyFly* bonusFly_ = nullptr;
  eng::RoutineHandle sequence_;
  bool offerBound_ = false;
  bool collectedSoft_ = false, collectedKey_ = false, closed_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The way home after a loss (or when there is no gift box): "HomeButton" returns to the menu.
class BottomButton : public eng::Cloneable<BottomButton> {
public:
  void onAwake() override;
};

void registerResultComponents();

}  // namespace stylora
