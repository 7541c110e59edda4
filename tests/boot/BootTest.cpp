// The boot screen lets the menu in only when the consent step, the tracking step and its own
// animation are all done; the transition cover always lifts, even when the match cannot load.
#include <gtest/gtest.h>

#include "engine/app/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/device/Device.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"
#include "game/boot/BootComponents.h"
#include "game/boot/Loading.h"
#include "game/boot/Transistion.h"

using namespace stylora;

namespace {

// Holds the consent callback until the test answers it, as a slow consent form would.
struct SlowConsentDevice : eng::DesktopDevice {
  std::function<void(eng::ConsentStatus)> pending;
  int consentAsks = 0;
  // Returns without calling done, so the consent step stays open until a test calls pending
  // itself.
  void gatherConsent(std::function<void(eng::ConsentStatus)> done) override {
    ++consentAsks;
    pending = std::move(done);
  }
};

class Boot : public ::testing::Test {
protected:
  // The reset comes first so that the resource root, preferences and build list are set on a clean
  // engine. The scene names in the build list are those the tests load or wait for.
  void SetUp() override {
    eng::resetEngineForTests();
    eng::setResourceRoot(STYLORA_TEST_DATA_DIR);
    eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
    registerBootComponents();
    // The engine owns the device; this pointer is valid only until another device is installed.
    device = &static_cast<SlowConsentDevice&>(eng::installDevice(std::make_unique<SlowConsentDevice>()));
    eng::scenes().setBuildList({"BootProbe", "Menu", "Match"});
  }
  void TearDown() override {
    // Replaces the slow device, so later tests in the same program do not inherit a consent step
    // that waits for an answer.
    eng::installDevice(std::make_unique<eng::DesktopDevice>());
    eng::resetEngineForTests();
  }
  // Steps the loop by hand with a fixed time step: at the default, 60 frames are one second of
  // engine time.
  static void frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) eng::frameLoop().frame(dt);
  }
  void boot() {
    ASSERT_TRUE(eng::scenes().loadScene("BootProbe"));
    frames(2);
    ASSERT_NE(Loading::instance(), nullptr);
  }
  SlowConsentDevice* device = nullptr;
};

TEST_F(Boot, MenuWaitsForConsentThenActivates) {
  boot();
  Loading* l = Loading::instance();
  EXPECT_EQ(device->consentAsks, 1);
  l->StartLoad();
  // No animator in the probe scene: the held load reaching 0.9 counts as the end of "Out".
  frames(60);
  // Both flags are checked so that the scene is known to be held back by consent alone, not by an
  // unfinished animation.
  EXPECT_TRUE(l->isAnimDone);
  EXPECT_FALSE(l->isConsentGathered);
  EXPECT_EQ(eng::scenes().activeSceneName(), "BootProbe") << "activated before the consent step reported";

  device->pending(eng::ConsentStatus::NotRequired);
  frames(10);
  EXPECT_EQ(eng::scenes().activeSceneName(), "Menu");
  // Loading belongs to the boot scene, so its instance must be gone once the menu is active.
  EXPECT_EQ(Loading::instance(), nullptr);
}

TEST_F(Boot, DesktopConsentAlwaysReportsOnALaterTurn) {
  eng::installDevice(std::make_unique<eng::DesktopDevice>());
  bool reported = false;
  eng::device().gatherConsent([&](eng::ConsentStatus s) {
    reported = true;
    EXPECT_EQ(s, eng::ConsentStatus::NotRequired);
  });
  EXPECT_FALSE(reported) << "reported inside the call";
  // The callback is queued as a main-thread task. It runs here, while the captured local is still
  // alive.
  eng::runMainThreadTasks();
  EXPECT_TRUE(reported);
}

