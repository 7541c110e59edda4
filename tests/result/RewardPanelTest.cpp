// The shipped result panel: its sequence for a win and a loss, the spin's unlock win without the
// spin's pop-up, every payout stored at the moment it is granted (a close or a kill mid-flight loses
// nothing), the key's slot, the multiplier bar driven by its arrow, and the offer without a video.
#include "tests/result/ResultFixture.h"

using stylora::GameManager;
using stylora::MultipleGemAds;
using stylora::RewardPanelController;

namespace {

// The tests drive the panel through its hooks and through taps on the nodes under Pieces, then
// compare three places that may differ for a while: the pref store, the profile and the labels on
// screen.
class RewardPanelTest : public result_test::ResultTest {
protected:
  void SetUp() override {
    ResultTest::SetUp();
    panelNode = prefab("RewardPanel");
    prefab("BottomButton");
    panel = RewardPanelController::instance();
    ASSERT_NE(panel, nullptr);
    // The hooks read the fixture's members when they are called, so a test can still change won or
    // rewardValue after SetUp, as long as it does so before showing the panel.
    panel->hooks.playerWon = [this] { return won; };
    panel->hooks.playerScore = [this] { return won ? 91.f : 40.f; };
    panel->hooks.rewardValue = [this] { return rewardValue; };
  }
  eng::Node* piece(const char* path) { return panelNode->find(std::string("Pieces/") + path); }
  // A piece that is active but still scaled to nothing, as before its pop-in, does not count as
  // up. A path that finds no node also answers false, so a misspelt path would pass an
  // EXPECT_FALSE.
  bool shown(const char* path) {
    eng::Node* n = piece(path);
    return n && n->activeInHierarchy() && n->localScale().x > 0.01f;
  }
  // The ASSERT leaves only this helper: after a failed tap the test body goes on, and later
  // expectations may fail as a consequence.
  void tap(const char* path) {
    ASSERT_TRUE(shown(path)) << path << " is not up";
    piece(path)->getComponent<eng::Button>()->click();
  }
  // Shows the panel and runs it until the collect buttons are presented.
  void showAndOpenChest() {
    panel->RewardPanelShow();
    // On a timeout until answers at least the limit it was given, so a time below 20 means the
    // button really came up.
    double t = until([&] { return shown("RewardButtonGroup/RewardSoftButton"); }, 20);
    ASSERT_LT(t, 20) << "the chest never brought the collect button";
    // A condition that is never true turns until into a plain wait, here 0.5 s in steps of 0.02 s.
    until([] { return false; }, 0.5);  // the buttons pop in
  }

