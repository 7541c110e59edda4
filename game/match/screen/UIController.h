#pragma once
// The gameplay screen (`UIController`): moves the screen's widgets for each phase of a match —
// editing (tab strips, item strip, makeup tool, currency bar, settings, exit), preview (only the
// model, the submit button and the back button), submit (the info panels and the countdown), the
// reward phases (the currency bar comes back without its add buttons) — and opens and closes the
// screen's pop-ups with the game's one panel animation.
//
// Main thread, one per match scene (SceneInstance). Widgets are found by their paths from the
// scene's root (set in the scene). The parts other rooms build (tab strips, item strip, makeup
// tool, pop-ups, the result's buttons) may be missing from a scene: every move of a missing part is
// skipped without an error, so the screen runs with whatever is built in.
//
// The countdown counts physics steps (50 a second) so it keeps time with the game clock whatever
// the frame rate; its label reads "0:05", "0:04", ... "0:00".
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/motion/Tween.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"
#include "game/services/ads/FreeShopModel.h"

namespace eng {
class Button;
class Label;
}  // namespace eng

namespace stylora {

class UIController : public eng::Cloneable<UIController, eng::SceneInstance<UIController>> {
public:
  enum class Strip { DressUp, MakeUp };

  // ---- set in the scene: where the widgets are (paths from the scene's root)
  std::string dressUpTabPath = "Canvas/DressUpTab", makeUpTabPath = "Canvas/MakeUpTab";
  std::string itemScrollViewPath = "Canvas/ItemStrip", currencyBarPath = "Canvas/CurrencyBar";
  std::string submitBtnPath = "Canvas/SubmitButton", previewBtnPath = "Canvas/PreviewButton";
  std::string makeupToolPath = "Canvas/MakeupTool", settingButtonPath = "Canvas/SettingButton";
  std::string backButtonPath = "Canvas/BackButton", exitButtonPath = "Canvas/ExitButton";
  std::string makeUpButtonPath = "Canvas/MakeUpButton", dressUpButtonPath = "Canvas/DressUpButton";
  std::string playerInfoPath = "Canvas/PlayerInfo", competitorInfoPath = "Canvas/CompetitorInfo";
  std::string bottomButtonPath = "Canvas/BottomButton", waittingPanelPath = "Canvas/WaittingPanel";
  std::string timerTextPath = "Canvas/WaittingPanel/Box/Timer";
  std::string noticePopupPath = "Canvas/NoticePopup", notHaveMakeupPopupPath = "Canvas/NotHaveMakeupPopup";
  std::string popupLostConnectionPath = "Canvas/PopupLostConnection", competitorLoadingPath = "Canvas/CompetitorLoading";
  std::string shopPanelPath = "Canvas/ShopPanel", settingPanelPath = "Canvas/SettingPanel";
  std::string notEnoughCoinPopupPath = "Canvas/NotEnoughCoinPopup", softCurrencyFlyPath = "Effects/SoftCurrencyFly";
  std::string loadingAdPanelPath = "Canvas/LoadingAdPanel", popupUnlockSpinPath = "Canvas/PopupUnlockSpin";
  std::string topBarPath = "Canvas/TopBar", competitorPath = "Stage/Competitor", playerPath = "Stage/Player";
  std::string avatarPrefix = "avatars/avatar_";
  // Widgets that keep clear of a notch at the top, or of the rounded corners at the bottom.
  std::vector<std::string> safeTopPaths, safeBottomPaths;

  // ---- set in the scene: positions (anchored x unless said) and timings
  float tabShownX = -70, tabHiddenX = 70;
  float previewShownX = -90, previewHiddenX = 90;
  float currencyEditX = -270, currencyPreviewX = 270, currencyRewardX = -170, currencyRewardHiddenX = 170;
  float settingShownX = -75, settingHiddenX = 80;
  float exitShownX = 80, exitHiddenX = -80;
  float backShownX = 80, backHiddenX = -80, backNoticeX = 48, backNoticeHiddenX = -48;
  float modeButtonShownX = 80, modeButtonHiddenX = -90;
  float toolShownX = 77.5f, toolHiddenX = -100;
  float stripShownY = 85, stripHiddenY = -160;
  float slideSeconds = 0.5f, toolSeconds = 0.3f;
  int countdownMin = 3, countdownMax = 5;  // whole seconds, both included
  eng::Color tabSelectedColor{1, 1, 1, 1}, tabNormalColor{0.82f, 0.82f, 0.86f, 1};

  // ---- state
  bool isWaiting = false;
  int tempStep = 0;
  int waitingTime = 0;
  bool closedPopupSpin = false;
  bool isReward = true;

  // ---- operations
  void ShowPanel(eng::Node& panel);
  void ClosePanel(eng::Node& panel);
  void ItemButtonMove(Strip rectIn, Strip rectOut);
  void RefreshItemScrollView(float duration);
  void HideItemScrollView();
  void ShowItemScrollView();
  void MakeupToolMoveOn();
  void MakeupToolMoveOff();
  void SetInteracbleTypeButton(bool active);
  void HideItemForPreview();
  void ShowPlayScreen();
  void GoToMakeup();
  void SubmitScene();
  void NotFullDressedNotice();
  void CancelSubmit();
  void ShowNotHaveMakeupPopup();
  void MoveOnCurrencyBar(std::function<void()> onCompleted);
  void MoveOffCurrencyBar(std::function<void()> onCompleted);
  void ShowBottomButton();
  void ShowSettingPanel();
  // A settings panel in this scene, or the menu's settings through its seam.
  bool hasSettings() const;
  void plugCoinFlight();
  void CoinAddOnClick();
  void CashAddOnClick();
  void ChangeTypeScroll();
  void ApplySafeArea();
  void ClosedPopupSpin();
  void CloseLoadingAds();
  // The match flow's competitor wait: the countdown panel shrinks away; the back button moves.
  void HideWaittingPanel();
  void SlideBackButton(float x, bool tappableWhenDone);
  // Draws the back button over everything else on the canvas (the lost-connection pop-up).
  void BringBackButtonToFront();
  // The tab of the current type is drawn as selected.
  void MarkCurrentTab(int typeID);

  // The countdown's label for a number of seconds left ("0:05").
  static std::string countdownText(int seconds);
  std::string timerText() const;
  // All type tabs of both strips, in strip order.
  std::vector<eng::Node*> typeButtons() const;

  void onInstanceAwake() override;
  void onStart() override;
  void onFixedUpdate(float dt) override;
  void onDestroy() override;
  void fields(eng::FieldList& f) override;

private:
  eng::Node* find(const std::string& path) const;
  void openShop(ShopPlacement from);
  eng::Node* stripNode(Strip s) const { return find(s == Strip::DressUp ? dressUpTabPath : makeUpTabPath); }
  eng::Tween slideX(eng::Node* n, float x, float seconds);
  eng::Tween slideY(eng::Node* n, float y, float seconds);
  eng::Tween scaleTo(eng::Node* n, float s, float seconds);
  void setX(eng::Node* n, float x);
  void setTappable(eng::Node* n, bool on);
  void bindButtons();
  void wireWardrobe();
  void showModeButtons(bool show);
  void fillInfo(const std::string& path, int avatar, const std::string& name);
  eng::Routine submitRoutine();
  bool tabLocked(const eng::Node& tab) const;

  std::vector<eng::Node*> lockedTabs_;
  bool submitLocked_ = false;
};

void registerMatchScreenComponents();

}  // namespace stylora
