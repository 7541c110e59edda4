// One match on the real GamePlay scene: the entrance and the cover, submit once per look, the
// countdown, the wait for the competitor's pictures and its retry, the winner's counters and the
// way home, on the game clock.
#include "tests/matchflow/FlowFixture.h"

#include "game/boot/Transistion.h"
#include "game/services/sound/SoundController.h"
#include "engine/render/SpriteMask.h"
#include "engine/ads/HouseAdNetwork.h"
#include "engine/ui/BackKey.h"
#include "game/match/result/RewardPanelController.h"
#include "game/match/result/RewardRules.h"
#include "game/match/wardrobe/WardrobeParts.h"

using namespace flow_test;
using stylora::Transistion;
using Phase = GameController::Phase;

namespace {

// The versus card covered the menu's switch into the match and used to stay up for good.
TEST_F(FlowTest, TheCoverLiftsOneSecondInAndTheScreenTakesTapsOnceTheModelIsOnStage) {
  startMatch();
  int played = pref("NUMBER_MATCH_PLAYED_COUNT");
  Transistion* cover = Transistion::instance();
  ASSERT_TRUE(cover);
  // Covered as the menu leaves it: the card is up while the match scene starts behind it.
  cover->sceneLoader = [](const std::string&) { return true; };
  cover->StartLoad();
  ASSERT_TRUE(cover->covering());
  ASSERT_TRUE(eng::scenes().loadScene("GamePlay"));
  frame();
  flow = GameController::instance();
  advance(0.9);
  EXPECT_TRUE(cover->covering()) << "lifted before the match was up";
  EXPECT_TRUE(visible("Canvas/RayCast"));
  advance(0.2);
  EXPECT_EQ(cover->state(), Transistion::State::Uncovering);
  advance(cover->outSeconds + 0.1);
  EXPECT_FALSE(cover->covering());
  EXPECT_TRUE(visible("Canvas/RayCast")) << "taps reach the screen before the model is on stage";
  advance(0.8);
  EXPECT_FALSE(visible("Canvas/RayCast"));
  EXPECT_EQ(flow->phase(), Phase::Dressing);
  EXPECT_EQ(pref("NUMBER_MATCH_PLAYED_COUNT"), played + 1) << "each match scene counts one match";
}

TEST_F(FlowTest, ASpecialMatchTakesItsRewardAndItsFlagsAreGoneAtOnce) {
  startMatch(101, [] {
    eng::prefs().setInt("isSpecialPlay", 1);
    eng::prefs().setInt("SpecialRewardValue", 333);
  });
  frame();
  // Still during the entrance: a kill now must not leave the next match special.
  EXPECT_FALSE(eng::prefs().hasKey("isSpecialPlay"));
  EXPECT_FALSE(eng::prefs().hasKey("SpecialRewardValue"));
  advance(2.2);
  EXPECT_TRUE(flow->isSpecialPlay);
  EXPECT_EQ(flow->rewardValue, 333);
}

TEST_F(FlowTest, ItemsSubmittedNamesTheWornItemsInTheTaskFilesTypeOrderThenModeAndResult) {
  startAndEnter();
  // Worn out of the type list's order: the event still follows the list (dress 1, hair 19, lips 21).
  wear(12102);
  wear(11901);
  wear(10101);
  advance(0.7);
  tap("Canvas/PreviewButton");
  advance(0.8);
  tap("Canvas/SubmitButton");
  auto submitted = events("items_submitted");
  ASSERT_EQ(submitted.size(), 1u);
  const char* result = flow->playerWon() ? "win" : "lose";
  EXPECT_EQ(submitted[0], std::string("analytics: event items_submitted type_1=10101 type_19=11901 type_21=12102 "
                                      "mode=normal result=") + result);
}

TEST_F(FlowTest, ASecondTapOnSubmitDuringItsShrinkGradesAndPaysNothingMore) {
  startAndEnter();
  dressAndPreview();
  ASSERT_TRUE(tappable("Canvas/SubmitButton"));
  int pointsBefore = pref("COLLECT_XXX_POINTS");
  tap("Canvas/SubmitButton");
  EXPECT_FALSE(tappable("Canvas/SubmitButton")) << "still takes taps after the first";
  tap("Canvas/SubmitButton");
  advance(0.1);
  tap("Canvas/SubmitButton");
  flow->Submit();  // the wardrobe's submit hook again, as a stale handler would call it
  auto* score = stylora::ScoreController::instance();
  EXPECT_EQ(events("items_submitted").size(), 1u);
  EXPECT_EQ(pref("COLLECT_XXX_POINTS"), pointsBefore + int(score->playerScore));
  // Through the countdown, the competitor and the grading show to the winner: one match.
  EXPECT_TRUE(advanceUntil([this] { return flow->phase() == Phase::Finished; }, 40));
  advance(1.0);
  EXPECT_EQ(pref("COMPLETE_XXX_MATCHES"), 1);
}

// The countdown counts physics steps: one label per second, ending on 0:00 with the wait.
TEST_F(FlowTest, TheCountdownShowsEachSecondAndEndsWithTheCompetitorsWait) {
  for (int seconds : {3, 4, 5}) {
    SCOPED_TRACE("countdown of " + std::to_string(seconds));
    if (seconds != 3) restart();
    startAndEnter();
    ui->countdownMin = ui->countdownMax = seconds;
    dressAndPreview();
    tap("Canvas/SubmitButton");
    advance(1.0);
    std::vector<std::string> shown;
    std::vector<double> at;
    double t = 0;
    while (t < seconds + 1.0 && flow->phase() == Phase::Submitted) {
      std::string now = text("Canvas/WaittingPanel/Box/Timer");
      if (shown.empty() || shown.back() != now) {
        shown.push_back(now);
        at.push_back(t);
      }
      frame();
      t += 1.0 / 60;
    }
    shown.push_back(text("Canvas/WaittingPanel/Box/Timer"));
    at.push_back(t);
    std::vector<std::string> want;
    for (int s = seconds; s >= 0; --s) want.push_back(UIController::countdownText(s));
    EXPECT_EQ(shown, want);
    for (size_t i = 1; i + 1 < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 1.0, 0.05);
    EXPECT_EQ(flow->phase(), Phase::CompetitorLoading) << "the wait starts with 0:00";
    EXPECT_EQ(UIController::countdownText(seconds), "0:0" + std::to_string(seconds));
  }
}

TEST_F(FlowTest, PicturesLateByMoreThanTenSecondsOpenTheLostConnectionPopupAndTheRetryCarriesOn) {
  startAndEnter();
  holdCompetitorPictures();
  ui->countdownMin = ui->countdownMax = 3;
  dressAndPreview();
  tap("Canvas/SubmitButton");
  advance(4.05);
  ASSERT_EQ(flow->phase(), Phase::CompetitorLoading);
  ASSERT_FALSE(held.pending.empty());
  EXPECT_TRUE(visible("Canvas/CompetitorLoading"));
  advance(9.8);
  EXPECT_FALSE(visible("Canvas/PopupLostConnection")) << "gave up before 10 s";
  advance(0.4);
  EXPECT_TRUE(visible("Canvas/PopupLostConnection"));
  EXPECT_FALSE(visible("Canvas/CompetitorLoading"));
  advance(0.6);
  EXPECT_NEAR(anchoredX("Canvas/BackButton"), 48.f, 0.5f);
  EXPECT_TRUE(tappable("Canvas/BackButton"));
  EXPECT_EQ(pref("COMPLETE_XXX_MATCHES"), 0);

  // The first round's pictures come too late to count; the retry asks again.
  auto stale = std::move(held.pending);
  held.pending.clear();
  tap("Canvas/PopupLostConnection/Box/RetryButton");
  EXPECT_FALSE(tappable("Canvas/BackButton"));
  ASSERT_FALSE(held.pending.empty()) << "the retry did not load the pictures again";
  advance(0.6);
  EXPECT_FALSE(visible("Canvas/PopupLostConnection"));
  EXPECT_NEAR(anchoredX("Canvas/BackButton"), -48.f, 0.5f);
  EXPECT_EQ(flow->phase(), Phase::CompetitorLoading);
  held.deliverAll();
  settle();
  advance(0.1);
  EXPECT_EQ(flow->phase(), Phase::Grading);
  EXPECT_FALSE(visible("Canvas/CompetitorLoading"));
  EXPECT_TRUE(advanceUntil([this] { return flow->phase() == Phase::Finished; }, 40)) << "no winner after the retry";
  EXPECT_EQ(pref("COMPLETE_XXX_MATCHES"), 1);
}

TEST_F(FlowTest, BackFromTheLostConnectionAndSubmittingAgainCountsTheMatchOnce) {
  startAndEnter();
  holdCompetitorPictures();
  ui->countdownMin = ui->countdownMax = 3;
  int pointsBefore = pref("COLLECT_XXX_POINTS");
  int reports = 0;
  stylora::matchSeams().reportEventScore = [&](int) { ++reports; };
  loader->isEventMode = true;
  dressAndPreview();
  tap("Canvas/SubmitButton");
  advance(4.05 + 10.3 + 0.6);
  ASSERT_TRUE(visible("Canvas/PopupLostConnection"));
  tap("Canvas/BackButton");
  advance(1.0);
  EXPECT_FALSE(visible("Canvas/PopupLostConnection"));
  EXPECT_EQ(flow->phase(), Phase::Dressing);
  EXPECT_TRUE(visible("Canvas/PreviewButton"));
  // A second look, submitted: its grading replaces the first one's in the lifetime counters.
  wear(10102);
  advance(0.7);
  tap("Canvas/PreviewButton");
  advance(0.8);
  tap("Canvas/SubmitButton");
  held.deliverAll();
  advance(1.0);
  EXPECT_EQ(events("items_submitted").size(), 2u);
  EXPECT_EQ(pref("COLLECT_XXX_POINTS"), pointsBefore + int(stylora::ScoreController::instance()->playerScore));
  EXPECT_EQ(reports, 1) << "the event score is reported once per match";
}

// Esc lands where the player's finger would: the topmost pop-up's way out, else the screen's own
// back or exit button, and nothing while neither can be pressed (the countdown, a button still
// sliding in).
TEST_F(FlowTest, EscPressesTheButtonAPlayerWouldTapInEachStateOfTheMatch) {
  startAndEnter();
  holdCompetitorPictures();
  ui->countdownMin = ui->countdownMax = 3;
  auto esc = [] {
    eng::backKeys().press();
    frame();
  };
  esc();
  advance(0.6);
  ASSERT_TRUE(visible("Canvas/ComfirmBackPopup")) << "Esc while dressing did not ask to leave";
  esc();
  advance(0.6);
  EXPECT_FALSE(visible("Canvas/ComfirmBackPopup")) << "Esc on the leave question did not say no";
  EXPECT_EQ(flow->phase(), Phase::Dressing);

  dressAndPreview();
  esc();
  advance(1.0);
  EXPECT_TRUE(visible("Canvas/PreviewButton")) << "Esc in the preview did not go back to editing";
  EXPECT_FALSE(visible("Canvas/SubmitButton"));

  tap("Canvas/PreviewButton");
  advance(0.8);
  tap("Canvas/SubmitButton");
  advance(1.5);
  esc();
  EXPECT_EQ(flow->phase(), Phase::Submitted) << "Esc acted during the countdown";
  EXPECT_TRUE(visible("Canvas/WaittingPanel"));

  advance(2.55 + 10.3);
  ASSERT_TRUE(visible("Canvas/PopupLostConnection"));
  esc();  // the back button is still sliding in: not yet a way out
  EXPECT_EQ(flow->phase(), Phase::LostConnection);
  advance(0.6);
  esc();
  advance(1.0);
  EXPECT_FALSE(visible("Canvas/PopupLostConnection")) << "Esc did not take the back button out of the lost connection";
  EXPECT_EQ(flow->phase(), Phase::Dressing);
}

// The result panel pays the double coins when the ad's reward is granted; the match flow around it
// pays nothing more, neither then nor when the bonus flight lands.
TEST_F(FlowTest, TheDoubleCoinBonusIsPaidOnceOnTheWholeMatchScene) {
  eng::ads::HouseAdNetwork::setFillOverride(std::vector<int>{1});
  startAndEnter();
  dressAndPreview();
  tap("Canvas/SubmitButton");
  const std::string collect = "Canvas/RewardPanel/Pieces/RewardButtonGroup/RewardSoftButton";
  ASSERT_TRUE(advanceUntil([&] { return visible(collect) && tappable(collect); }, 60)) << "no result panel";
  advance(0.5);
  tap(collect);
  tap("Canvas/RewardPanel/Pieces/RewardButtonGroup/RewardKeyBtn");
  ASSERT_TRUE(advanceUntil([&] { return visible("Canvas/RewardPanel/Pieces/CloseButton"); }, 10));
  advance(0.6);
  int coins = pref("SOFT_CURRENCY"), earned = pref("EARN_XXX_SOFTS");
  size_t sources = events("source").size();
  ASSERT_TRUE(tappable("Canvas/RewardPanel/Pieces/GetAdsReward")) << "no video for the double coins";
  tap("Canvas/RewardPanel/Pieces/GetAdsReward");
  int multi = stylora::RewardPanelController::instance()->multipleGemAds()->multiValue;
  int bonus = stylora::reward::BonusReward(flow->playerWon(), flow->rewardValue, multi, 0.25f);
  ASSERT_GT(bonus, 0);
  ASSERT_TRUE(advanceUntil([&] { return pref("SOFT_CURRENCY") != coins; }, 30)) << "the ad never paid";
  eng::Node* close = nullptr;
  ASSERT_TRUE(advanceUntil([&] { return (close = eng::scenes().findNode("Ads/Video/Close")) && close->activeInHierarchy(); }, 20));
  close->getComponent<eng::Button>()->click();
  advance(6.0);  // the whole bonus flight
  EXPECT_EQ(pref("SOFT_CURRENCY"), coins + bonus);
  EXPECT_EQ(pref("EARN_XXX_SOFTS"), earned + bonus);
  EXPECT_EQ(events("source").size(), sources + 1);
  eng::ads::HouseAdNetwork::setFillOverride(std::nullopt);
}

// Winner without the grading show: the totals decide (>=), the counters move, the loser stands
// behind, and the way home follows.
TEST_F(FlowTest, TheWinnerStepsCountersEventsAndLayersOverASeededSequence) {
  struct Step {
    bool win;
    int winsAfter;
    const char* passEvent;
  };
  const Step steps[] = {{true, 1, "pass_lv1"}, {false, 1, nullptr}, {true, 2, "pass_lv2"},
                        {true, 3, "pass_lv3"}, {true, 4, nullptr},   {false, 4, nullptr}};
  eng::prefs().setInt("WIN_MATCH_ROW_VALUE", 2);
  eng::prefs().setInt(stylora::GameManager::WIN_COUNT, 0);
  int streak = 0, complete = 0, won = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("win count after " + std::to_string(s.winsAfter) + (s.win ? ", a win" : ", a loss"));
    log.clear();
    startAndEnter();
    flow->Winner(s.win);
    flow->Winner(!s.win);  // a second call (a grading that calls twice) changes nothing
    ++complete;
    won += s.win;
    if (s.win && streak < 2) ++streak;
    if (!s.win && streak < 2) streak = 0;
    EXPECT_EQ(stylora::GameManager::winCount(), s.winsAfter);
    EXPECT_EQ(pref("WIN_XXX_MATCHES"), won);
    EXPECT_EQ(pref("COMPLETE_XXX_MATCHES"), complete);
    EXPECT_EQ(pref("WIN_XXX_MATCHES_IN_A_ROW"), streak);
    std::vector<std::string> pass;
    for (const char* e : {"pass_lv1", "pass_lv2", "pass_lv3", "pass_lv5"})
      for (const auto& l : events(e)) pass.push_back(l);
    if (s.passEvent) EXPECT_EQ(pass, std::vector<std::string>{"analytics: event " + std::string(s.passEvent)});
    else EXPECT_TRUE(pass.empty());
    auto* body = node("Stage/Player")->getComponent<eng::SpriteRenderer>();
    EXPECT_EQ(body->sortingLayerName(), s.win ? "DressUp" : "PlayerLose");
    EXPECT_EQ(wardrobe->renderer(stylora::TypeID::DressSet)->sortingLayerName(), s.win ? "DressUp" : "PlayerLose");
  }
}

