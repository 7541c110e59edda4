/*
 * Runs the network clock against a local HTTP server with a primary and a backup route, and checks
 * which reply it takes, how the time advances afterwards and what makes it ask again. A test sets
 * the replies, adds the clock component and then pumps frames until the request has ended. Time
 * between frames is simulated, so elapsed seconds are exact. The replies and hit counts are shared
 * between the server's threads and the test, and one mutex guards both.
 */
#include "game/data/time/WorldTime.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/time/Time.h"
#include "game/data/settings/FirebaseController.h"
#include "tests/net/ContentServerProcess.h"
#include "tests/net/LoopbackServer.h"
#include "tests/settings/ServicesFixture.h"

using stylora::WorldTime;
using State = stylora::WorldTime::State;

namespace {

// Also used as an int, so the sums built on it have to stay below 2147483647.
constexpr int kU = 1790000000;

// The defaults matter: a route that no test has set answers 200 with an empty body, which holds no
// time.
struct Route {
  int status = 200;
  std::string body;
};

class WorldTimeTest : public testing_support::ServicesTest {
protected:
  void SetUp() override {
    ServicesTest::SetUp();
    for (const char* path : {"/primary", "/backup"}) {
      // The handler runs on a server thread, after this loop has moved on. It captures path by
      // value, and the pointer stays valid because it points to a string literal.
      server.server().Get(path, [this, path](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        Route& r = routes[path];
        ++hits[path];
        res.status = r.status;
        res.set_content(r.body, "application/json");
      });
    }
    eng::endpoints().timeUrl = server.url("/primary");
    eng::endpoints().timeBackupUrl = server.url("/backup");
  }
  void TearDown() override {
    client.shutdown();  // closes its keep-alive connections, so the server stops at once
    server.stop();
    // Keeps a fixed device clock set by one test from reaching the next.
    eng::installDeviceClock(nullptr);
    ServicesTest::TearDown();
  }
  // Can be called again between requests; the next request gets the new reply.
  void answer(const std::string& path, int status, std::string body) {
    std::lock_guard lock(mutex);
    routes[path] = {status, std::move(body)};
  }
  int hitsOf(const std::string& path) {
    std::lock_guard lock(mutex);
    return hits[path];
  }
  // The datetime is the same whatever unixtime is given, so tests that expect different times show
  // that the number is what gets read.
  static std::string timeReply(int unixtime) {
    return nlohmann::json{{"unixtime", unixtime}, {"datetime", "2026-09-21T12:26:40+00:00"}}.dump();
  }
  // The component starts its request in its first frame, so setting client here, before a frame
  // has run, is early enough.
  WorldTime& makeClock() {
    auto& wt = serviceNode("Clock").addComponent<WorldTime>();
    wt.client = &client;
    return wt;
  }
  // Starts the clock (its first frame) and waits, the simulated clock standing still, until the
  // request has finished.
  void runRequest(WorldTime& wt) {
    frame(0);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(pumpFrames([&] { return !wt.requestRunning(); }));
  }

