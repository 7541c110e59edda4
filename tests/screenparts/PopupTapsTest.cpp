#include <gtest/gtest.h>

#include "../ui/UiFixture.h"
#include "engine/core/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UiSystem.h"

using namespace eng;
using eng::testui::UiTest;

// What a tap beside the box of each match pop-up reaches. While the competitor's look is lost the
// screen slides the back button in as the other way out, so that pop-up must let it be tapped; the
// others hold the screen until their own button is pressed.
TEST_F(UiTest, OnlyTheLostConnectionPopupLetsTapsBesideItsBoxThrough) {
  ASSERT_TRUE(setResourceRoot(STYLORA_BINARY_DIR "/resources"));
  registerUiComponents();
  struct Case {
    const char* prefab;
    const char* button;
    bool besideReachesBelow;
  } cases[] = {
      {"PopupLostConnection", "RetryButton", true},
      {"NoticePopup", "OkButton", false},
      {"NotHaveMakeupPopup", "GoButton", false},
      {"ComfirmBackPopup", "NoButton", false},
  };
  for (const Case& k : cases) {
    root->destroyChildrenNow();
    int back = 0, own = 0;
    // Where the screen's back button stands in the lost-connection state (x 48 from the left).
    Button& below = button(*root, "BackButton", {96, 96}, {48 - 375, 667 - 80}, &back);
    Node* popup = instantiatePrefab(std::string("scenes/prefabs/GamePlay/") + k.prefab, *root);
    ASSERT_TRUE(popup) << k.prefab;
    popup->getComponent<UiImage>()->setColor(Color::white());  // as the panel helper leaves it open
    popup->setActive(true);
    Node* ownButton = popup->find(std::string("Box/") + k.button);
    ASSERT_TRUE(ownButton) << k.prefab;
    ownButton->getComponent<Button>()->setOnClick([&] { ++own; });
    frames(1);

    tap(centre(below.node()));
    EXPECT_EQ(back, k.besideReachesBelow ? 1 : 0) << k.prefab;
    tap(centre(*ownButton));
    EXPECT_EQ(own, 1) << k.prefab;
  }
}