TEST_F(FlowTest, WithoutTheGradingShowTheTotalsDecideAndTheGameReturnsToTheMenu) {
  startAndEnter();
  stylora::matchSeams().startGrading = nullptr;  // the scene's grading show taken out
  ui->countdownMin = ui->countdownMax = 3;
  dressAndPreview();
  tap("Canvas/SubmitButton");
  auto* score = stylora::ScoreController::instance();
  bool playerWins = score->playerScore >= score->competitorScore;
  int winsBefore = stylora::GameManager::winCount();
  advance(4.05 + 0.2 + 1.0 + 0.1);
  EXPECT_EQ(flow->phase(), Phase::Finished);
  EXPECT_EQ(stylora::GameManager::winCount(), winsBefore + (playerWins ? 1 : 0)) << "the totals decide";
  advance(flow->plainResultSeconds + 0.4);
  tap("Canvas/BottomButton/HomeButton");  // the way home the plain result offers
  frame();
  EXPECT_EQ(eng::scenes().activeSceneName(), "MainMenu");
}

TEST_F(FlowTest, TheFirstMatchWithoutTheGuidedTutorialFinishesItAtTheFirstSubmit) {
  eng::prefs().setInt("IS_TUT_DONE", 0);
  eng::prefs().setInt("FIRST_TIME_PLAYGAME", 0);
  startMatch();
  stylora::matchSeams().startTutorial = nullptr;  // the scene's guided match taken out
  advance(2.2);
  EXPECT_EQ(flow->phase(), Phase::Dressing) << "no tutorial to wait 3 s for";
  dressAndPreview();
  tap("Canvas/SubmitButton");
  EXPECT_EQ(pref("IS_TUT_DONE"), 1);
  EXPECT_EQ(pref("FIRST_TIME_PLAYGAME"), 1);
}