  testing_support::LoopbackServer server;
  std::mutex mutex;
  std::map<std::string, Route> routes;
  std::map<std::string, int> hits;
};

TEST_F(WorldTimeTest, TheNetworkClockAdvancesWithRealTimeSinceTheReply) {
  answer("/primary", 200, timeReply(kU));
  // Moves the simulated clock off zero first, so that a load time left unset could not pass for a
  // correct one.
  frame(100.7);
  auto& wt = makeClock();
  // Failed is also the state before the first request, not just the result of one.
  EXPECT_EQ(wt.currentState, State::Failed);
  runRequest(wt);
  ASSERT_EQ(wt.currentState, State::Success);
  EXPECT_DOUBLE_EQ(wt.totalSecondSinceLoad, 100.7);
  EXPECT_EQ(wt.lastFetchUnixTime, kU);
  EXPECT_EQ(wt.realTime, WorldTime::ConvertUnixToDateTime(kU));

  frame(50.2);
  // Whole seconds are taken before the sum: 150 - 100, not 50.2 rounded.
  EXPECT_EQ(wt.GetCurrentUnixTime(), kU + 50);
  auto elapsed = wt.GetCurrentDateTime() - wt.realTime;
  // The date form keeps the fraction that the whole-second form drops: 150.9 - 100.7 = 50.2.
  EXPECT_NEAR(std::chrono::duration<double>(elapsed).count(), 50.2, 1e-6);

  // Moving the device clock does not move the network clock.
  eng::installDeviceClock(std::make_unique<eng::FixedDeviceClock>(5.0e9, 0));
  EXPECT_EQ(wt.GetCurrentUnixTime(), kU + 50);
  EXPECT_EQ(hitsOf("/backup"), 0) << "the backup is asked only while no time has arrived";
}

TEST(WorldTimeClocks, DayNumbersDatesAndTheLocalClock) {
  struct DayCase {
    int64_t seconds, day;
  };
  // Days are whole multiples of 86400 seconds, so 86399 is still day 0 and 86400 begins day 1.
  for (auto c : {DayCase{0, 0}, DayCase{86399, 0}, DayCase{86400, 1}, DayCase{kU, kU / 86400}})
    EXPECT_EQ(WorldTime::GetDayFromUnixTime(c.seconds), c.day) << c.seconds;
  EXPECT_EQ(WorldTime::ConvertUnixToDateTime(86400).time_since_epoch(), std::chrono::hours(24));

  // Local Unix time includes the zone offset and truncates.
  eng::installDeviceClock(std::make_unique<eng::FixedDeviceClock>(1000.9, -3600));
  // The fraction goes before the offset is added: 1000.9 becomes 1000, and 1000 - 3600 = -2600.
  // Truncating the sum, -2599.1, would give -2599.
  EXPECT_EQ(WorldTime::GetLocalUnixTime(), 1000 - 3600);
  eng::installDeviceClock(std::make_unique<eng::FixedDeviceClock>(1000.9, 19800));
  EXPECT_EQ(WorldTime::GetLocalUnixTime(), 1000 + 19800);
  eng::installDeviceClock(nullptr);
}

// Each line in logged must appear in the log. For a Failed case unixtime is not compared.
struct BackupCase {
  const char* name;
  Route primary, backup;
  State state;
  int unixtime;  // expected lastFetchUnixTime when Success
  std::vector<const char*> logged;
};
void PrintTo(const BackupCase& c, std::ostream* os) { *os << c.name; }


class TimeBackupTest : public WorldTimeTest, public ::testing::WithParamInterface<BackupCase> {};

TEST_P(TimeBackupTest, TheBackupAnswersWhileThePrimaryHasNoTime) {
  const BackupCase& c = GetParam();
  answer("/primary", c.primary.status, c.primary.body);
  answer("/backup", c.backup.status, c.backup.body);
  // Has to exist before the request runs, or the messages checked below would be missed.
  eng::LogCapture log;
  auto& wt = makeClock();
  runRequest(wt);
  EXPECT_EQ(wt.currentState, c.state);
  if (c.state == State::Success) {
    EXPECT_EQ(wt.lastFetchUnixTime, c.unixtime);
  }
  for (const char* line : c.logged) EXPECT_TRUE(log.contains(line)) << line;
}

// Each backup that succeeds returns a different time, so the value shows that its own reply was
// used. A status of 200 is not enough: HTML, an object without unixtime and the array [1,2] all
// count as no time.
INSTANTIATE_TEST_SUITE_P(
    Replies, TimeBackupTest,
    ::testing::Values(
        BackupCase{"PrimaryFails", {500, "oops"}, {200, R"({"unixtime":1790000123})"}, State::Success, 1790000123,
                   {"XXXXX Exception timeAPI: "}},
        BackupCase{"PrimaryNotJson", {200, "<html>portal</html>"}, {200, R"({"unixtime":1790000124})"},
                   State::Success, 1790000124, {"XXXXX Exception timeAPI: "}},
        // A JSON reply without a time would put the clock at 1970 and end every event.
        BackupCase{"PrimaryHasNoUnixtime", {200, R"({"error":"rate limited"})"}, {200, R"({"unixtime":1790000125})"},
                   State::Success, 1790000125, {"XXXXX Exception timeAPI: "}},
        BackupCase{"BothFail", {503, ""}, {200, "[1,2]"}, State::Failed, 0,
                   {"XXXXX Exception timeAPI: ", "XXXXX Exception timeAPIBackup: "}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldTimeTest, TheContentServerTimeEndpointServesAsBackup) {
  if (!testing_support::ContentServerProcess::available()) GTEST_SKIP() << "stylora-server is not built";
  char tmpl[] = "/tmp/stylora-time-root-XXXXXX";
  // mkdtemp writes the final name over the X characters, so tmpl has to be a writable array and
  // not a pointer to a literal.
  std::filesystem::path root = mkdtemp(tmpl);
  testing_support::ContentServerProcess content;
  ASSERT_TRUE(content.start(root));
  eng::endpoints().timeUrl = "http://127.0.0.1:9/api/ip";  // nothing listens there
  eng::endpoints().timeBackupUrl = content.base() + "api/ip";
  auto& wt = makeClock();
  runRequest(wt);
  ASSERT_EQ(wt.currentState, State::Success);
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  // The time comes from the real system clock, so a minute is allowed between the server's answer
  // and this reading.
  EXPECT_NEAR(double(wt.lastFetchUnixTime), double(now.count()), 60.0);
  // The client's connections lead to the content process here, so it is shut down before that
  // process stops. TearDown shuts it down a second time.
  client.shutdown();
  content.stop();
  std::filesystem::remove_all(root);
}

// Walks through one clock in order, each step building on the last. A focus leads to a request
// only when there is a network, the settings have been read and no time has arrived yet.
TEST_F(WorldTimeTest, RetriesFollowNetworkFocusAndTheSettings) {
  answer("/primary", 200, timeReply(kU));
  client.setOffline(true);
  eng::LogCapture log;
  auto& settings = serviceNode("Settings").addComponent<stylora::FirebaseController>();
  settings.timeAPIUrl = server.url("/primary");
  settings.timeAPIUrlBackup = "";
  auto& wt = makeClock();
  runRequest(wt);
  EXPECT_TRUE(log.contains("XXXXX No Connection"));
  EXPECT_EQ(wt.currentState, State::Failed);

  // Focus comes back with a network, but the settings are not read yet: no request.
  client.setOffline(false);
  wt.onAppFocus(true);
  EXPECT_FALSE(wt.requestRunning());

  // A read asks again at once, at the addresses read (still offline here: no request)...
  client.setOffline(true);
  wt.ReadSettings(settings);
  EXPECT_FALSE(wt.requestRunning());
  EXPECT_EQ(wt.currentState, State::Failed);
  // ... and from then on a focus with a network asks again.
  client.setOffline(false);
  wt.onAppFocus(false);
  EXPECT_FALSE(wt.requestRunning());
  wt.onAppFocus(true);
  ASSERT_TRUE(pumpFrames([&] { return !wt.requestRunning(); }));
  EXPECT_EQ(wt.currentState, State::Success);
  // Exactly one hit: the offline attempts and the focus before the settings were read sent nothing
  // to the server.
  EXPECT_EQ(hitsOf("/primary"), 1);

  // Having a time, focus changes nothing.
  wt.onAppFocus(true);
  EXPECT_FALSE(wt.requestRunning());
}

// The backup would answer with a valid time, but an empty primary address ends the attempt before
// the backup is tried.
TEST_F(WorldTimeTest, AnEmptyPrimaryAddressAsksNobody) {
  answer("/backup", 200, timeReply(kU));
  eng::endpoints().timeUrl = "";
  auto& wt = makeClock();
  runRequest(wt);
  EXPECT_EQ(wt.currentState, State::Failed);
  EXPECT_EQ(hitsOf("/backup"), 0);
}

TEST_F(WorldTimeTest, TheMenuHearsOfATimeOnlyWhileItIsActive) {
  answer("/primary", 200, timeReply(kU));
  auto& wt = makeClock();
  int heard = 0;
  wt.menuTimeArrived.add([&] { ++heard; });
  runRequest(wt);
  ASSERT_EQ(wt.currentState, State::Success);
  EXPECT_EQ(heard, 0) << "not in the menu";

  ASSERT_TRUE(eng::scenes().loadScene("MainMenu"));
  // Gives the scene change a frame to take effect before the second request is made.
  frame(0);
  answer("/primary", 200, timeReply(kU + 100));
  // Asks again although a time is already held, which a returning focus does not do.
  wt.RestartTime();
  ASSERT_TRUE(pumpFrames([&] { return !wt.requestRunning(); }));
  // Only the second reply counts: the first came before the menu scene was loaded and is not
  // delivered later.
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(wt.lastFetchUnixTime, kU + 100);
}

}  // namespace
