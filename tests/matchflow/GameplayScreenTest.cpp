// The gameplay screen's phases on the real GamePlay scene: where each widget is and whether it
// takes taps in editing, preview and back; the notices before a submit; the mode switch; the
// currency bar of the reward phases.
#include "tests/matchflow/FlowFixture.h"

#include "engine/device/Device.h"
#include "game/menu/MenuSeams.h"
#include "game/ui/Counting.h"
#include "game/ui/NotEnoughCoinPopup.h"
#include "game/ui/PanelTransition.h"

using namespace flow_test;
namespace T = stylora::TypeID;

namespace {

struct Place {
  const char* path;
  bool shown;
  float x;  // anchored x when shown or once slid away
};

// The fixture's visible and anchoredX are protected, so this free function gets them as callables
// from a member that may use them. Position is checked for hidden widgets too: a path that finds
// no node reads as x -9999 and fails even where shown is false.
void expectPlaces(const FlowTest& t, const std::vector<Place>& places, const std::function<bool(const std::string&)>& shown,
                  const std::function<float(const std::string&)>& x) {
  for (const Place& p : places) {
    SCOPED_TRACE(p.path);
    EXPECT_EQ(shown(p.path), p.shown);
    EXPECT_NEAR(x(p.path), p.x, 0.5f);
  }
}

class ScreenTest : public FlowTest {
protected:
  // FlowTest's own teardown empties matchSeams but not menuSeams, so the settings hook is dropped
  // here. The hook may capture a test's local by reference and must not outlive it. The base
  // teardown still has to run, because it removes the log sink that captures this fixture.
  void TearDown() override {
    stylora::menuSeams().openSettings = nullptr;
    FlowTest::TearDown();
  }
  void expect(const std::vector<Place>& places) {
    expectPlaces(
        *this, places, [this](const std::string& p) { return visible(p); },
        [this](const std::string& p) { return anchoredX(p); });
  }
};

TEST_F(ScreenTest, PreviewLeavesOnlyTheModelSubmitAndBackAndBackToEditingRestoresTheScreen) {
  int settingsOpened = 0;
  // Hooked in before the match starts, since the settings button stays away when there is no panel
  // to open.
  stylora::menuSeams().openSettings = [&] { ++settingsOpened; };
  startAndEnter();
  wear(11901);
  wear(10101);
  // Positions are compared to within half a unit, so the slides have to be finished first.
  advance(1.2);
  // A widget that slides away changes the sign of its x: the dress-up tab rests at -70 and leaves
  // to 70, the exit button rests at 80 and leaves to -80. The submit button keeps x 0 in both
  // states, so its visibility is what tells them apart.
  expect({{"Canvas/DressUpTab", true, -70},   {"Canvas/PreviewButton", true, -90},
          {"Canvas/CurrencyBar", true, -270}, {"Canvas/SettingButton", true, -75}, {"Canvas/ExitButton", true, 80},
          {"Canvas/BackButton", false, -80},  {"Canvas/SubmitButton", false, 0}});
  tap("Canvas/PreviewButton");
  advance(1.2);
  expect({{"Canvas/DressUpTab", false, 70},    {"Canvas/MakeUpTab", false, 70},     {"Canvas/PreviewButton", false, 90},
          {"Canvas/CurrencyBar", false, 270},  {"Canvas/SettingButton", false, 80}, {"Canvas/ExitButton", false, -80},
          {"Canvas/BackButton", true, 80},     {"Canvas/SubmitButton", true, 0}});
  EXPECT_FALSE(visible("Canvas/ItemStrip"));
  EXPECT_TRUE(tappable("Canvas/SubmitButton"));
  EXPECT_TRUE(tappable("Canvas/BackButton"));
  tap("Canvas/BackButton");
  advance(1.2);
  expect({{"Canvas/DressUpTab", true, -70},   {"Canvas/PreviewButton", true, -90},  {"Canvas/CurrencyBar", true, -270},
          {"Canvas/SettingButton", true, -75}, {"Canvas/ExitButton", true, 80},     {"Canvas/BackButton", false, -80},
          {"Canvas/SubmitButton", false, 0}});
  EXPECT_TRUE(visible("Canvas/ItemStrip"));
  // tappable reads the button's interactable flag and ignores visibility, so this checks that the
  // hidden submit button was switched off as well.
  EXPECT_FALSE(tappable("Canvas/SubmitButton"));
  tap("Canvas/SettingButton");
  EXPECT_EQ(settingsOpened, 1);
}

// A button that does nothing is not shown: with no settings panel in the build the settings button
// stays away through the entrance, the preview and back.
// A coin shortage's free coins are stored when claimed; the match's counter follows the flight
// from the pop-up and shows the stored balance when the coins land, and the pop-up closes then.
TEST_F(ScreenTest, TheShortagesFreeCoinsFlyToTheMatchsCoinCounter) {
  startAndEnter();
  auto* popup = node("Canvas/NotEnoughCoinPopup")->getComponent<stylora::NotEnoughCoinPopup>();
  ASSERT_TRUE(popup && popup->flyCoins) << "the match did not plug its coin flight in";
  auto* counter = node("Canvas/CurrencyBar/Coin/Text")->getComponent<stylora::Counting>();
  ASSERT_NE(counter, nullptr);
  // Opened directly, so the test needs no purchase that fails for lack of coins.
  stylora::ShowPanel(popup->node());
  advance(0.6);
  int before = pref("SOFT_CURRENCY");
  // The balance is read on both sides of the claim with no frame between, which proves the coins
  // are stored before the flight starts.
  popup->GetFreeAds();
  int after = pref("SOFT_CURRENCY");
  ASSERT_GT(after, before) << "no free coins on offer";
  // One frame gives the counter a chance to follow the new balance; it must still show the old
  // one.
  frame();
  EXPECT_EQ(counter->value(), before) << "the counter jumped ahead of the flight";
  EXPECT_TRUE(visible("Canvas/NotEnoughCoinPopup"));
  advance(4.0);
  EXPECT_EQ(counter->value(), after);
  EXPECT_FALSE(visible("Canvas/NotEnoughCoinPopup"));
}

// Relies on openSettings being empty. The button is checked again after the preview, because the
// way back to editing slides the screen's widgets in once more and could bring it along.
TEST_F(ScreenTest, WithoutASettingsPanelTheSettingsButtonNeverShows) {
  startAndEnter();
  EXPECT_FALSE(visible("Canvas/SettingButton"));
  dressAndPreview();
  tap("Canvas/BackButton");
  advance(1.2);
  EXPECT_TRUE(visible("Canvas/ExitButton"));
  EXPECT_FALSE(visible("Canvas/SettingButton"));
}

TEST_F(ScreenTest, BackFromPreviewInMakeUpModeReopensTheCurrentMakeUpTab) {
  startAndEnter();
  wear(10101);
  tap("Canvas/MakeUpButton");
  advance(1.2);
  ASSERT_EQ(wardrobe->mode, stylora::Mode::MakeUp);
  // Lips is picked because it is not the first make-up tab, so a return that reset the selection
  // would show up in typeID.
  wardrobe->ChangeType(T::Lips);
  advance(0.7);
  tap("Canvas/PreviewButton");
  advance(1.0);
  tap("Canvas/BackButton");
  advance(1.2);
  EXPECT_EQ(wardrobe->mode, stylora::Mode::MakeUp);
  EXPECT_EQ(wardrobe->typeID, T::Lips) << "jumped to the first make-up tab";
  EXPECT_TRUE(visible("Canvas/MakeUpTab"));
  EXPECT_FALSE(visible("Canvas/DressUpTab"));
  // The mode button on show is the one leading to the other mode: in make-up that is the dress-up
  // button.
  EXPECT_TRUE(visible("Canvas/DressUpButton"));
  EXPECT_FALSE(visible("Canvas/MakeUpButton"));
}

TEST_F(ScreenTest, ANotFullyDressedSubmitShowsTheNoticeAndItsButtonBringsTheSubmitBack) {
  startAndEnter();
  wear(11901);  // hair only: no dress, no top and bottom
  advance(0.7);
  tap("Canvas/PreviewButton");
  advance(1.0);
  tap("Canvas/SubmitButton");
  advance(0.6);
  EXPECT_TRUE(visible("Canvas/NoticePopup"));
  EXPECT_FALSE(visible("Canvas/SubmitButton"));
  EXPECT_FALSE(tappable("Canvas/BackButton"));
  // Around the notice the back button moves between -48 and 48, not between the -80 and 80 of the
  // preview slide.
  EXPECT_NEAR(anchoredX("Canvas/BackButton"), -48.f, 0.5f);
  EXPECT_EQ(flow->phase(), GameController::Phase::Dressing) << "an incomplete look was submitted";
  tap("Canvas/NoticePopup/Box/OkButton");
  advance(0.6);
  EXPECT_FALSE(visible("Canvas/NoticePopup"));
  EXPECT_TRUE(visible("Canvas/SubmitButton"));
  EXPECT_TRUE(tappable("Canvas/SubmitButton"));
  EXPECT_TRUE(tappable("Canvas/BackButton"));
  EXPECT_NEAR(anchoredX("Canvas/BackButton"), 48.f, 0.5f);
}

TEST_F(ScreenTest, ALookWithoutMakeUpGoesToTheMakeUpTabsAndOpensHair) {
  startAndEnter();
  // A dress alone passes the fully-dressed check, so the submit gets as far as the make-up notice.
  // Hair sits among the make-up tabs, which is why the notice can open it in that mode.
  wear(10101);
  advance(0.7);
  tap("Canvas/PreviewButton");
  advance(1.0);
  tap("Canvas/SubmitButton");
  advance(0.6);
  ASSERT_TRUE(visible("Canvas/NotHaveMakeupPopup"));
  tap("Canvas/NotHaveMakeupPopup/Box/GoButton");
  advance(1.0);
  EXPECT_FALSE(visible("Canvas/NotHaveMakeupPopup"));
  EXPECT_EQ(wardrobe->mode, stylora::Mode::MakeUp);
  EXPECT_EQ(wardrobe->typeID, T::Hair);
  EXPECT_TRUE(visible("Canvas/MakeUpTab"));
  EXPECT_EQ(flow->phase(), GameController::Phase::Dressing);
}

TEST_F(ScreenTest, TheCurrencyBarOfTheRewardPhasesComesWithoutItsAddButtonsAndLeavesWithThem) {
  startAndEnter();
  bool arrived = false;
  stylora::matchSeams().moveOnCurrencyBar([&] { arrived = true; });
  frame();
  // After one frame the bar must still be near its off-screen start. Its resting place here is
  // -170, not the -270 it has while editing.
  EXPECT_GT(anchoredX("Canvas/CurrencyBar"), 100.f) << "it slides in from off the screen";
  advance(0.6);
  EXPECT_TRUE(arrived);
  EXPECT_NEAR(anchoredX("Canvas/CurrencyBar"), -170.f, 0.5f);
  for (const char* b : {"Canvas/CurrencyBar/Coin", "Canvas/CurrencyBar/Cash"}) {
    EXPECT_FALSE(tappable(b)) << b;
    EXPECT_FALSE(visible(std::string(b) + "/Plus")) << b;
  }
  bool left = false;
  stylora::matchSeams().moveOffCurrencyBar([&] { left = true; });
  advance(0.6);
  EXPECT_TRUE(left);
  // All the way out, where the preview puts it: at 170 its coin plate still showed at the edge.
  EXPECT_NEAR(anchoredX("Canvas/CurrencyBar"), 270.f, 0.5f);
  // The add buttons are back although the bar is off the screen: visible looks at activity and
  // scale, not at position.
  for (const char* b : {"Canvas/CurrencyBar/Coin", "Canvas/CurrencyBar/Cash"}) {
    EXPECT_TRUE(tappable(b)) << b;
    EXPECT_TRUE(visible(std::string(b) + "/Plus")) << b;
  }
}

TEST_F(ScreenTest, TabsLockedByTheWinCountStayLockedWhenTheTabsAreMadeTappableAgain) {
  eng::prefs().setInt(stylora::GameManager::WIN_COUNT, 0);
  startAndEnter();
  ui->SetInteracbleTypeButton(false);
  // Switching the tabs back on is the step that could wrongly open a locked one.
  ui->SetInteracbleTypeButton(true);
  int locked = 0, open = 0;
  for (eng::Node* tab : ui->typeButtons()) {
    if (!tab->activeSelf()) continue;
    eng::Node* lock = tab->find("Lock");
    bool isLocked = lock && lock->activeSelf();
    auto* b = tab->getComponent<eng::Button>();
    ASSERT_TRUE(b) << tab->name();
    EXPECT_EQ(b->interactable(), !isLocked) << tab->name();
    (isLocked ? locked : open) += 1;
  }
  // Both kinds must occur, or the comparison in the loop would pass without having tested a locked
  // or an open tab.
  EXPECT_GT(locked, 0) << "a new player has tabs still to unlock in this task";
  EXPECT_GT(open, 0);
  EXPECT_FALSE(node("Canvas/DressUpTab/Scroll/Content/Accessory") && node("Canvas/DressUpTab/Scroll/Content/Accessory")->activeSelf())
      << "the accessory group has no tab of its own";
}

}  // namespace

