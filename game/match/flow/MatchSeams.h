#pragma once
// Where the match's pieces meet without knowing each other. The match flow (GameController) fills
// the "into the flow" hooks while its scene lives; each feature (item browser, painting, tutorial,
// grading show, result panel, events) fills its own hooks when its component wakes and empties them
// when it goes. A caller checks the hook first: an empty hook means the feature is not in this
// scene, and the caller takes the plain way on (the flow decides the winner itself and returns to
// the menu when no grading show is present).
#include <functional>
#include <string>

namespace stylora {

struct MatchSeams {
  // ---- into the flow (set by GameController) ----
  std::function<void(bool isPlayer)> winner;          // the grading has counted: record the winner
  std::function<void()> scoreCounting;               // the submit countdown has ended
  std::function<void()> submit;                      // the look is complete and submitted
  std::function<void()> preview;
  std::function<void(bool isUnpreview)> zoomToFace, zoomOutFace;
  std::function<void(bool isBackButton)> returnHome;
  std::function<int()> rewardValue;                  // this match's coin reward
  std::function<bool()> isSpecialPlay;
  std::function<void()> stopEyes, restartEyes;       // the player model's idle blinking and eye motion
  // The gameplay screen's currency bar slides in (or out) and then calls `done`.
  std::function<void(std::function<void()> done)> moveOnCurrencyBar, moveOffCurrencyBar;

  // ---- out of the flow (set by the features) ----
  std::function<void()> startGrading;                // grading show: counts the scores, then calls winner
  std::function<void()> prepareGrading;              // grading show: its values, as the countdown starts
  std::function<void()> startTutorial;               // the guided first match
  std::function<void()> stopMakeupHint;              // the make-up hint hand, at preview
  std::function<void()> showItemBrowser;             // the item strip, at scene creation
  std::function<void(int playerScore)> reportEventScore;  // the events feature, once per match
  std::function<int()> currentEventId;               // the events feature: the event being played
  std::function<void()> endExpiredHires;             // buying and hiring: hires past their time end
  std::function<bool(bool makeUp)> openFirstTab;     // item browser: scroll a strip to its top, open its first tab
  std::function<void()> makeupToolAway;              // the guided first match: the tool has left the face
  std::function<int()> multiValue;                   // result panel: the double-coin wheel's multiplier
  std::function<void(int playerScore)> giftBoxAddScore;   // the mystery gift box, after a won result
  std::function<void()> openUnlockSpinPopup;              // the daily spin's unlock pop-up...
  std::function<bool()> closedPopupSpin;                  // ...and whether the player has closed it
  // The guided first match, told of the item browser's taps: a tab opened, a cell tapped (its
  // type), and the make-up hint's hand shown again while that hint is not done.
  std::function<void(int typeID)> tutorialTypeClick;
  std::function<void(int typeID)> makeupTutorialStart;
  std::function<void(int typeID)> tutorialCellTapped;
  std::function<void()> showMakeupHint;
};

MatchSeams& matchSeams();

}  // namespace stylora