  eng::Node* panelNode = nullptr;
  RewardPanelController* panel = nullptr;
  bool won = true;
  int rewardValue = 100;
};

TEST_F(RewardPanelTest, AWinShowsItsBannerFliesTheTrophyAndBringsTheCoinAndKeyButtons) {
  GameManager::winCount(1);  // the grading has just recorded the first win
  panel->RewardPanelShow();
  until([] { return false; }, 0.6);
  EXPECT_TRUE(shown("WinLostPanel/Win"));
  EXPECT_FALSE(shown("WinLostPanel/Lose"));
  EXPECT_EQ(piece("SoftRewardText")->getComponent<eng::Label>()->text(), "+100");
  until([&] { return shown("TrophyAnim"); }, 5);
  until([] { return false; }, 1.2);
  auto* strip = panel->trophyAnim();
  // With one win the strip shows nodes 1 to 10 and the trophy's index on it is 0. Node names count
  // from 0 and labels from 1, which is why Node0 is node 1 and Node9 reads "10".
  EXPECT_EQ(strip->beginNode, 1);
  EXPECT_EQ(strip->endNode, 10);
  ASSERT_NE(strip->destination, nullptr);
  EXPECT_EQ(strip->destination->node().name(), "Node0") << "the first win lands on node 1";
  EXPECT_EQ(strip->destination->spriteName(), "ui/road_node_done.png");
  EXPECT_EQ(piece("TrophyAnim/Nodes/Node9/Label")->getComponent<eng::Label>()->text(), "10");
  showAndOpenChest();
  EXPECT_TRUE(shown("RewardButtonGroup/RewardKeyBtn"));
  EXPECT_FALSE(shown("GetAdsReward")) << "the offer waits for the payouts";
  EXPECT_FALSE(shown("CloseButton"));
}

TEST_F(RewardPanelTest, ALossPaysItsShareAndOffersOnlyTheCoins) {
  won = false;
  rewardValue = 50;
  showAndOpenChest();
  EXPECT_FALSE(shown("TrophyAnim"));
  EXPECT_FALSE(shown("RewardButtonGroup/RewardKeyBtn")) << "only a win brings a key";
  // The lost share of 0.25 makes 12.5 out of 50, and the fraction is dropped.
  EXPECT_EQ(piece("SoftRewardText")->getComponent<eng::Label>()->text(), "+12");
  int before = profile->softCurrency;
  tap("RewardButtonGroup/RewardSoftButton");
  // No frame has run since the tap, so the profile has to be credited inside the click itself and
  // not when the coins land.
  EXPECT_EQ(profile->softCurrency, before + 12);
  until([&] { return shown("CloseButton"); }, 5);
  EXPECT_TRUE(shown("GetAdsReward")) << "after a loss the offer follows the coins alone";
}

TEST_F(RewardPanelTest, TheSpinsUnlockWinFinishesWithoutItsPopUp) {
  GameManager::winCount(7);
  // The win count above has to equal the unlock level for this path to be taken; if the default
  // level changes, this stops the test instead of letting it pass on an ordinary win.
  ASSERT_EQ(settingsService->levelUnlockDailySpin, 7);
  showAndOpenChest();
  EXPECT_EQ(stored("DAILY_SPIN_TUT_SHOW"), 1) << "the spin's introduction is due anyway";
  // SetUp cleared the match seams, so nobody can open or close a pop-up here. A sequence that
  // waited for one would never end and would use up the 5 s.
  EXPECT_LT(until([&] { return !panel->sequenceRunning(); }, 5), 5);
}

TEST_F(RewardPanelTest, TheSpinsUnlockWinWaitsForItsPopUpWhenThereIsOne) {
  GameManager::winCount(7);
  bool opened = false, closed = false;
  stylora::matchSeams().openUnlockSpinPopup = [&] { opened = true; };
  stylora::matchSeams().closedPopupSpin = [&] { return closed; };
  // Shown directly and not through showAndOpenChest, which would wait for a collect button that
  // cannot come while the pop-up is open.
  panel->RewardPanelShow();
  until([&] { return opened; }, 10);
  ASSERT_TRUE(opened);
  until([] { return false; }, 10);
  EXPECT_FALSE(shown("Chest")) << "held until the pop-up closes";
  closed = true;
  EXPECT_LT(until([&] { return shown("RewardButtonGroup/RewardSoftButton"); }, 10), 10);
}

TEST_F(RewardPanelTest, CoinsAndTheKeyAreStoredAtTheTapAndTheDisplaysCatchUpOnArrival) {
  // Two keys held before the tap make the new one the third, which belongs in Slot2 as slots count
  // from 0.
  eng::prefs().setInt("KEY", 2);
  showAndOpenChest();
  int before = stored(GameManager::SOFT_CURRENCY);
  eng::LogCapture log;
  tap("RewardButtonGroup/RewardSoftButton");
  // A kill now would lose nothing: the store already holds the coins.
  EXPECT_EQ(stored(GameManager::SOFT_CURRENCY), before + 100);
  EXPECT_EQ(stored("EARN_XXX_SOFTS"), 100);
  EXPECT_EQ(testing_support::records(log, "event source").size(), 1u) << "logged when credited";
  // The store has moved on while the label has not: no frame has run since the tap, so the two
  // differ by the 100 coins in flight.
  EXPECT_EQ(balanceLabel->value(), before) << "the counter waits for the coins";
  tap("RewardButtonGroup/RewardKeyBtn");
  EXPECT_EQ(stored("KEY"), 3) << "stored at the tap";
  eng::Node* third = piece("KeyHole/Slot2/On");
  EXPECT_FALSE(third->activeSelf()) << "the slot lights when the key arrives";
  until([] { return false; }, 1.2);
  EXPECT_TRUE(third->activeSelf()) << "two keys held: the key goes to the third slot";
  until([&] { return shown("CloseButton"); }, 5);
  EXPECT_EQ(balanceLabel->value(), before + 100);
  EXPECT_EQ(stored(GameManager::SOFT_CURRENCY), before + 100) << "paid once";
  EXPECT_EQ(stored("KEY"), 3);
}

TEST_F(RewardPanelTest, TheMultiplierFollowsTheArrowAndTheBonusIsStoredWhenTheAdPays) {
  // The ad service has to be up before the panel reaches its offer; without a ready video the
  // offer button is grey and cannot be tapped.
  stylora::Ads& ads = adsReady();
  (void)ads;
  showAndOpenChest();
  tap("RewardButtonGroup/RewardSoftButton");
  tap("RewardButtonGroup/RewardKeyBtn");
  until([&] { return shown("CloseButton"); }, 5);
  MultipleGemAds* bar = panel->multipleGemAds();
  ASSERT_NE(bar, nullptr);
  auto* arrowAnim = piece("MultipleGemAds/Arrow")->getComponent<eng::Animator>();
  ASSERT_NE(arrowAnim, nullptr);
  // The arrow runs -270 -> 270 -> -270 over 2 s across six zones 99 px wide.
  struct Sample { float at; int multiplier; };
  // The zones cover -297 to 297, so adding 297 and dividing by 99 gives the index: x = -270 is
  // zone 0 (2x), x = 0 is zone 3 (5x) and x = 270 is zone 5 (3x).
  const int zoneMultiplier[] = {2, 3, 4, 5, 4, 3};
  // Twelve steps of 0.17 s make 2.04 s, just over one full run of the arrow there and back.
  for (int i = 0; i < 12; ++i) {
    frame(0.17);
    float x = piece("MultipleGemAds/Arrow")->localPosition().x;
    int zone = std::clamp(int((x + 297) / 99), 0, 5);
    // A zone is reported on entry: near a border the frame may still read the zone just left.
    if (std::fmod(x + 297, 99.f) > 8 && std::fmod(x + 297, 99.f) < 91)
      EXPECT_EQ(bar->multiValue, zoneMultiplier[zone]) << "arrow at " << x;
    EXPECT_EQ(piece("MultipleGemAds/RewardText")->getComponent<eng::Label>()->text(), std::to_string(100 * bar->multiValue));
  }
  // Read after the base 100 was stored, so the later difference is the bonus alone, while
  // EARN_XXX_SOFTS holds both: at 4x the balance grows by 400 and the earned total reads 500.
  int before = stored(GameManager::SOFT_CURRENCY);
  tap("GetAdsReward");
  int frozen = bar->multiValue;
  EXPECT_EQ(piece("MultipleGemAds/MultiValueText")->getComponent<eng::Label>()->text(), std::to_string(frozen) + "x");
  EXPECT_FALSE(piece("GetAdsReward")->getComponent<eng::Button>()->interactable());
  frame(0.5);
  EXPECT_EQ(bar->multiValue, frozen) << "the bar stands still once tapped";
  run(1.0);
  ASSERT_NE(video(), nullptr) << "the video follows a second after the tap";
  run(3.2);  // the video plays out and pays
  EXPECT_EQ(stored(GameManager::SOFT_CURRENCY), before + 100 * frozen);
  EXPECT_EQ(stored("EARN_XXX_SOFTS"), 100 + 100 * frozen);
  press("Close");
  run(0.3);
  // Closed in the middle of the bonus flight: the counter shows what is stored.
  tap("CloseButton");
  run(1.0);
  EXPECT_EQ(balanceLabel->value(), before + 100 * frozen);
  EXPECT_EQ(stored(GameManager::SOFT_CURRENCY), before + 100 * frozen) << "paid once";
  // The default of 1 makes this fail if the flag was never written.
  EXPECT_EQ(eng::prefs().getInt("FIRST_WIN", 1), 0);
  EXPECT_TRUE(eng::scenes().findNode("Canvas/BottomButton/HomeButton")->activeInHierarchy())
      << "no gift box in this match: the way home";
}

TEST_F(RewardPanelTest, WithoutAVideoTheOfferIsGreyAndTheCloseButtonStillComes) {
  showAndOpenChest();
  tap("RewardButtonGroup/RewardSoftButton");
  tap("RewardButtonGroup/RewardKeyBtn");
  double t = until([&] { return shown("GetAdsReward"); }, 5);
  ASSERT_LT(t, 5);
  EXPECT_TRUE(shown("GetAdsReward/Unavailable"));
  EXPECT_FALSE(piece("GetAdsReward")->getComponent<eng::Button>()->interactable());
  EXPECT_EQ(piece("GetAdsReward")->getComponent<eng::UiImage>()->spriteName(), "ui/button_grey.png");
  // The wait starts at the frame where the offer was first seen, so this measures the delay
  // between the offer and the close button.
  EXPECT_NEAR(until([&] { return shown("CloseButton"); }, 5), 1.5, 0.1);
}

TEST_F(RewardPanelTest, AWinWithAGiftBoxFeedsItInsteadOfShowingTheWayHome) {
  // Starts at -1 so that a hook that is never called cannot be mistaken for a score of 0.
  int fed = -1;
  stylora::matchSeams().giftBoxAddScore = [&](int score) { fed = score; };
  showAndOpenChest();
  tap("RewardButtonGroup/RewardSoftButton");
  tap("RewardButtonGroup/RewardKeyBtn");
  until([&] { return shown("CloseButton"); }, 5);
  tap("CloseButton");
  run(1.0);
  EXPECT_EQ(fed, 91);
  EXPECT_FALSE(eng::scenes().findNode("Canvas/BottomButton")->activeSelf());
}

TEST_F(RewardPanelTest, ASceneChangeMidFlightLeavesEverythingStored) {
  showAndOpenChest();
  int before = stored(GameManager::SOFT_CURRENCY);
  tap("RewardButtonGroup/RewardSoftButton");
  tap("RewardButtonGroup/RewardKeyBtn");
  // One frame of 0.3 s starts the flights but is too short for them to land.
  frame(0.3);
  // The panel is a child of the canvas and goes with it, so from here on the test reads only the
  // store and no longer touches panel or panelNode.
  canvas->destroy();  // the screen goes mid-flight, as at a kill or a scene change
  frames(3, 0.1);
  EXPECT_EQ(stored(GameManager::SOFT_CURRENCY), before + 100);
  EXPECT_EQ(stored("KEY"), 1);
}

}  // namespace
