// The guided first match on the real match scene: its steps in order, a flag set early letting
// its step pass at once, the wall between steps, and the flags stored only at the submit step.
#include "engine/store/PrefStore.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/match/makeup/DrawController.h"
#include "engine/input/Collider.h"
#include "game/match/tutorial/TutorialGameplay.h"
#include "game/match/tutorial/TutorialMakeup.h"
#include "tests/wardrobe/MatchFixture.h"

namespace match_test {
namespace {

using stylora::TutorialGameplay;

class GuidedMatch : public MatchTest {
protected:
  void SetUp() override {
    MatchTest::SetUp();
    static bool once = [] {
      eng::registerUiComponents();
      stylora::registerMakeupComponents();
      stylora::registerTutorialComponents();
      return true;
    }();
    (void)once;
    eng::prefs().deleteKey("IS_TUT_DONE");
    startMatch(201);
    guide = TutorialGameplay::instance();
    ASSERT_TRUE(guide);
    guide->StartTutorial();
  }
  // The one panel showing (-1: none).
  int shown() const {
    int which = -1;
    for (size_t i = 0; i < guide->tutorialPanels.size(); ++i)
      if (guide->tutorialPanels[i] && guide->tutorialPanels[i]->activeSelf()) {
        EXPECT_EQ(which, -1) << "two panels at once";
        which = int(i);
      }
    return which;
  }
  bool walled() const {
    auto* wall = guide->node().getComponent<eng::UiImage>();
    return wall && wall->enabled();
  }
  TutorialGameplay* guide = nullptr;
};

TEST_F(GuidedMatch, StepsRunInOrderAndAnEarlyFlagLetsItsStepPassAtOnce) {
  EXPECT_TRUE(guide->node().activeInHierarchy());
  EXPECT_TRUE(walled()) << "no taps before the first hint";
  advance(2.1);
  EXPECT_EQ(shown(), 0) << "the dress tab";
  EXPECT_FALSE(walled());
  EXPECT_TRUE(guide->hand->activeSelf());
  // Later steps' flags come early: the make-up button during the dress step, the dress itself
  // before its tab. Neither moves the guide on past the tab it asks for.
  guide->MakeUpClick();
  guide->CellTapped(T::DressSet);
  advance(1.0);
  EXPECT_EQ(shown(), 0);
  guide->TypeClick(T::DressSet);
  advance(0.1);
  // The dress was already chosen: the item step passes at once, and the wall is up for a second.
  EXPECT_EQ(shown(), -1);
  EXPECT_TRUE(walled());
  advance(1.0);
  EXPECT_EQ(shown(), 1) << "the shoes tab";
  guide->TypeClick(T::Shoes);
  advance(0.1);
  EXPECT_EQ(shown(), 5) << "pick the shoes";
  guide->CellTapped(T::Shoes);
  advance(1.1);
  // The make-up button was tapped long ago: its step passes at once, on to the hair.
  advance(1.1);
  EXPECT_EQ(shown(), 5) << "pick a hair style";
  EXPECT_FALSE(eng::prefs().hasKey("IS_TUT_DONE"));
}

TEST_F(GuidedMatch, TheLipsStepWaitsForPaintAndTheSubmitStoresTheFlags) {
  // Everything up to the lips done at once, once the first hint is up (it starts by clearing
  // its own flag, so a tap on the dress tab before the guide began does not count).
  guide->TypeClick(T::DressSet);
  advance(2.1);
  EXPECT_EQ(shown(), 0);
  guide->TypeClick(T::DressSet);
  guide->CellTapped(T::DressSet);
  guide->TypeClick(T::Shoes);
  guide->CellTapped(T::Shoes);
  guide->MakeUpClick();
  guide->CellTapped(T::Hair);
  guide->TypeClick(T::Lips);
  guide->CellTapped(T::Lips);
  advance(8);
  EXPECT_EQ(shown(), 7) << "paint the lips";
  // Letting go of the tool before any paint landed is not the end of the step.
  guide->ToolReleased();
  advance(0.5);
  EXPECT_EQ(shown(), 7);
  guide->isToolOnMask = true;
  guide->ToolReleased();
  EXPECT_TRUE(guide->hand->activeSelf()) << "the hand goes on to the lens tab";
  advance(1.2);
  EXPECT_EQ(shown(), 2) << "the lens tab";
  guide->TypeClick(T::Lens);
  guide->CellTapped(T::Lens);
  advance(1.2);
  EXPECT_EQ(shown(), 4) << "the preview";
  guide->PreviewClick();
  advance(1.2);
  EXPECT_EQ(shown(), 6) << "the submit";
  EXPECT_FALSE(eng::prefs().hasKey("IS_TUT_DONE"));
  guide->SubmitClick();
  advance(0.1);
  EXPECT_EQ(eng::prefs().getInt("IS_TUT_DONE", 0), 1);
  EXPECT_EQ(eng::prefs().getInt("FIRST_TIME_PLAYGAME", 0), 1);
  EXPECT_FALSE(guide->node().activeInHierarchy()) << "the rest of the match is the player's own";
  // Once done, nothing sets the flags any more.
  guide->clickLens = false;
  guide->TypeClick(T::Lens);
  EXPECT_FALSE(guide->clickLens);
}

}  // namespace
}  // namespace match_test

