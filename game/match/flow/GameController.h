#pragma once
// The match scene's conductor (`GameController`): brings the model on stage, hands the player the
// wardrobe in dress-up or make-up mode, runs preview and submit, waits for the competitor's
// pictures (with the lost-connection pop-up and its retry), records the winner with every counter,
// pays the double-coin bonus and returns to the menu.
//
// Main thread, one per match scene (SceneInstance). The features around the match (grading show,
// tutorial, item browser, events) are reached through matchSeams(); an empty hook is a feature
// that is not built into this scene, and the flow takes the plain way on: without a grading show
// it decides the winner itself (player score >= competitor score) and offers the way home.
//
// A submit runs once per look: a second Submit before the player is back to editing is ignored.
// Going back to edit and submitting again grades again, but the lifetime counters keep the
// match's first baseline and the event score is reported once per match. Pictures and rewards that
// arrive after the scene is gone touch nothing of it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/routine/Routine.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"
#include "game/data/profile/GameManager.h"

namespace eng {
class Animator;
class Button;
class Label;
class SpriteRenderer;
class UiImage;
}  // namespace eng

namespace stylora {

class ItemCellView;

class GameController : public eng::Cloneable<GameController, eng::SceneInstance<GameController>>,
                       public ProfileObserver {
public:
  static constexpr int PlayerID = 0;
  static constexpr int CompetitorID = 1;

  enum class Phase { Creating, Entrance, Dressing, Submitted, CompetitorLoading, LostConnection, Grading, Finished };

  // ---- set in the scene (node paths from the scene's root)
  std::string playerPath = "Stage/Player", competitorPath = "Stage/Competitor", playerShadowPath;
  std::string backgroundCanvasPath = "BackgroundCanvas", backgroundPath = "BackgroundCanvas/Background", backgroundDefaultPath = "BackgroundCanvas/BackgroundDefault";
  std::string rayCastPath = "Canvas/RayCast", competitorLoadingPath = "Canvas/CompetitorLoading";
  std::string popupLostConnectionPath = "Canvas/PopupLostConnection", comfirmBackPopupPath = "Canvas/ComfirmBackPopup";
  std::string notHaveMakeupPopupPath = "Canvas/NotHaveMakeupPopup";
  std::string playerInfoPath = "Canvas/PlayerInfo", competitorInfoPath = "Canvas/CompetitorInfo";
  std::string homeButtonPath = "Canvas/BottomButton/HomeButton";
  std::string dressUpTabContentPath = "Canvas/DressUpTab/Scroll/Content", makeUpTabContentPath = "Canvas/MakeUpTab/Scroll/Content";
  std::string softCurrencyTextPath = "Canvas/CurrencyBar/Coin/Text", hardCurrencyTextPath = "Canvas/CurrencyBar/Cash/Text";
  std::string modelAppearPath = "Stage/ModelAppear";
  std::vector<std::string> keyAvailablePaths;
  // Seconds the competitor's pictures may take before the lost-connection pop-up.
  float competitorWaitSeconds = 10.f;
  // Where the info panels go at the result (anchored x; the loser's also drops and shrinks).
  float playerWinX = -3.f, competitorWinX = -5.f, playerLoseX = -223.f, competitorLoseX = 237.f;
  float loseDropY = -70.f, loseScale = 0.8f, infoMoveSeconds = 0.8f;
  // Without a grading show: seconds between the winner and the way home.
  float plainResultSeconds = 2.f;

  // ---- state others read
  int rewardValue = 0;
  bool isSpecialPlay = false;
  Phase phase() const { return phase_; }
  // The first tabs of each mode (GetFirstType), as type ids in tab order.
  std::vector<int> dressupTypes, makeupTypes;
  bool submitted() const { return submitted_; }
  bool playerWon() const;

  // ---- bound to buttons
  void Submit();
  void Preview();
  void MakeupModeOnClick() { ZoomToFace(false); }
  void DressupModeOnClick() { ZoomOutFace(false); }
  void PrepareBackHome();
  void ReturnHome(bool isBackButton);
  void RetryScoreCounting();

  // ---- called by the other rooms
  void Winner(bool isPlayer);
  void ScoreCounting();
  void ZoomToFace(bool isUnpreview);
  void ZoomOutFace(bool isUnpreview);
  void SetPriceSaveItem();
  void SetPriceHireItem();
  void GetFirstType();
  // Buying and hiring the item on offer; the purchase room (ItemPurchase.h) does the work.
  void BuyItem(int itemIndex, int price, int priceUnit, ItemCellView* itemViewsHolder);
  void WatchAds();
  void HireItem(const Item& item);
  const Item* GetItemData() const;
  int64_t GetDateTimeItem(int itemIndex) const;
  void GetSprite(int itemIndex, std::function<void()> onCompleted);
  // The player is back to editing (the preview's back button): the next submit is a new look.
  void BackToEditing();
  // The player model's idle eyes: stopped at submit and while the makeup tool is dragged.
  void StopEyes();
  void RestartEyes();
  // The competitor has appeared: the background goes behind both models on the loser's layer.
  void MoveBackgroundBehind();
  // The submit scene reports the player's score to the running event: once per match.
  void ReportEventScore();

  void onInstanceAwake() override;
  void onStart() override;
  void onDestroy() override;
  void fields(eng::FieldList& f) override;

  // ProfileObserver: the currency bar's labels and the key images.
  void onSoftCurrencyChanged(int value) override;
  void onHardCurrencyChanged(int value) override;
  void onMatchKeys(int key) override;

private:
  eng::Routine startRoutine();
  eng::Routine scoreCountingRoutine(uint64_t round);
  eng::Routine plainGrading();
  void ModelAppear();
  void lostConnection();
  void setInputOpen(bool open);
  void trigger(eng::Animator* a, const char* name);
  void resetTrigger(eng::Animator* a, const char* name);
  eng::Node* find(const std::string& path) const;
  // A part another room builds may not be in this scene yet: no error line when it is missing.
  template <class T>
  T* bindOptional(const std::string& path) const {
    eng::Node* n = find(path);
    return n ? n->getComponent<T>() : nullptr;
  }
  void fillSeams();
  void clearSeams();
  void logItemsSubmitted();
  void copyScanMasks();
  void openFirstTab(bool makeUp);

  Phase phase_ = Phase::Creating;
  eng::Animator* playerAnimator_ = nullptr;
  eng::Animator* competitorAnimator_ = nullptr;
  eng::SpriteRenderer* playerBody_ = nullptr;
  bool submitted_ = false;
  bool eventScoreReported_ = false;
  bool winnerRecorded_ = false;
  bool started_ = false;
  bool leaving_ = false;
  int pendingReward_ = 0;
  uint64_t countingRound_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

void registerMatchFlowComponents();

}  // namespace stylora
