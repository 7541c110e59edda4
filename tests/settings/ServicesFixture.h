#pragma once
// The long-lived services on a simulated clock: frames advance real time by hand, the preference
// store and the analytics back end are in memory, the settings service has its own HTTP client and
// (optionally) a loopback server to fetch from. Shared by the settings, time and tracking tests.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/analytics/Analytics.h"
#include "engine/app/FrameLoop.h"
#include "engine/config/RemoteConfig.h"
#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/net/Endpoints.h"
#include "engine/net/Http.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PrefStore.h"

namespace testing_support {

class ServicesTest : public ::testing::Test {
protected:
  void SetUp() override {
    eng::resetEngineForTests();
    eng::setResourceRoot(STYLORA_SOURCE_DIR "/tests/settings/data");
    eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
    eng::installAnalytics(
        std::make_unique<eng::AnalyticsBackend>(eng::AnalyticsQueue::Options{}, eng::AttributionSettings{}));
    // Nothing listens on the discard port, so a request nobody pointed elsewhere fails at once.
    eng::setServerBase("http://127.0.0.1:9/");
    config = &eng::installRemoteConfig(std::make_unique<eng::RemoteConfig>(std::filesystem::path(), &client));
    eng::scenes().setBuildList({"Empty", "MainMenu"});
    EXPECT_TRUE(eng::scenes().loadScene("Empty"));
    frame(0);
  }
  void TearDown() override {
    eng::resetEngineForTests();
    eng::installRemoteConfig(std::make_unique<eng::RemoteConfig>(std::filesystem::path()));
    client.shutdown();
    eng::runMainThreadTasks();
  }

  static void frame(double dt) { eng::frameLoop().frame(dt); }
  static void frames(int n, double dt) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
  // Runs zero-length frames (the simulated clock stands still) until `done` holds or a few seconds
  // of waiting on loopback I/O pass.
  template <class F>
  static bool pumpFrames(F done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      frame(0);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  eng::Node& serviceNode(const char* name = "Services") {
    return eng::scenes().activeScene()->root().createChild(name);
  }

  eng::HttpClient client;
  eng::RemoteConfig* config = nullptr;
};

}  // namespace testing_support
