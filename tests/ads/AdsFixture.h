#pragma once
// The house network and the ad service on simulated time: a fixed device clock, prefs and analytics
// in memory, a creative whose picture is in this folder's resources, and a recorder of the network's
// reports in the order they arrive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ads/HouseAdNetwork.h"
#include "engine/core/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/Widgets.h"
#include "game/data/settings/FirebaseController.h"
#include "game/services/ads/Ads.h"
#include "tests/settings/ServicesFixture.h"

namespace testing_support {

class AdsTestBase : public ServicesTest {
protected:
  static constexpr int64_t kStart = 1767225600;  // 2026-01-01 00:00 UTC

  void SetUp() override {
    ServicesTest::SetUp();
    eng::setResourceRoot(STYLORA_TEST_DATA_DIR);
    clock = static_cast<eng::FixedDeviceClock*>(&eng::installDeviceClock(std::make_unique<eng::FixedDeviceClock>(double(kStart))));
    eng::ads::HouseAdNetwork::setFillOverride(std::nullopt);
    net = static_cast<eng::ads::HouseAdNetwork*>(&eng::ads::installMediation(std::make_unique<eng::ads::HouseAdNetwork>()));
    net->applySettings(settings());
  }
  void TearDown() override {
    eng::ads::resetMediation();
    eng::ads::HouseAdNetwork::setFillOverride(std::nullopt);
    stylora::Ads::OnRewardLoaded.clear();
    stylora::Ads::screens = {};
    ServicesTest::TearDown();
    eng::installDeviceClock(nullptr);
  }

  static eng::ads::HouseAdsSettings settings(const std::string& extra = "") {
    std::string text = R"({"platform": "house", "network": "TestHouse", "seed": 3,
      "instances": [{"name": "paid", "ecpm": 2.0}],
      "fill_pattern": [1], "load_seconds": 0.5, "retry_seconds": 2,
      "video_seconds": 3, "skip_after_seconds": 1,
      "creatives": [{"id": "dot", "title": "Dot", "layers": [{"picture": "uploads/ads/dot.png.bytes"}]}])";
    text += extra + "}";
    eng::ads::HouseAdsSettings s;
    std::string error;
    EXPECT_TRUE(eng::ads::parseHouseAdsSettings(text, s, &error)) << error;
    return s;
  }

  // Real and game time move together, 0.1 s a frame (game time stands still while an ad pauses it).
  static void run(double seconds) {
    for (int i = 0, n = int(seconds / 0.1 + 0.5); i < n; ++i) frame(0.1);
  }
  static eng::Node* video() { return eng::scenes().persistentRoot().find("Ads/Video"); }
  static void press(const char* child) {
    eng::Node* n = video() ? video()->find(child) : nullptr;
    ASSERT_NE(n, nullptr) << child;
    ASSERT_TRUE(n->activeInHierarchy()) << child << " is hidden";
    n->getComponent<eng::Button>()->click();
  }

  // Every report of the network, by name, in the order it arrived.
  void record() {
    eng::ads::AdListener l;
    l.onInitComplete = [this] { events.push_back("init"); };
    l.onAvailable = [this](const eng::ads::AdInfo&) { events.push_back("available"); };
    l.onUnavailable = [this] { events.push_back("unavailable"); };
    l.onOpened = [this](const eng::ads::AdInfo&) { events.push_back("opened"); };
    l.onImpression = [this](const eng::ads::ImpressionData&) { events.push_back("impression"); };
    l.onRewarded = [this](const eng::ads::AdInfo&) { events.push_back("rewarded"); };
    l.onClosed = [this](const eng::ads::AdInfo&) { events.push_back("closed"); };
    l.onShowFailed = [this](const std::string&, const eng::ads::AdInfo&) { events.push_back("failed"); };
    net->setListener(l);
  }
  // A started network with a video loaded.
  void startLoaded() {
    record();
    net->init("key");
    run(1);
    ASSERT_TRUE(net->isRewardedVideoAvailable());
    events.clear();
  }

  // The ad service, started, with its network handlers registered and a video loaded.
  stylora::Ads& startAds() {
    auto& fc = serviceNode("Settings").addComponent<stylora::FirebaseController>();
    fc.dependencyStatus = 0;  // parameter events pass
    auto& ads = serviceNode("Ads").addComponent<stylora::Ads>();
    net->applySettings(settings());
    run(3.5);
    EXPECT_TRUE(net->isRewardedVideoAvailable());
    return ads;
  }

  eng::FixedDeviceClock* clock = nullptr;
  eng::ads::HouseAdNetwork* net = nullptr;
  std::vector<std::string> events;
};

// The records the analytics back end wrote, without the user-id lines.
inline std::vector<std::string> records(const eng::LogCapture& log, std::string_view prefix = "") {
  std::vector<std::string> out;
  for (const auto& line : log.lines())
    for (const char* channel : {"analytics: ", "attribution: ", "social: "})
      if (line.rfind(channel, 0) == 0 && line.find(prefix) != std::string::npos) out.push_back(line);
  return out;
}

}  // namespace testing_support
