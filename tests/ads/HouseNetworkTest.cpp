// The house ad network behind the mediation seam: report timing, the one end of every show, fill,
// caps and pacing across restarts, creatives that break, and its own random draws.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/app/AppConfig.h"
#include "engine/core/Random.h"
#include "engine/store/PrefStore.h"
#include "engine/ui/Widgets.h"
#include "tests/ads/AdsFixture.h"

using eng::ads::HouseAdNetwork;
using Strings = std::vector<std::string>;

namespace {

// Calls the network directly, without the ad service, and compares the names of its reports in the
// order the recorder received them. A test usually applies settings, starts the network with a
// key, runs time until a video has loaded, then shows and closes it. Nothing is reported inside a
// call, so each step needs frames after it before its events can be checked. Caps live in the
// preferences and outlast the network object, whereas the fill override is static and is reset by
// the fixture.
class HouseNetworkTest : public testing_support::AdsTestBase {
protected:
  // Shows `placement` to the end and closes it.
  void watch(const std::string& placement) {
    net->showRewardedVideo(placement);
    run(3.2);
    // A capped or failed show leaves no video node, and then there is nothing to close.
    if (auto* v = video()) v->find("Close")->getComponent<eng::Button>()->click();
    // Longer than the 0.5 s load, so the next watch finds a new video ready.
    run(1);
  }
};

// Follows one video from the start of the network to the load after it. Game time is paused inside
// the show call itself, though its reports come later, and stays still until the video is closed.
TEST_F(HouseNetworkTest, ReportsArriveOnALaterTurnAndAShowEndsInExactlyOneClose) {
  record();
  net->init("key");
  EXPECT_TRUE(events.empty()) << "init reported inside the call";
  run(1);
  EXPECT_EQ(events, (Strings{"init", "available"}));

  events.clear();
  net->setPauseGameWhileShowing(true);
  net->showRewardedVideo("chest");
  EXPECT_TRUE(events.empty()) << "the show reported inside the call";
  EXPECT_TRUE(eng::gameTime().paused());
  // A second request while the video is up fails on its own; the first show carries on.
  net->showRewardedVideo("chest");
  frame(0.1);
  // Showing uses up the loaded video, hence "unavailable" first. The "failed" belongs to the
  // second request and comes last, without ending the first show.
  EXPECT_EQ(events, (Strings{"unavailable", "opened", "impression", "failed"}));

  // The close button only comes with the reward, at the end of the countdown, on real time.
  events.clear();
  double gameBefore = eng::gameTime().time();
  // With the 0.1 s frame above this makes 2.6 s of the 3 s video, so there is no Close yet; the
  // next 0.6 s reaches 3.2 s and the reward.
  run(2.5);
  EXPECT_FALSE(video()->find("Close")->activeInHierarchy());
  run(0.6);
  EXPECT_EQ(events, Strings{"rewarded"});
  EXPECT_EQ(eng::gameTime().time(), gameBefore) << "the game clock ran under the ad";
  press("Close");
  frame(0.1);
  EXPECT_EQ(video(), nullptr);
  EXPECT_FALSE(eng::gameTime().paused());
  run(1);
  EXPECT_EQ(events, (Strings{"rewarded", "closed", "available"})) << "one close, then the next video loads";
}

// Only changes of availability are reported. With {0, 0, 1} two attempts fail and the third
// succeeds, which gives a single "unavailable" and then "available"; with {0} the later failures
// stay silent. An attempt takes 0.5 s and a retry waits 2 s, so 8 s leaves room for three.
TEST_F(HouseNetworkTest, TheFillPatternDecidesEachLoadAttempt) {
  struct Case {
    std::vector<int> pattern;
    Strings availability;  // after each load attempt (loads retry every 2 s without fill)
  };
  for (const auto& c : {Case{{0}, {"unavailable"}}, Case{{1}, {"available"}}, Case{{0, 1}, {"unavailable", "available"}},
                        Case{{0, 0, 1}, {"unavailable", "available"}}}) {
    SetUp();
    events.clear();
    // Must come after SetUp, which clears the override, and before init, which starts the loading.
    HouseAdNetwork::setFillOverride(c.pattern);
    record();
    net->init("key");
    run(8);
    events.erase(events.begin());  // init
    EXPECT_EQ(events, c.availability) << c.pattern.size();
    EXPECT_EQ(net->isRewardedVideoAvailable(), c.availability.back() == "available");
    TearDown();
  }
}

TEST_F(HouseNetworkTest, FillZeroNeverShows) {
  HouseAdNetwork::setFillOverride(std::vector<int>{0});
  record();
  net->init("key");
  run(30);
  EXPECT_FALSE(net->isRewardedVideoAvailable());
  events.clear();
  net->showRewardedVideo("double_coin");
  run(1);
  EXPECT_EQ(events, Strings{"failed"});
  EXPECT_EQ(video(), nullptr);
  // A load of 0.5 s and a wait of 2 s make about twelve attempts in 30 s; ten leaves some slack.
  EXPECT_GE(net->loadAttempts(), 10) << "it keeps trying on its own";
}

TEST_F(HouseNetworkTest, AnEmptyKeyMeansNoAdsThisRun) {
  record();
  eng::LogCapture log;
  net->init("");
  run(3);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(net->initialized());
  EXPECT_TRUE(log.contains("no app key"));
}

// The daily cap of 2 needs two watched videos to fill, the pacing of 30 s only one. After the
// restart the daily cap still holds 60 s later and is gone after 86400 s; the pacing holds at 10 s
// and has passed at 31 s.
TEST_F(HouseNetworkTest, CapsAndPacingHoldAcrossARestart) {
  struct Case {
    const char* caps;
    double laterSeconds;  // device clock moved on after the restart
    bool capped;
  };
  const char* perDay = R"(, "caps": {"chest": {"per_day": 2}})";
  const char* pacing = R"(, "caps": {"chest": {"pacing_seconds": 30}})";
  for (const auto& c : {Case{perDay, 60, true}, Case{perDay, 86400, false}, Case{pacing, 10, true}, Case{pacing, 31, false}}) {
    SetUp();
    net->applySettings(settings(c.caps));
    startLoaded();
    watch("chest");
    if (std::string(c.caps) == perDay) watch("chest");
    EXPECT_EQ(std::count(events.begin(), events.end(), "opened"), std::string(c.caps) == perDay ? 2 : 1);

    // A new run: a fresh network over the same preference store.
    net = static_cast<HouseAdNetwork*>(&eng::ads::installMediation(std::make_unique<HouseAdNetwork>()));
    net->applySettings(settings(c.caps));
    clock->advance(c.laterSeconds);
    EXPECT_EQ(net->isPlacementCapped("chest"), c.capped) << c.caps << " +" << c.laterSeconds << " s";
    EXPECT_FALSE(net->isPlacementCapped("double_coin")) << "caps are per placement";
    if (c.capped) {
      // A video is loaded again before the request, so the failure comes from the cap and not from
      // a missing video.
      startLoaded();
      net->showRewardedVideo("chest");
      run(0.5);
      EXPECT_EQ(events, Strings{"failed"});
    }
    TearDown();
  }
}

// Of the two creatives in the manifest, the one whose path climbs out with ".." is dropped and the
// other is accepted. Its picture then comes back as null, so the show reports "failed" without
// ever reporting "opened", and the pause is lifted. Both loaders are set before startLoaded, which
// starts the network.
TEST_F(HouseNetworkTest, ABrokenServerCreativeIsAShowFailedNeverAFrozenOverlay) {
  eng::ads::HouseAdsSettings s = settings(R"(, "manifest": "house_ads.json")");
  s.creatives.clear();  // only the server's creatives
  net->applySettings(s);
  net->setManifestLoader([](const std::string& file, std::function<void(const std::string&)> done) {
    EXPECT_EQ(file, "house_ads.json");
    done(R"({"creatives": [
      {"id": "escape", "layers": [{"picture": "../../etc/passwd"}]},
      {"id": "spring", "layers": [{"picture": "uploads/ads/spring/frame.png.bytes"}]}]})");
  });
  // The content loader answers no picture: the server's copy did not decode.
  net->setPictureLoader([](const std::string& path, bool fromServer, std::function<void(std::shared_ptr<eng::Sprite>)> done) {
    EXPECT_TRUE(fromServer);
    EXPECT_EQ(path, "uploads/ads/spring/frame.png.bytes");
    done(nullptr);
  });
  net->setPauseGameWhileShowing(true);
  startLoaded();
  ASSERT_EQ(net->serverCreatives().size(), 1u) << "a path out of the cache is refused";
  net->showRewardedVideo("chest");
  run(1);
  EXPECT_EQ(events, (Strings{"unavailable", "failed"}));
  EXPECT_EQ(video(), nullptr);
  EXPECT_FALSE(eng::gameTime().paused());
  run(5);
  // The built-in creatives were cleared and the only other one is now ruled out, so nothing is
  // left to load even after 5 s.
  EXPECT_FALSE(net->isRewardedVideoAvailable()) << "the broken creative is not offered again";
}