TEST_F(FlowTest, WithSoundOffNoEffectPlaysButTheMusicFollowsItsOwnSwitch) {
  struct Case {
    bool sound, music;
  };
  bool first = true;
  for (Case c : {Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(std::string("sound ") + (c.sound ? "on" : "off") + ", music " + (c.music ? "on" : "off"));
    if (!first) restart();
    first = false;
    eng::prefs().setInt("SOUND", c.sound ? 1 : 0);
    eng::prefs().setInt("MUSIC", c.music ? 1 : 0);
    startMatch();
    eng::audio().clearHistory();
    advance(2.2);
    dressAndPreview();
    tap("Canvas/SubmitButton");
    const auto& h = eng::audio().history();
    auto heard = [&](const std::string& e) { return std::find(h.begin(), h.end(), e) != h.end(); };
    EXPECT_EQ(heard("sound:appear_model"), c.sound);
    EXPECT_EQ(heard("sound:sfx_tap"), c.sound);
    EXPECT_EQ(eng::audio().currentMusic(), "bgm_play") << "the match music starts either way";
    auto* sound = stylora::SoundController::instance();
    ASSERT_TRUE(sound);
    EXPECT_FLOAT_EQ(sound->musicVolume(), c.music ? 1.f : 0.f);
    // The competitor in: the music fades back in over 2 s, from silence, when music is on.
    sound->FadeInMusic();
    advance(1.0);
    if (c.music) EXPECT_NEAR(sound->musicVolume(), 0.5f, 0.05f);
    else EXPECT_FLOAT_EQ(sound->musicVolume(), 0.f);
    advance(1.1);
    EXPECT_FLOAT_EQ(sound->musicVolume(), c.music ? 1.f : 0.f);
  }
}

}  // namespace

