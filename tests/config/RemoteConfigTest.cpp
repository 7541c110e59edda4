/*
 * Runs the remote settings client against a loopback HTTP server and checks which source answers a
 * key: an activated value, a default or nothing. A fetch leaves its values pending, activate()
 * makes them answer and saves them to remote_config.json, and a later client on the same folder
 * starts from that file. In the fixture, serve() sets the reply, makeConfig() builds a client on
 * the shared folder, and fetchNow() pumps the main thread until the callback has run. The last two
 * tests work without a server and cover number parsing and a damaged saved file.
 */
#include "engine/config/RemoteConfig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "tests/net/LoopbackServer.h"

namespace fs = std::filesystem;
using testing_support::LoopbackServer;
using testing_support::pumpUntil;

namespace {

class RemoteConfigTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/stylora-config-XXXXXX";
    dir = mkdtemp(tmpl);
    // The handler runs on a server thread while the test body changes the reply, hence the lock
    // around both fields.
    server.server().Get("/config", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(replyMutex);
      res.status = replyStatus;
      res.set_content(reply, "application/json");
    });
    // Drains tasks that are already queued, so that they do not run while this test is pumping.
    eng::runMainThreadTasks();
  }
  void TearDown() override {
    // Requests end first, then the server they talk to, and the folder goes last.
    http.shutdown();
    server.stop();
    fs::remove_all(dir);
  }
  // Body and status change under one lock, so a request never sees the body of one call with the
  // status of another.
  void serve(std::string body, int status = 200) {
    std::lock_guard lock(replyMutex);
    reply = std::move(body);
    replyStatus = status;
  }
  // Each call builds a new client on the same folder, so a second call within a test stands for
  // the next run of the game.
  std::unique_ptr<eng::RemoteConfig> makeConfig() {
    auto c = std::make_unique<eng::RemoteConfig>(dir, &http);
    c->setUrl(server.url("/config"));
    c->setDefaults({{"init_soft_currency", "1000"}, {"country_filter", "ALL"}, {"sleep_mode", "0"}});
    return c;
  }
  // Runs one fetch to its end; returns what it reported.
  bool fetchNow(eng::RemoteConfig& c) {
    // The empty optional means "no answer yet", which a plain bool could not tell from a reported
    // failure. If no answer comes, the expectation below fails and the method returns false.
    std::optional<bool> result;
    c.fetch(0, [&](bool ok) { result = ok; });
    EXPECT_TRUE(pumpUntil([&] { return result.has_value(); }));
    return result.value_or(false);
  }

  fs::path dir;
  LoopbackServer server;
  eng::HttpClient http;
  std::mutex replyMutex;
  std::string reply = "{}";
  int replyStatus = 200;
};

using Source = eng::RemoteConfig::Source;

TEST_F(RemoteConfigTest, FetchedValuesWaitForActivationAndDefaultsAnswerTheRest) {
  auto c = makeConfig();
  // One reply with four kinds of value: a text that has a default, a text that has none, a number
  // and an object. country_filter is left out so that its default has to answer.
  serve(R"({"init_soft_currency": "1500", "lost_percent_reward": "0.25", "hire_time": 12, "sort_item": {"level": 3}})");
  EXPECT_EQ(c->getNumber("init_soft_currency"), 1000);
  EXPECT_EQ(c->source("init_soft_currency"), Source::Default);
  EXPECT_EQ(c->source("lost_percent_reward"), Source::None);
  // A key with neither a value nor a default reads as empty text.
  EXPECT_EQ(c->getString("lost_percent_reward"), "");

  ASSERT_TRUE(fetchNow(*c));
  EXPECT_TRUE(c->hasPending());
  EXPECT_EQ(c->getNumber("init_soft_currency"), 1000) << "a fetched value answered before activation";
  EXPECT_FALSE(c->has("lost_percent_reward"));

  EXPECT_TRUE(c->activate());
  EXPECT_FALSE(c->activate()) << "nothing new to activate";
  EXPECT_EQ(c->getNumber("init_soft_currency"), 1500);
  EXPECT_EQ(c->source("init_soft_currency"), Source::Remote);
  EXPECT_DOUBLE_EQ(c->getNumber("lost_percent_reward"), 0.25);
  EXPECT_EQ(c->getString("hire_time"), "12");  // a JSON number keeps its text
  // An object comes back as compact text, without the space that the served body had after the
  // colon.
  EXPECT_EQ(c->getString("sort_item"), R"({"level":3})");
  EXPECT_EQ(c->getString("country_filter"), "ALL");
  EXPECT_EQ(c->source("country_filter"), Source::Default);
}

