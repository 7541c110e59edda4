#pragma once
// The grading and result prefabs as the match screen holds them, on the generated content
// (build/resources), under one canvas with the currency bar's coin counter; the profile, the
// settings and the house ad network on a simulated clock. The match flow is absent: the tests
// fill the hooks it would.
#include <gtest/gtest.h>

#include "engine/motion/Particles.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/boot/SortingLayers.h"
#include "game/data/profile/GameManager.h"
#include "game/judging/show/GradingScoreAnim.h"
#include "game/match/flow/MatchSeams.h"
#include "game/match/result/ResultModule.h"
#include "game/match/result/RewardPanelController.h"
#include "game/services/ServiceComponents.h"
#include "game/ui/Counting.h"
#include "game/ui/CurrencyFly.h"
#include "tests/ads/AdsFixture.h"

namespace result_test {

class ResultTest : public testing_support::AdsTestBase {
protected:
  void SetUp() override {
    AdsTestBase::SetUp();
    eng::setResourceRoot(STYLORA_RESOURCE_DIR);
    eng::clearPrefabCache();
    stylora::installGameSortingLayers();
    static bool registered = [] {
      eng::registerUiComponents();
      eng::registerRenderComponents();
      eng::registerParticleComponents();
      stylora::registerGameUiComponents();
      stylora::registerResultModule();
      return true;
    }();
    (void)registered;
    stylora::matchSeams() = {};
    auto& fc = serviceNode("Settings").addComponent<stylora::FirebaseController>();
    fc.dependencyStatus = 0;
    settingsService = &fc;
    profile = &serviceNode("Profile").addComponent<stylora::GameManager>();
    profile->GetValue();

    eng::Node& root = eng::scenes().activeScene()->root();
    canvas = &root.createChild("Canvas");
    auto& rt = canvas->addComponent<eng::RectTransform>();
    rt.setSizeDelta({750, 1334});
    canvas->addComponent<eng::Canvas>();
    eng::Node& coin = canvas->createChild("CurrencyBar").createChild("Coin");
    coin.addComponent<eng::RectTransform>();
    eng::Node& text = coin.createChild("Text");
    text.addComponent<eng::RectTransform>();
    text.addComponent<eng::Label>();
    balanceLabel = &text.addComponent<stylora::Counting>();
    balanceLabel->SetValue(profile->softCurrency);
  }
  void TearDown() override {
    stylora::matchSeams() = {};
    AdsTestBase::TearDown();
  }

  eng::Node* prefab(const char* name) {
    eng::Node* n = eng::instantiatePrefab(std::string("scenes/prefabs/GamePlay/") + name, *canvas);
    EXPECT_NE(n, nullptr) << name;
    frame(0);
    return n;
  }
  // Starts the ad service with a video ready (the house network fills every attempt).
  stylora::Ads& adsReady() {
    auto& ads = serviceNode("Ads").addComponent<stylora::Ads>();
    std::string text = R"({"platform": "house", "network": "TestHouse", "seed": 3,
      "instances": [{"name": "paid", "ecpm": 2.0}], "fill_pattern": [1], "load_seconds": 0.5, "retry_seconds": 2,
      "video_seconds": 3, "skip_after_seconds": 1,
      "creatives": [{"id": "model", "title": "Model", "layers": [{"picture": "uploads/ads/backdrop_model.png.bytes"}]}]})";
    eng::ads::HouseAdsSettings s;
    std::string error;
    EXPECT_TRUE(eng::ads::parseHouseAdsSettings(text, s, &error)) << error;
    net->applySettings(s);
    run(3.5);
    EXPECT_TRUE(net->isRewardedVideoAvailable());
    return ads;
  }
  // Frames of 0.02 s until `done` or `seconds` pass; answers the time it took.
  template <class F>
  static double until(F done, double seconds) {
    double t = 0;
    while (!done() && t < seconds) {
      frame(0.02);
      t += 0.02;
    }
    return t;
  }

  int stored(const char* key) const { return eng::prefs().getInt(key, 0); }

  stylora::FirebaseController* settingsService = nullptr;
  stylora::GameManager* profile = nullptr;
  eng::Node* canvas = nullptr;
  stylora::Counting* balanceLabel = nullptr;
};

}  // namespace result_test