// Two generators start from seed 42, and only the global one is within the network's reach. Had
// any of the three shows drawn from it, its next number would no longer match the untouched one.
TEST_F(HouseNetworkTest, ItsDrawsNeverMoveTheGamesSeededRandom) {
  eng::random().seed(42);
  eng::Random expected(42);
  net->applySettings(settings(R"(, "instances": [{"name": "a", "ecpm": 1}, {"name": "b"}, {"name": "c", "ecpm": 3}])"));
  startLoaded();
  for (int i = 0; i < 3; ++i) watch("double_coin");
  EXPECT_EQ(eng::random().range(0, 1 << 30), expected.range(0, 1 << 30));
}

// The parser either takes the whole text or leaves the settings as they were, and its message
// names the field or the fault. The network name set beforehand shows that a refusal wrote
// nothing.
TEST(HouseAdsSettingsTest, BadTextsAreRefusedWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  for (const auto& c : {Case{"[1, 2]", "not a JSON object"}, Case{R"({"fill_pattern": "1,2"})", "fill_pattern"},
                        Case{R"({"fill_pattern": []})", "fill_pattern"}, Case{R"({"video_seconds": -3})", "video_seconds"},
                        Case{R"({"instances": [{"ecpm": 2}]})", "no name"},
                        Case{R"({"creatives": [{"id": "x", "layers": []}]})", "no layers"},
                        Case{R"({"creatives": [{"id": "x", "layers": [{"picture": "/abs.png"}]}]})", "relative"},
                        Case{R"({"manifest": "../up.json"})", "manifest"}}) {
    eng::ads::HouseAdsSettings s;
    s.network = "kept";
    std::string error;
    EXPECT_FALSE(eng::ads::parseHouseAdsSettings(c.text, s, &error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    EXPECT_EQ(s.network, "kept") << "a refused text changes nothing";
  }
}

// Spaces around the numbers and a pair of square brackets are accepted. An empty item, a number
// other than 0 or 1, or a word refuses the whole text instead of skipping that part.
TEST(FillPatternTest, TheFlagsFormsAndWhatItRefuses) {
  using P = std::optional<std::vector<int>>;
  struct Case {
    const char* text;
    P pattern;
  };
  for (const auto& c : {Case{"0", std::vector<int>{0}}, Case{"1", std::vector<int>{1}}, Case{"1,0", std::vector<int>{1, 0}},
                        Case{" 1 , 1 ,0", std::vector<int>{1, 1, 0}}, Case{"[0,1]", std::vector<int>{0, 1}}, Case{"", std::nullopt},
                        Case{"1,,0", std::nullopt}, Case{"2", std::nullopt}, Case{"yes", std::nullopt}})
    EXPECT_EQ(eng::ads::parseFillPattern(c.text), c.pattern) << '"' << c.text << '"';

  eng::AppConfig config;
  std::string error;
  // The command line accepts the same form and stores the parsed pattern in the config; a refused
  // value makes the parse fail with the flag's name in the message.
  EXPECT_TRUE(eng::parseAppArgs({"--ads-fill", "1,0"}, config, error)) << error;
  EXPECT_EQ(config.adsFill, (std::vector<int>{1, 0}));
  EXPECT_FALSE(eng::parseAppArgs({"--ads-fill", "often"}, config, error));
  EXPECT_NE(error.find("--ads-fill"), std::string::npos);
}

}  // namespace
