// The competitor's pictures from the real content server when it is slow or a path is down: the
// lost-connection pop-up after 10 s of game time, and the retry that carries the match on once the
// pictures can be had. The match's item pictures live on the server (as an event topic's do).
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/net/Http.h"
#include "tests/matchflow/FlowFixture.h"
#include "tests/net/ContentServerProcess.h"

using namespace flow_test;
using Phase = GameController::Phase;
namespace fs = std::filesystem;

namespace {

class LateCompetitorServerTest : public FlowTest {
protected:
  void SetUp() override {
    FlowTest::SetUp();
    ASSERT_TRUE(testing_support::ContentServerProcess::available()) << "stylora-server is not built";
    dir = fs::temp_directory_path() / ("stylora-latecompetitor-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // The topic's pictures, served as the server serves them (content paths without ".bytes").
    for (const char* kind : {"item", "tool"}) {
      fs::create_directories(dir / "root" / "uploads" / kind);
      fs::copy(fs::path(STYLORA_RESOURCE_DIR) / "uploads" / kind / "1", dir / "root" / "uploads" / kind / "1",
               fs::copy_options::recursive);
    }
    eng::http().setOffline(false);
  }
  void TearDown() override {
    eng::shutdownHttp();
    server.stop();
    FlowTest::TearDown();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // A match whose items are not built in: the competitor's pictures come from `base`, through a
  // device cache of this test's own.
  void startServerMatch() {
    startAndEnter();
    loader->cache() = stylora::DeviceCache(dir / "cache");
    pointAt(server.base());
    for (auto& [type, items] : wardrobe->itemData)
      for (auto& item : items) item.in_local = 0;
    ui->countdownMin = ui->countdownMax = 3;
    flow->Submit();
    advance(4.05);
    ASSERT_EQ(flow->phase(), Phase::CompetitorLoading);
  }
  void pointAt(const std::string& base) {
    loader->settingsSource = [base] {
      stylora::LoadDataSettings s = stylora::currentLoadDataSettings();
      s.serverApiUrl = s.serverResourceUrl = base;
      return s;
    };
  }
  // Game frames while real loopback replies come in; bounded in wall time.
  bool framesUntil(const std::function<bool()>& done, double wallSeconds = 10) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!done() && std::chrono::steady_clock::now() < until) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  static bool replyPending() { return eng::http().activeCount() > 0; }

  fs::path dir;
  testing_support::ContentServerProcess server;
};

TEST_F(LateCompetitorServerTest, ADownPathOpensThePopupAfterTenSecondsAndTheRetrySucceedsOnceItIsBack) {
  ASSERT_TRUE(server.start(dir / "root", {"--down-paths", "/uploads/*"}));
  startServerMatch();
  // The 503s come back at once; the flow keeps waiting for its full 10 s all the same.
  ASSERT_TRUE(framesUntil([] { return !replyPending(); }));
  advance(9.0);
  EXPECT_FALSE(visible("Canvas/PopupLostConnection"));
  EXPECT_TRUE(visible("Canvas/CompetitorLoading"));
  advance(1.3);
  EXPECT_TRUE(visible("Canvas/PopupLostConnection"));
  EXPECT_EQ(flow->phase(), Phase::LostConnection);

  // The pictures' path is back (the same content behind a server that serves it).
  testing_support::ContentServerProcess healthy;
  ASSERT_TRUE(healthy.start(dir / "root"));
  pointAt(healthy.base());
  advance(0.6);
  tap("Canvas/PopupLostConnection/Box/RetryButton");
  EXPECT_TRUE(framesUntil([this] { return flow->phase() == Phase::Grading || flow->phase() == Phase::Finished; }))
      << "the retry did not bring the competitor's pictures";
  EXPECT_TRUE(bot->allDrawn());
  advance(0.3);
  EXPECT_FALSE(visible("Canvas/PopupLostConnection"));
  eng::shutdownHttp();
  healthy.stop();
}

TEST_F(LateCompetitorServerTest, ASlowServerOpensThePopupAndTheRetryFindsThePicturesThatCameLate) {
  ASSERT_TRUE(server.start(dir / "root", {"--delay-ms", "1500"}));
  startServerMatch();
  ASSERT_TRUE(replyPending());
  // Ten seconds of game time pass well before the replies do.
  advance(10.3);
  ASSERT_TRUE(replyPending()) << "the machine ran the frames too slowly for this drill";
  EXPECT_TRUE(visible("Canvas/PopupLostConnection"));
  // The late pictures still land (and in the cache), but the match waits for the player's retry.
  ASSERT_TRUE(framesUntil([this] { return bot->allDrawn() && !replyPending(); }, 30));
  EXPECT_EQ(flow->phase(), Phase::LostConnection);
  tap("Canvas/PopupLostConnection/Box/RetryButton");
  advance(0.2);
  EXPECT_EQ(flow->phase(), Phase::Grading) << "the retry did not find the pictures that came late";
  EXPECT_FALSE(replyPending()) << "the retry asked the slow server again";
}

}  // namespace