TEST_F(RemoteConfigTest, ActivatedValuesAreWhatTheNextRunReadsBeforeItsOwnFetch) {
  {
    auto c = makeConfig();
    serve(R"({"country_filter": "IN"})");
    ASSERT_TRUE(fetchNow(*c));
    c->activate();
    serve(R"({"country_filter": "US"})");
    ASSERT_TRUE(fetchNow(*c));  // fetched but never activated: not carried to the next run
  }
  // This client has not fetched anything, so IN can come only from the file that activate() saved.
  auto next = makeConfig();
  EXPECT_EQ(next->getString("country_filter"), "IN");
  EXPECT_EQ(next->source("country_filter"), Source::Remote);
  EXPECT_EQ(next->getNumber("init_soft_currency"), 1000);
  // No temporary file is left behind by the atomic write.
  for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "remote_config.json");
}

// The hold on a set value lasts as long as the client object. In the first client 5 survives a
// fetch of 1500, but the second client merely read 5 from the file, so there the same fetch
// replaces it.
TEST_F(RemoteConfigTest, ASetValueAnswersAtOnceIsSavedAndOutlivesLaterActivations) {
  {
    auto c = makeConfig();
    c->setActivatedValue("init_soft_currency", "5");
    EXPECT_EQ(c->getNumber("init_soft_currency"), 5);
    EXPECT_EQ(c->source("init_soft_currency"), Source::Remote);
    serve(R"({"init_soft_currency": "1500", "country_filter": "IN"})");
    ASSERT_TRUE(fetchNow(*c));
    ASSERT_TRUE(c->activate());
    EXPECT_EQ(c->getNumber("init_soft_currency"), 5) << "a fetched value replaced the set one";
    EXPECT_EQ(c->getString("country_filter"), "IN") << "the rest of the fetch was not taken";
  }
  // Saved as an activated value: the next run answers it before its own fetch, then the server wins.
  auto next = makeConfig();
  EXPECT_EQ(next->getNumber("init_soft_currency"), 5);
  serve(R"({"init_soft_currency": "1500"})");
  ASSERT_TRUE(fetchNow(*next));
  next->activate();
  EXPECT_EQ(next->getNumber("init_soft_currency"), 1500);
}

TEST_F(RemoteConfigTest, AReplyThatIsNotASettingsObjectFailsAndChangesNothing) {
  auto c = makeConfig();
  serve(R"({"country_filter": "IN"})");
  ASSERT_TRUE(fetchNow(*c));
  c->activate();
  // Kept to show at the end that none of the failed fetches altered the saved file.
  const std::string savedBefore = *eng::readFileText(dir / "remote_config.json");

  struct Case {
    std::string body;
    int status;
  };
  // The first five bodies are not a JSON object, the sixth is a valid one sent with status 500,
  // and the last lacks its closing brace.
  std::vector<Case> cases = {
      {R"(["country_filter", "US"])", 200}, {R"("US")", 200}, {"country_filter=US", 200},
      {"", 200},                            {"null", 200},    {R"({"country_filter": "US"})", 500},
      {R"({"country_filter": "US")", 200},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.body);
    serve(k.body, k.status);
    // A new capture for each case, so that a line logged by an earlier case cannot satisfy the
    // check.
    eng::LogCapture log;
    EXPECT_FALSE(fetchNow(*c));
    EXPECT_TRUE(log.contains("remote config: fetch failed"));
    EXPECT_FALSE(c->hasPending());
    EXPECT_FALSE(c->activate());
    EXPECT_EQ(c->getString("country_filter"), "IN");
  }
  EXPECT_EQ(*eng::readFileText(dir / "remote_config.json"), savedBefore);
}