TEST_F(Boot, PlayerIdIsMadeOnceAndNeverReplaced) {
  // Stored before boot(), since the id is looked up, and made if absent, while booting.
  eng::prefs().setString("UUID_KEY", "existing-id");
  boot();
  EXPECT_EQ(eng::prefs().getString("UUID_KEY"), "existing-id");

  // Starts a second engine with empty preferences. Component registration is not repeated, so the
  // test relies on it lasting through the reset.
  eng::resetEngineForTests();
  eng::setResourceRoot(STYLORA_TEST_DATA_DIR);
  eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
  eng::scenes().setBuildList({"BootProbe", "Menu", "Match"});
  boot();
  // 36 characters is the text form of a UUID: 32 hex digits and 4 hyphens.
  EXPECT_EQ(eng::prefs().getString("UUID_KEY").size(), 36u);
}

TEST_F(Boot, BackgroundFollowsTheLastCountry) {
  // No scene is needed: the function gets the object as an argument and picks one of its three
  // names. Any code other than ID or IN, the empty one included, gives the international one.
  Loading l;
  l.backgroundInternational = "intl";
  l.backgroundIndia = "india";
  l.backgroundIndonesia = "indonesia";
  const std::pair<const char*, const char*> cases[] = {
      {"ID", "indonesia"}, {"IN", "india"}, {"US", "intl"}, {"ALL", "intl"}, {"", "intl"}};
  for (auto [country, want] : cases) EXPECT_EQ(Loading::BackgroundFor(country, l), want) << country;
}

class Cover : public Boot {
protected:
  // Boots, then starts the cover. An empty loader keeps the component's own sceneLoader; the scene
  // name and loader are set before StartLoad so that they apply to this load.
  Transistion* start(std::function<bool(const std::string&)> loader, std::string scene = "Match") {
    boot();
    Transistion* t = Transistion::instance();
    EXPECT_NE(t, nullptr);
    t->matchScene = std::move(scene);
    if (loader) t->sceneLoader = std::move(loader);
    t->StartLoad();
    return t;
  }
  bool coverShown() { return eng::scenes().findNode("Transistion/Cover")->activeSelf(); }
};

TEST_F(Cover, CoversLoadsTheMatchAndLiftsOnLoadDone) {
  Transistion* t = start(nullptr);
  EXPECT_TRUE(coverShown());
  frames(10);
  EXPECT_EQ(eng::scenes().activeSceneName(), "Match");
  // Comparing pointers shows that it is the same object, not a new one made by the match scene.
  ASSERT_EQ(Transistion::instance(), t) << "the cover must outlive the scene switch";
  EXPECT_EQ(t->state(), Transistion::State::Covered);
  t->StartLoad();  // a second start while covered changes nothing
  EXPECT_EQ(t->state(), Transistion::State::Covered);
  t->LoadDone();
  EXPECT_EQ(t->state(), Transistion::State::Uncovering);
  // Uncovering takes time: 40 frames give it two thirds of a second to reach Idle.
  frames(40);
  EXPECT_EQ(t->state(), Transistion::State::Idle);
  EXPECT_FALSE(coverShown());
}

TEST_F(Cover, MatchThatCannotLoadUncoversWithALogLine) {
  // The two rows fail in different places: the first in a replaced loader, the second in the
  // component's own loader, given a scene that does not exist.
  struct Case { const char* what; std::function<bool(const std::string&)> loader; const char* scene; };
  const Case cases[] = {
      {"loader refuses", [](const std::string&) { return false; }, "Match"},
      {"scene file missing", nullptr, "NoSuchScene"},
  };
  for (const auto& c : cases) {
    // Created before start() so that lines logged during the load are caught.
    eng::LogCapture log;
    Transistion* t = start(c.loader, c.scene);
    frames(60);
    EXPECT_EQ(t->state(), Transistion::State::Idle) << c.what;
    EXPECT_FALSE(coverShown()) << c.what;
    EXPECT_TRUE(log.contains("uncovering")) << c.what;
    // Gives the next case a new engine. Ending on SetUp also leaves a fixture for the TearDown
    // that GoogleTest runs itself.
    TearDown();
    SetUp();
  }
}

}  // namespace