namespace match_test {
namespace {

class MakeupHints : public MatchTest {
protected:
  void SetUp() override {
    MatchTest::SetUp();
    static bool once = [] {
      eng::registerUiComponents();
      stylora::registerMakeupComponents();
      stylora::registerTutorialComponents();
      return true;
    }();
    (void)once;
    startMatch(101);
    hints = stylora::TutorialMakeup::instance();
    ASSERT_TRUE(hints);
    ASSERT_EQ(hints->tutorialObject.size(), 5u);
  }
  eng::Node* spot(const char* type) const { return node(std::string("Canvas/Tutorial/MakeupHint/Spots/") + type); }
  bool handShown() const { return hints->handAnim && hints->handAnim->node().activeSelf(); }
  // What a tab tap does: the wardrobe's type change, then the hint of the new tab.
  void openTab(int type) {
    wardrobe->hooks.stopMakeupTutorial();
    hints->StartTutorial(type);
  }
  stylora::TutorialMakeup* hints = nullptr;
};

TEST_F(MakeupHints, AHintRunsUntilTheToolTouchesItsSpotAndNeverShowsAgain) {
  openTab(T::Lips);
  hints->ShowHint();
  ASSERT_TRUE(spot("Lips")->activeSelf());
  EXPECT_TRUE(handShown());
  EXPECT_FALSE(spot("Blush")->activeSelf());
  // Another tab ends it; a tab without a hint shows nothing on the next cell tap.
  openTab(T::Hair);
  hints->ShowHint();
  EXPECT_FALSE(spot("Lips")->activeSelf());
  EXPECT_FALSE(handShown());

  openTab(T::Lips);
  hints->ShowHint();
  frame();
  // The tool's tip over the spot.
  eng::Node& tool = eng::scenes().activeScene()->root().createChild("Tool");
  tool.setTag("Makeup Tool");
  auto& box = tool.addComponent<eng::BoxCollider2D>();
  box.isTrigger = true;
  box.size = {0.2f, 0.2f};
  tool.setPosition(spot("Lips")->position());
  eng::physics2d::updateContacts();
  EXPECT_EQ(eng::prefs().getInt("TUTORIAL_LIP", 0), 1);
  EXPECT_FALSE(spot("Lips")->activeSelf());
  EXPECT_FALSE(handShown());

  openTab(T::Lips);
  hints->ShowHint();
  EXPECT_FALSE(spot("Lips")->activeSelf()) << "a finished hint stays finished";
  EXPECT_FALSE(handShown());
  openTab(T::Eyebrows);
  hints->ShowHint();
  EXPECT_TRUE(spot("Eyebrows")->activeSelf()) << "each type has its own";
}

}  // namespace
}  // namespace match_test