TEST_F(RemoteConfigTest, OfflineTheServiceIsAvailableAndAnswersWhatItHas) {
  {
    auto c = makeConfig();
    serve(R"({"sleep_mode": "1"})");
    ASSERT_TRUE(fetchNow(*c));
    c->activate();
  }
  http.setOffline(true);
  auto c = makeConfig();
  EXPECT_EQ(c->checkAvailability(), eng::RemoteConfig::kAvailable);
  std::optional<bool> result;
  c->fetch(0, [&](bool ok) { result = ok; });
  EXPECT_FALSE(result.has_value()) << "the result must come through the frame loop";
  eng::runMainThreadTasks();
  // An empty optional does not equal false, so this proves both that the callback ran and that it
  // reported failure.
  EXPECT_EQ(result, false);
  EXPECT_EQ(c->getNumber("sleep_mode"), 1);
  EXPECT_EQ(c->getNumber("init_soft_currency"), 1000);
}

TEST_F(RemoteConfigTest, AFetchStillRunningWhenTheClientGoesAwayNeverCallsBack) {
  server.server().Get("/slow-config", [this](const httplib::Request&, httplib::Response& res) {
    // Keeps the request open until release(), so the client is destroyed at the end of the scope
    // below while its fetch is still running.
    server.holdUntilReleased();
    res.set_content("{}", "application/json");
  });
  bool called = false;
  {
    auto c = makeConfig();
    c->setUrl(server.url("/slow-config"));
    c->fetch(0, [&](bool) { called = true; });
  }
  server.release();
  // Waits for the request to end and then runs the queued tasks, giving a late callback its chance
  // to show up before the check.
  pumpUntil([&] { return http.activeCount() == 0; });
  eng::runMainThreadTasks();
  EXPECT_FALSE(called);
}

TEST_F(RemoteConfigTest, ACacheAgeAnswersFromTheLastFetchUntilItIsOlder) {
  double now = 1000;
  auto c = makeConfig();
  // With a clock set by hand, the cache age is tested without waiting. The first fetch is at 1000;
  // at 1030 it is 30 old, within the 60 allowed, so no request is made; at 1061 it is 61 old and
  // the server is asked again.
  c->setClock([&] { return now; });
  // Atomic because the handler counts on a server thread while the test reads it here.
  std::atomic<int> hits{0};
  server.server().Get("/counted", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("{}", "application/json");
  });
  c->setUrl(server.url("/counted"));
  ASSERT_TRUE(fetchNow(*c));
  std::optional<bool> result;
  now += 30;
  c->fetch(60, [&](bool ok) { result = ok; });
  ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
  EXPECT_EQ(hits, 1);
  now += 31;
  // Without the reset the pump would stop at once on the previous answer.
  result.reset();
  c->fetch(60, [&](bool ok) { result = ok; });
  ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
  EXPECT_EQ(hits, 2);
  ASSERT_TRUE(fetchNow(*c));  // a zero cache age always asks the server
  EXPECT_EQ(hits, 3);
}

// Spaces around the number, a sign and an exponent are accepted. Trailing letters, a decimal
// comma, nan and inf make the whole text read as 0, so a caller cannot tell rejected text from a
// real zero.
TEST(SettingNumbers, TextIsANumberOnlyWhenAllOfItIs) {
  struct Case {
    const char* text;
    double value;
  };
  for (auto [text, value] : std::vector<Case>{{"12", 12},
                                               {" 3.5 ", 3.5},
                                               {"-1", -1},
                                               {"+2", 2},
                                               {"1e3", 1000},
                                               {"0.001", 0.001},
                                               {"", 0},
                                               {"abc", 0},
                                               {"12abc", 0},
                                               {"1,5", 0},
                                               {"nan", 0},
                                               {"inf", 0},
                                               {"true", 0}}) {
    EXPECT_DOUBLE_EQ(eng::parseSettingNumber(text), value) << '"' << text << '"';
  }
}

TEST(RemoteConfigFile, ASavedFileThatIsNotAnObjectIsIgnoredAndDefaultsAnswer) {
  char tmpl[] = "/tmp/stylora-config-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  // Written before the client is built, so the client meets the broken file as its saved state.
  std::ofstream(dir / "remote_config.json") << "[1,2,";
  eng::HttpClient client;
  eng::RemoteConfig c(dir, &client);
  c.setDefaults({{"hire_time", "12"}});
  EXPECT_EQ(c.getNumber("hire_time"), 12);
  EXPECT_TRUE(c.activatedValues().empty());
  fs::remove_all(dir);
}

}  // namespace