namespace {

// The competitor used to stand with her back parts drawn over her front (they sorted on the
// player's layer), without hair under a hat (her hat mask worked on the player's layer) and
// without accessories (nothing faded them back in when she came on).
TEST_F(FlowTest, TheCompetitorComesOnWithHerBackPartsMasksAndAccessoriesOnHerOwnLayer) {
  startAndEnter();
  ui->countdownMin = ui->countdownMax = 3;
  dressAndPreview();
  tap("Canvas/SubmitButton");
  advance(4.05 + 0.2 + 1.5);
  for (const char* path : {"Stage/Competitor/Types/DressSet/Back", "Stage/Competitor/Types/Hair/Back",
                           "Stage/Competitor/Types/Shoes/Back"}) {
    auto* r = node(path)->getComponent<eng::SpriteRenderer>();
    EXPECT_EQ(r->sortingLayerName(), "Bot Competitor") << path;
  }
  for (const char* path : {"Stage/Competitor/HatMask", "Stage/Competitor/HatMask/Back", "Stage/Competitor/ShoesMask"}) {
    auto* m = node(path)->getComponent<eng::SpriteMask>();
    ASSERT_TRUE(m) << path;
    EXPECT_EQ(eng::sortingLayerName(m->front().layer), "Bot Competitor") << path;
  }
  auto* accessory = bot->accessory();
  ASSERT_TRUE(accessory);
  for (auto* sub : accessory->subTypeItems)
    if (sub->spriteRenderer) EXPECT_FLOAT_EQ(sub->spriteRenderer->color().a, 1.f) << sub->data.name;
}

}  // namespace
