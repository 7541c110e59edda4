// Esc / the back key: the topmost open pop-up takes it, else the screen's back button.
#include <nlohmann/json.hpp>

#include "UiFixture.h"

#include "engine/ui/BackKey.h"

using namespace eng;
using eng::testui::UiTest;

namespace {

class BackKeyTest : public UiTest {
public:
  void SetUp() override {
    UiTest::SetUp();
    // The list of back key entries is shared by the whole process; one left over from another test
    // could become the target.
    backKeys().clear();
  }
  void TearDown() override {
    UiTest::TearDown();
    backKeys().clear();
  }
  // A pop-up as the scenes build them: a root holding a window with a close button that hides it.
  Node& popup(Node& parent, const char* name, int* closes) {
    // The click handler keeps a reference to the pop-up and the caller's counter, so the counter
    // has to outlive the button.
    Node& p = widget(parent, name, {750, 1334});
    Node& window = widget(p, "Window", {500, 400});
    button(window, "CloseButton", {80, 80}, {200, 150}, nullptr).setOnClick([&p, closes] {
      ++*closes;
      p.setActive(false);
    });
    withBackKey(p, {{"button", "Window/CloseButton"}});
    return p;
  }
  // The component joins as a scene file gives it: fields read, then enabled.
  static BackKey& withBackKey(Node& n, nlohmann::json fields) {
    // The earlier state is put back, not simply true, so a node that was hidden stays hidden.
    bool was = n.activeSelf();
    n.setActive(false);
    auto& k = n.addComponent<BackKey>();
    fields["type"] = "BackKey";
    k.load(fields);
    n.setActive(was);
    return k;
  }
  Button& screenBack(int* presses) {
    Button& b = button(*root, "BackButton", {100, 100}, {-300, 600}, presses);
    // Pop-ups give no role and are treated as pop-ups; this entry has to ask for the screen role,
    // which gets the key only when no pop-up takes it.
    withBackKey(b.node(), {{"role", "screen"}});
    return b;
  }
};

TEST_F(BackKeyTest, TheTopmostOpenPopupClosesFirstThenTheNextThenTheScreenGoesBack) {
  int back = 0, lower = 0, upper = 0, nested = 0;
  screenBack(&back);
  Node& a = popup(*root, "Shop", &lower);
  Node& b = popup(*root, "NotEnoughCoin", &upper);  // later sibling: drawn over the shop
  // The shop's own nested pop-up is over the shop; the sibling after the shop is over both.
  Node& c = popup(*a.child(0), "ChangeTopic", &nested);
  // The place in the tree decides, not the order of creation: the nested pop-up was made last, yet
  // the shop's later sibling comes first. From here the presses go to NotEnoughCoin, ChangeTopic,
  // Shop and then the screen.
  EXPECT_EQ(backKeys().target(), &b);
  EXPECT_TRUE(backKeys().press());
  // Comparing all four counters at once shows that a press ran one action and no other.
  EXPECT_EQ(std::tie(upper, nested, lower, back), std::make_tuple(1, 0, 0, 0));
  EXPECT_EQ(backKeys().target(), &c);
  backKeys().press();
  EXPECT_EQ(std::tie(upper, nested, lower, back), std::make_tuple(1, 1, 0, 0));
  backKeys().press();
  EXPECT_EQ(std::tie(upper, nested, lower, back), std::make_tuple(1, 1, 1, 0));
  backKeys().press();
  EXPECT_EQ(back, 1) << "no pop-up open: the screen's back button";
  EXPECT_FALSE(a.activeSelf());
}

TEST_F(BackKeyTest, APopupOnAHigherCanvasIsOnTopWhateverTheTreeOrder) {
  int low = 0, high = 0;
  Node overlay("Overlay");
  auto& canvas = overlay.addComponent<Canvas>();
  // The ad is created before the shop, so only its canvas order can put it on top.
  canvas.setSortingOrder(10);
  canvas.place();
  popup(overlay, "Ad", &high);
  popup(*root, "Shop", &low);
  backKeys().press();
  EXPECT_EQ(std::tie(high, low), std::make_tuple(1, 0));
  backKeys().press();
  EXPECT_EQ(std::tie(high, low), std::make_tuple(1, 1));
}

TEST_F(BackKeyTest, WhatIsNotShownIsSkippedAndAPopupThatCannotCloseKeepsTheKey) {
  struct Case {
    const char* what;
    std::function<void(Node& popup, Button& back)> setup;
    // The expected counts fall into two groups. A pop-up that cannot be seen lets the key through
    // to the screen (0, 1), while one that is seen but cannot be closed swallows it (0, 0).
    int closes, backs;
  } cases[] = {
      {"open pop-up: closes", [](Node&, Button&) {}, 1, 0},
      {"pop-up faded out by its group: the screen",
       [](Node& p, Button&) { p.addComponent<CanvasGroup>().alpha = 0; }, 0, 1},
      {"pop-up scaled to nothing: the screen", [](Node& p, Button&) { p.setLocalScale({0, 0}); }, 0, 1},
      {"close button hidden (a forced update): nothing happens",
       [](Node& p, Button&) { p.find("Window/CloseButton")->setActive(false); }, 0, 0},
      {"close button not tappable yet: nothing happens",
       [](Node& p, Button&) { p.find("Window/CloseButton")->getComponent<Button>()->setInteractable(false); }, 0, 0},
      {"pop-up without a button (a loading panel): nothing happens",
       [](Node& p, Button&) {
         // The new name breaks the path "Window/CloseButton" after the entry was loaded, so the
         // button has to be looked up later than that for this case to hold.
         p.find("Window/CloseButton")->setName("Other");
       },
       0, 0},
      {"screen button hidden and no pop-up: nothing",
       [](Node& p, Button& b) {
         p.setActive(false);
         b.node().setActive(false);
       },
       0, 0},
      {"screen button not tappable (a countdown runs): nothing",
       [](Node& p, Button& b) {
         p.setActive(false);
         b.setInteractable(false);
       },
       0, 0},
  };
  for (auto& k : cases) {
    // The buttons of the previous round point at counters that went out of scope with it, so they
    // must be gone before the next press.
    root->destroyChildrenNow();
    int closes = 0, backs = 0;
    Button& b = screenBack(&backs);
    Node& p = popup(*root, "Popup", &closes);
    // The change is made once both entries are registered, so it tests how a press judges the
    // state at that moment.
    k.setup(p, b);
    backKeys().press();
    EXPECT_EQ(closes, k.closes) << k.what;
    EXPECT_EQ(backs, k.backs) << k.what;
  }
}

TEST_F(BackKeyTest, EntriesLeaveWithTheirNodeAndCodeEntriesRunTheirAction) {
  int ran = 0;
  {
    Node overlay("Video");
    overlay.addComponent<Canvas>().place();
    // An entry can be added from code with its own action, without a BackKey component or a
    // button.
    backKeys().add(overlay, BackRole::Popup, [&] { ++ran; });
    EXPECT_EQ(backKeys().size(), 1u);
    EXPECT_TRUE(backKeys().press());
    EXPECT_EQ(ran, 1);
  }
  // Nothing removed the entry by hand; the end of the block destroyed the node and the entry went
  // with it.
  EXPECT_EQ(backKeys().size(), 0u) << "destroyed with its node";
  // With no entry left, press() returns false, which tells the caller that the key was not used.
  EXPECT_FALSE(backKeys().press());

  int closes = 0;
  popup(*root, "Popup", &closes);
  EXPECT_EQ(backKeys().size(), 1u);
  // Entries made by a component leave in the same way when their nodes are destroyed.
  root->destroyChildrenNow();
  EXPECT_EQ(backKeys().size(), 0u);
}

}  // namespace
