// Creatives the content server lists come through the content loader and its cache: a good one
// plays and stays in the cache; one whose picture does not decode is a show failed, and nothing
// of it is kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Resources.h"
#include "engine/net/Http.h"
#include "game/data/loading/LoadData.h"
#include "tests/ads/AdsFixture.h"
#include "tests/net/ContentServerProcess.h"

namespace fs = std::filesystem;

namespace {

class ServerCreativeTest : public testing_support::AdsTestBase {
protected:
  // Frames of 0.05 s with a short breath for the loopback server between them.
  void pump(double seconds) {
    for (int i = 0, n = int(seconds / 0.05); i < n; ++i) {
      frame(0.05);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

TEST_F(ServerCreativeTest, AServerCreativeLoadsThroughTheCacheAndABrokenOneFailsItsShow) {
  if (!testing_support::ContentServerProcess::available()) GTEST_SKIP() << "stylora-server is not built";
  struct Case {
    const char* name;
    bool decodes;
  };
  for (const auto& c : {Case{"good picture", true}, Case{"picture that does not decode", false}}) {
    SetUp();
    fs::path dir = fs::temp_directory_path() / ("stylora-ads-server-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "root/export");
    fs::create_directories(dir / "root/uploads/ads/spring");
    std::ofstream(dir / "root/export/house_ads.json")
        << R"({"creatives": [{"id": "spring", "layers": [{"picture": "uploads/ads/spring/frame.png.bytes"}]}]})";
    if (c.decodes)
      fs::copy_file(fs::path(STYLORA_TEST_DATA_DIR) / "uploads/ads/dot.png", dir / "root/uploads/ads/spring/frame.png");
    else
      std::ofstream(dir / "root/uploads/ads/spring/frame.png") << "<html>captive portal</html>";
    testing_support::ContentServerProcess server;
    ASSERT_TRUE(server.start(dir / "root"));
    eng::http().setOffline(false);

    auto& loader = serviceNode("Loader").addComponent<stylora::LoadData>(dir / "cache");
    stylora::LoadDataSettings where;
    where.serverApiUrl = where.serverResourceUrl = server.base();
    loader.settingsSource = [where] { return where; };
    auto& ads = serviceNode("Ads").addComponent<stylora::Ads>();
    auto s = settings(R"(, "manifest": "house_ads.json")");
    s.creatives.clear();
    net->applySettings(s);
    record();
    net->setPauseGameWhileShowing(true);
    // The service starts the network; handlers of the test listener stay in place for the check.
    pump(2.5);
    record();
    pump(4);
    ASSERT_EQ(net->serverCreatives().size(), 1u) << c.name;
    ASSERT_TRUE(net->isRewardedVideoAvailable()) << c.name;
    events.clear();
    net->showRewardedVideo("chest");
    pump(1);
    if (c.decodes) {
      EXPECT_EQ(events, (std::vector<std::string>{"unavailable", "opened", "impression"})) << c.name;
      EXPECT_TRUE(loader.cache().exists("uploads/ads/spring/frame.png.bytes")) << "kept in the cache";
    } else {
      EXPECT_EQ(events, (std::vector<std::string>{"unavailable", "failed"})) << c.name;
      EXPECT_EQ(video(), nullptr);
      EXPECT_FALSE(eng::gameTime().paused());
      EXPECT_FALSE(loader.cache().exists("uploads/ads/spring/frame.png.bytes")) << "a broken picture is never kept";
      pump(5);
      EXPECT_FALSE(net->isRewardedVideoAvailable()) << "a broken creative is not offered again";
    }
    (void)ads;
    eng::shutdownHttp();
    server.stop();
    TearDown();
    fs::remove_all(dir);
  }
}

}  // namespace