namespace {

TEST_F(ScreenTest, TheCurrencyBarsAddButtonsOpenTheShopAndItsCloseButtonShutsIt) {
  startAndEnter();
  tap("Canvas/CurrencyBar/Coin");
  advance(0.5);
  EXPECT_TRUE(visible("Canvas/ShopPanel"));
  // tap goes through the raycast, so the shop has to be shut before the cash plate under it can be
  // reached.
  tap("Canvas/ShopPanel/Window/CloseButton");
  advance(0.6);
  EXPECT_FALSE(visible("Canvas/ShopPanel"));
  tap("Canvas/CurrencyBar/Cash");
  advance(0.5);
  EXPECT_TRUE(visible("Canvas/ShopPanel"));
}

}  // namespace

namespace {

// On a phone with a notch the top row of buttons and the info panels move down by the inset,
// the submit and preview buttons up by the bottom one; nothing else moves.
TEST_F(ScreenTest, TheSafeAreaKeepsTheTopAndBottomButtonsClearOfTheNotch) {
  auto device = std::make_unique<eng::DesktopDevice>();
  eng::SafeAreaInsets notch;
  notch.top = 60;
  notch.bottom = 30;
  device->setSafeArea(notch);
  // Installed before the match scene loads, so the screen starts with the insets in place.
  eng::installDevice(std::move(device));
  startAndEnter();
  auto y = [this](const char* p) { return eng::RectTransform::of(*node(p))->anchoredPosition().y; };
  // The y of the top row is negative and grows downwards in size, so the inset is subtracted: -80
  // - 60 = -140. The bottom buttons add theirs: 330 + 30 = 360 for preview.
  EXPECT_FLOAT_EQ(y("Canvas/ExitButton"), -80.f - 60.f);
  EXPECT_FLOAT_EQ(y("Canvas/CurrencyBar"), -80.f - 60.f);
  EXPECT_FLOAT_EQ(y("Canvas/PreviewButton"), 330.f + 30.f);
  EXPECT_FLOAT_EQ(y("Canvas/SubmitButton"), 170.f + 30.f);
  // Puts a plain device back so that the notch does not carry over into another test.
  eng::installDevice(std::make_unique<eng::DesktopDevice>());
}

}  // namespace
