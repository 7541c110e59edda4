// The sound controller follows the player's two switches, and every pop-up opens and closes the
// same way whatever interrupts it.
#include <gtest/gtest.h>

#include "engine/app/FrameLoop.h"
#include "engine/audio/Audio.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/data/profile/GameManager.h"
#include "game/services/sound/SoundController.h"
#include "game/ui/PanelTransition.h"
#include "tests/Hosted.h"

using namespace stylora;

namespace {

// Drives the sound controller and the pop-up transitions through the real frame loop and checks
// volumes, the sound history and the panel's state between steps. The engine is reset before and
// after each test, because the frame loop and audio are shared by the whole process. Fades and
// transitions move only as frames run, so a test starts one, advances time with run() in steps of
// 0.05 s and then looks at the result.
class Menu : public ::testing::Test {
protected:
  void SetUp() override {
    eng::resetEngineForTests();
    eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
    eng::audio().clearHistory();
  }
  void TearDown() override { eng::resetEngineForTests(); }
  static void run(double seconds) {
    // Sums of 0.05 are not exact in binary; the small margin keeps a total just under the limit
    // from adding an extra frame.
    for (double t = 0; t < seconds - 1e-9; t += 0.05) eng::frameLoop().frame(0.05);
  }
  static int sounds(const std::string& name) {
    int n = 0;
    for (auto& h : eng::audio().history()) n += h == "sound:" + name;
    return n;
  }
};

}  // namespace

TEST_F(Menu, EffectsAndMusicFollowTheirOwnSwitches) {
  struct Case { bool sound, music; float afterPause, afterContinue; };
  for (Case c : {Case{true, true, 0, 1}, Case{false, true, 0, 1}, Case{true, false, 0, 0}, Case{false, false, 0, 0}}) {
    // The history outlives one round of the loop, so without clearing it a tap from an earlier
    // case would be counted again.
    eng::audio().clearHistory();
    Hosted<GameManager> gm;
    // The switches are set before the controller is created, since its volume at creation is
    // checked against them.
    gm->isSoundOn = c.sound;
    gm->isMusicOn = c.music;
    Hosted<SoundController> sc;
    EXPECT_EQ(sc->musicVolume(), c.music ? 1.f : 0.f) << "on creation";
    sc->PlaySFX("sfx_tap");
    EXPECT_EQ(sounds("sfx_tap"), c.sound ? 1 : 0);
    sc->PlayMusic("bgm_home");
    EXPECT_EQ(eng::audio().currentMusic(), "bgm_home") << "the clip is set even while music is off";
    sc->PauseMusic();
    EXPECT_EQ(sc->musicVolume(), c.afterPause);
    // Continuing restores the volume only if the music switch is on; the effects switch has no say
    // in it.
    sc->ContinueMusic();
    EXPECT_EQ(sc->musicVolume(), c.afterContinue);
  }
}

TEST_F(Menu, FadeInRaisesTheMusicFromSilenceOverTwoSeconds) {
  Hosted<GameManager> gm;
  Hosted<SoundController> sc;
  sc->PlayMusic("bgm_home");
  sc->FadeInMusic();
  EXPECT_EQ(sc->musicVolume(), 0.f);
  run(1.0);
  // Halfway through the 2 s the volume is about 0.5. One frame moves it by 0.05 / 2 = 0.025, so
  // the tolerance allows for about two frames.
  EXPECT_NEAR(sc->musicVolume(), 0.5f, 0.06f);
  run(1.2);
  EXPECT_EQ(sc->musicVolume(), 1.f);
  sc->PauseMusic();
  EXPECT_EQ(sc->musicVolume(), 0.f) << "a pause ends the fade";
  run(1.0);
  EXPECT_EQ(sc->musicVolume(), 0.f);
}

namespace {
// A canvas with one hidden pop-up: the backdrop image sits on the panel itself and the window is
// its child. The pointers refer to parts of root's tree and are valid only as long as it is. The
// window rests at y = 40 rather than 0, so a transition that forgets the resting place shows up.
struct PanelTree {
  eng::Node root{"Canvas"};
  eng::Node* panel;
  eng::Node* window;
  eng::UiImage* backdrop;
  PanelTree() {
    root.addComponent<eng::RectTransform>().setSizeDelta({750, 1334});
    panel = &root.createChild("Popup");
    panel->addComponent<eng::RectTransform>();
    backdrop = &panel->addComponent<eng::UiImage>();
    window = &panel->createChild("Window");
    window->addComponent<eng::RectTransform>().setAnchoredPosition({0, 40});
    panel->setActive(false);
  }
  float windowY() const { return eng::RectTransform::of(*window)->anchoredPosition().y; }
};
}  // namespace

TEST_F(Menu, PanelOpensFromBelowAndClosesHidden) {
  PanelTree t;
  ShowPanel(*t.panel);
  EXPECT_TRUE(t.panel->activeSelf());
  // The starting pose has to be in place before any frame runs: clear backdrop, window at scale 0
  // and 700 below its place, at -660.
  EXPECT_EQ(t.backdrop->color().a, 0.f);
  EXPECT_EQ(t.window->localScale().x, 0.f);
  EXPECT_FLOAT_EQ(t.windowY(), 40 - 700);
  run(0.35);
  EXPECT_FLOAT_EQ(t.backdrop->color().a, 1.f);
  EXPECT_FLOAT_EQ(t.window->localScale().x, 1.f);
  EXPECT_FLOAT_EQ(t.windowY(), 40);

  ClosePanel(*t.panel, 0.4f);
  // At 0.25 s the window has already shrunk away while the 0.4 s close is still going; at 0.45 s
  // the panel is hidden.
  run(0.25);
  EXPECT_TRUE(t.panel->activeSelf()) << "the backdrop is still fading";
  EXPECT_FLOAT_EQ(t.window->localScale().x, 0.f);
  run(0.2);
  EXPECT_FALSE(t.panel->activeSelf());
  EXPECT_FLOAT_EQ(t.windowY(), 40) << "the window waits at its place for the next opening";
}

// Both interruptions catch the window on the move. If its position at that moment were taken as
// the resting place, it would end up away from 40. The abandoned close must not hide the reopened
// panel either.
TEST_F(Menu, ReopeningWhileClosingEndsOpenAtItsPlace) {
  PanelTree t;
  ShowPanel(*t.panel);
  run(0.1);  // interrupted while opening
  ClosePanel(*t.panel);
  run(0.1);  // and while closing
  ShowPanel(*t.panel);
  run(0.5);
  EXPECT_TRUE(t.panel->activeSelf());
  EXPECT_FLOAT_EQ(t.windowY(), 40);
  EXPECT_FLOAT_EQ(t.window->localScale().x, 1.f);
  EXPECT_FLOAT_EQ(t.backdrop->color().a, 1.f);
}
