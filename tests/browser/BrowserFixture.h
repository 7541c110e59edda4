#pragma once
// A match on the generated content with the strip, the tabs, the buy pop-up, the lock tooltip and
// the coin pop-up mounted on a canvas of the match scene, an ad network the test answers for, and
// the device clock in the test's hands.
#include "tests/wardrobe/MatchFixture.h"

#include "engine/ads/AdMediation.h"
#include "engine/core/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/data/settings/FirebaseController.h"
#include "game/match/browser/ItemScrollView.h"
#include "game/match/browser/LockTooltip.h"
#include "game/match/browser/TypeTabs.h"
#include "game/match/flow/MatchSeams.h"
#include "game/match/purchase/HireTimeLeft.h"
#include "game/match/purchase/ItemPurchase.h"
#include "game/match/purchase/PopupBuyAds.h"
#include "game/menu/MenuPopups.h"
#include "game/services/ads/Ads.h"
#include "game/ui/CurrencyFly.h"
#include "game/ui/NotEnoughCoinPopup.h"

namespace browser_test {

using namespace match_test;
using stylora::ItemCell;
using stylora::ItemScrollView;
using stylora::PopupBuyAds;
using stylora::TypeTabs;

// An ad network whose one video is ready when the test says so; showing it only counts.
class TestAds : public eng::ads::AdMediation {
public:
  bool ready = true;
  int shown = 0;
  void init(std::string_view) override {
    if (listener_.onInitComplete) listener_.onInitComplete();
  }
  // The network reports the reward, as a real video does when it has played long enough.
  void reward() {
    if (listener_.onRewarded) listener_.onRewarded({});
  }
  bool initialized() const override { return true; }
  void validateIntegration() override {}
  void setPauseGameWhileShowing(bool) override {}
  bool isRewardedVideoAvailable() const override { return ready; }
  bool isPlacementCapped(std::string_view) const override { return false; }
  void showRewardedVideo(std::string_view) override { ++shown; }
  bool showing() const override { return false; }
  std::string platformName() const override { return "test"; }
};

inline void registerBrowserOnce() {
  static bool done = [] {
    eng::registerUiComponents();
    stylora::registerGameUiComponents();
    stylora::registerMenuComponents();
    stylora::registerBrowserComponents();
    return true;
  }();
  (void)done;
}

constexpr double kStart = 1'800'000'000;  // 2027-01-15, UTC

class BrowserTest : public MatchTest {
protected:
  void SetUp() override {
    MatchTest::SetUp();
    registerBrowserOnce();
    clock = &static_cast<eng::FixedDeviceClock&>(eng::installDeviceClock(std::make_unique<eng::FixedDeviceClock>(kStart)));
    ads = static_cast<TestAds*>(&eng::ads::installMediation(std::make_unique<TestAds>()));
    eng::prefs().setInt(stylora::GameManager::SOFT_CURRENCY, 500);
    eng::prefs().setInt(stylora::GameManager::HARD_CURRENCY, 20);
  }
  void TearDown() override {
    MatchTest::TearDown();
    eng::ads::resetMediation();
    eng::installDeviceClock(std::make_unique<eng::FixedDeviceClock>());
  }

  // The match, then the screen's browser parts on a canvas of its own.
  void startWithScreen(int taskId) {
    startMatch(taskId);
    if (HasFatalFailure()) return;
    eng::Node& root = eng::scenes().activeScene()->root();
    // The match scene holds the strip and its pop-ups; a scene without them gets them on a canvas.
    if (!root.find("Canvas/ItemStrip")) {
      eng::Node& canvas = root.createChild("Canvas");
      eng::rectOf(canvas).setSizeDelta({750, 1334});
      canvas.addComponent<eng::Canvas>().place();
      for (const char* p : {"scenes/prefabs/GamePlay/DressUpTab", "scenes/prefabs/GamePlay/MakeUpTab",
                            "scenes/prefabs/GamePlay/ItemStrip", "scenes/prefabs/GamePlay/LockTooltip",
                            "scenes/prefabs/GamePlay/PopupBuyAds", "scenes/prefabs/NotEnoughCoinPopup"})
        ASSERT_TRUE(eng::instantiatePrefab(p, canvas)) << p;
    }
    frame();
    frame();
    strip = ItemScrollView::instance();
    popup = PopupBuyAds::instance();
    ASSERT_TRUE(strip && popup);
    if (auto* fc = stylora::FirebaseController::instance()) fc->dependencyStatus = eng::RemoteConfig::kAvailable;
  }

  // A tab tap and the strip's fill (0.2 s later) with every thumbnail delivered.
  void open(int type) {
    const stylora::Types* t = wardrobe->typeOf(type);
    wardrobe->mode = t && t->category == "make_up" ? stylora::Mode::MakeUp : stylora::Mode::DressUp;
    wardrobe->ChangeType(type);
    advance(0.25);
    settle();
    frame();
  }
  void settleAll() {
    settle();
    frame();
    settle();
  }

  eng::Node* cellNode(const std::string& name) const { return node("Canvas/ItemStrip/Content/" + name); }
  ItemCell* cell(const std::string& name) const {
    eng::Node* n = cellNode(name);
    return n && n->activeSelf() ? n->getComponent<ItemCell>() : nullptr;
  }
  ItemCell* cell(int itemId) const { return cell("Item_" + std::to_string(itemId)); }
  void tap(ItemCell* c) {
    ASSERT_TRUE(c);
    c->button()->click();
    settleAll();
  }
  static bool shown(eng::Node* n) { return n && n->activeInHierarchy(); }
  bool shown(const std::string& path) const { return shown(node(path)); }

  // The first item of a type with a price that satisfies the test.
  int itemWhere(int type, const std::function<bool(const Item&)>& ok) { return firstItem(type, ok); }
  Item& item(int id) {
    Found f = find(id);
    return wardrobe->itemData[f.type][size_t(f.index)];
  }

  eng::FixedDeviceClock* clock = nullptr;
  TestAds* ads = nullptr;
  ItemScrollView* strip = nullptr;
  PopupBuyAds* popup = nullptr;
};

}  // namespace browser_test
