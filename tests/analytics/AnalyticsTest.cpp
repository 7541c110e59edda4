/*
 * Runs the on-disk analytics queue, and the analytics, social and attribution services that write
 * to it, against a loopback HTTP collector. A test builds a queue from options(), logs through a
 * service, then drives uploads by hand with step() or drain() and compares what the collector's
 * handler stored. The queue's clock reads the `now` field, so retry times come due only when a
 * test moves it. The handler and the test body share the request count, the failure countdown and
 * the batches, and all three are used under `mutex`.
 */
#include "engine/analytics/Analytics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "tests/net/LoopbackServer.h"

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::LoopbackServer;
using testing_support::pumpUntil;

namespace {

// One upload the collector accepted: the `channel` query parameter and the parsed body, an array
// of records.
struct Batch {
  std::string channel;
  json records;
};

class AnalyticsTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/stylora-analytics-XXXXXX";
    dir = mkdtemp(tmpl);
    // The checks run in this order: a request is counted first, then it may be failed on demand,
    // then refused for its content. Only a request that passes both is stored, so `batches` never
    // holds a record from a failed attempt.
    server.server().Post("/api/analytics", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      ++requests;
      // Counts down once per request, so setting failNext to 3 makes exactly the next three
      // requests answer 503 and the fourth go through.
      if (failNext > 0) {
        --failNext;
        res.status = 503;
        return;
      }
      json body = json::parse(req.body, nullptr, false);
      // One "poison" record refuses the whole batch before anything is stored, so its good
      // neighbours arrive only if the queue sends them again without it.
      for (const auto& r : body)
        if (r.value("name", "") == "poison") {
          res.status = 400;
          return;
        }
      batches.push_back({req.get_param_value("channel"), body});
      res.set_content(R"({"success":true})", "application/json");
    });
    // Runs tasks an earlier test may have left behind, so that they do not fire inside this one.
    eng::runMainThreadTasks();
  }
  void TearDown() override {
    // Queues are locals of the test bodies and hold a pointer to `http`, so they are already gone
    // here. The client then stops before the server it talks to, and the files go last.
    http.shutdown();
    server.stop();
    fs::remove_all(dir);
  }

  // Each call names the same file, so a second queue built in one test reopens the records of the
  // first, which is how the tests play a restart. The clock captures the fixture and reads `now`
  // afresh on each call.
  eng::AnalyticsQueue::Options options(std::size_t batchSize = 50) {
    eng::AnalyticsQueue::Options o;
    o.file = dir / "analytics.sqlite";
    o.http = &http;
    o.collectorUrl = server.url("/api/analytics");
    o.clock = [this] { return now; };
    o.batchSize = batchSize;
    return o;
  }
  // One upload attempt, if one is due, run to its end.
  void step(eng::AnalyticsQueue& q) {
    // update() may start nothing, for example when it is too early or the queue is empty. The wait
    // then ends at once, so a step without an upload is not an error.
    q.update();
    ASSERT_TRUE(pumpUntil([&] { return !q.uploading(); }));
  }
  // Uploads until the queue is empty or nothing more starts.
  void drain(eng::AnalyticsQueue& q) {
    // The limit of 100 steps keeps a queue that never empties from hanging the test, so callers
    // check pendingCount() afterwards. The clock does not move here: a queue waiting out a retry
    // delay makes no progress.
    for (int i = 0; i < 100 && q.pendingCount() > 0; ++i) step(q);
  }
  int requestCount() {
    std::lock_guard lock(mutex);
    return requests;
  }
  // Returns a copy taken under the lock, so callers can walk it while the handler may still be
  // adding.
  std::vector<Batch> received() {
    std::lock_guard lock(mutex);
    return batches;
  }
  // Every uploaded record of a channel, in arrival order.
  std::vector<json> receivedRecords(const std::string& channel) {
    std::vector<json> out;
    for (auto& b : received())
      if (b.channel == channel)
        for (auto& r : b.records) out.push_back(r);
    return out;
  }

  fs::path dir;
  LoopbackServer server;
  eng::HttpClient http;
  double now = 100;
  std::mutex mutex;
  int requests = 0;
  int failNext = 0;
  std::vector<Batch> batches;
};

// The inner block destroys the first queue with three records unsent. The second queue finds them
// through the file alone.
TEST_F(AnalyticsTest, RecordsSurviveARestartAndEachIsOneReadableLogLine) {
  {
    eng::LogCapture log;
    eng::AnalyticsQueue q(options());
    eng::AnalyticsService a(q);
    a.setUserId("0f8fad5b-d9cb-469f-a165-70867728950e");
    a.logEvent("items_submitted", {eng::AnalyticsParam::ofText("topic_value", "Summer"),
                                   eng::AnalyticsParam::ofInt("item", 12)});
    a.logEvent("spin_open");
    eng::SocialSdk social(q);
    social.logAppEvent("pass_lv1");
    EXPECT_EQ(q.pendingCount(), 3u);
    EXPECT_TRUE(log.contains("analytics: event items_submitted"));
    EXPECT_TRUE(log.contains("topic_value=Summer item=12"));
    EXPECT_TRUE(log.contains("social: app_event pass_lv1"));
    // Never uploaded in this run.
  }
  eng::AnalyticsQueue q(options());
  EXPECT_EQ(q.pendingCount(), 3u);
  drain(q);
  auto events = receivedRecords("analytics");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["name"], "items_submitted");
  EXPECT_EQ(events[0]["user_id"], "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(events[0]["params"], json::parse(R"([{"key":"topic_value","type":"text","value":"Summer"},
                                                  {"key":"item","type":"int","value":12}])"));
  // An event logged without parameters leaves the key out instead of sending an empty array.
  EXPECT_FALSE(events[1].contains("params"));
  EXPECT_EQ(receivedRecords("social").size(), 1u);
}

// With a batch size of 3, seven analytics events go as 3, 3 and 1. The last of these has room for
// two more, yet the two social records travel separately, because a batch belongs to one channel.
TEST_F(AnalyticsTest, UploadsGoInBatchesPerChannelInTheOrderMade) {
  eng::AnalyticsQueue q(options(3));
  eng::AnalyticsService a(q);
  eng::SocialSdk social(q);
  // Even values of i give whole numbers such as 0.0 and 1.0, which must still be uploaded with the
  // type "double".
  for (int i = 0; i < 7; ++i) a.logEvent("e" + std::to_string(i), {eng::AnalyticsParam::ofDouble("load_time", i * 0.5)});
  social.activateApp();
  social.logPurchase(4.99, "USD", {eng::AnalyticsParam::ofText("item", "pack")});
  drain(q);
  EXPECT_EQ(q.pendingCount(), 0u);

  auto got = received();
  std::vector<std::pair<std::string, std::size_t>> shape;
  for (auto& b : got) shape.emplace_back(b.channel, b.records.size());
  std::vector<std::pair<std::string, std::size_t>> expected = {
      {"analytics", 3}, {"analytics", 3}, {"analytics", 1}, {"social", 2}};
  EXPECT_EQ(shape, expected);
  auto events = receivedRecords("analytics");
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(events[i]["name"], "e" + std::to_string(i));
    EXPECT_EQ(events[i]["params"][0]["type"], "double");
    EXPECT_DOUBLE_EQ(events[i]["params"][0]["value"].get<double>(), i * 0.5);
  }
  auto socialRecords = receivedRecords("social");
  EXPECT_EQ(socialRecords[0]["type"], "activate_app");
  EXPECT_EQ(socialRecords[1]["type"], "purchase");
  EXPECT_DOUBLE_EQ(socialRecords[1]["amount"].get<double>(), 4.99);
}

TEST_F(AnalyticsTest, AFailingCollectorIsRetriedWithExponentialBackOffAndGetsEachRecordOnce) {
  eng::AnalyticsQueue q(options());
  eng::AnalyticsService a(q);
  a.logEvent("chest_show");
  a.logEvent("chest_out_of_keys");
  {
    std::lock_guard lock(mutex);
    failNext = 3;
  }
  // (clock, requests the collector has seen after an update at that time)
  std::vector<std::pair<double, int>> timeline = {
      {100, 1},  // first try fails: next in 2 s
      {101, 1},  // too early
      {102, 2},  // second fails: next in 4 s
      {105, 2},
      {106, 3},  // third fails: next in 8 s
      {113, 3},
      {114, 4},  // succeeds
      {115, 4},  // nothing left to send
  };
  // The delay doubles from 2 s, counted from the failed attempt: 100 + 2 = 102, 102 + 4 = 106, 106
  // + 8 = 114. A step before the due time must leave the request count as it was.
  for (auto [t, expectedRequests] : timeline) {
    now = t;
    step(q);
    EXPECT_EQ(requestCount(), expectedRequests) << "at t=" << t;
  }
  EXPECT_EQ(q.pendingCount(), 0u);
  EXPECT_EQ(q.consecutiveFailures(), 0);
  EXPECT_EQ(receivedRecords("analytics").size(), 2u);

  // The delay stops growing at the cap.
  eng::AnalyticsQueue::Options capped = options();
  // A file of its own, so this queue starts empty with no failures behind it.
  capped.file = dir / "capped.sqlite";
  // Doubling alone would give 2, 4, 8, 16 and 32 s over five failures; the cap turns this into 2,
  // 4, 5, 5 and 5.
  capped.maxRetrySeconds = 5;
  eng::AnalyticsQueue q2(capped);
  eng::AnalyticsService(q2).logEvent("x");
  {
    std::lock_guard lock(mutex);
    failNext = 100;
  }
  for (int i = 0; i < 5; ++i) {
    // Jumps straight to the due time so that each round makes a real attempt.
    now = q2.nextAttemptTime();
    step(q2);
  }
  // `now` still holds the time of the fifth attempt, so the difference is the delay that attempt
  // set.
  EXPECT_DOUBLE_EQ(q2.nextAttemptTime() - now, 5);
}

TEST_F(AnalyticsTest, OfflinePlayQueuesEverythingAndUploadsItOnceOnlineWithoutBackOff) {
  http.setOffline(true);
  {
    eng::AnalyticsQueue q(options(4));
    eng::AnalyticsService a(q);
    for (int i = 0; i < 6; ++i) {
      a.logEvent("offline_" + std::to_string(i));
      // A minute passes each round, longer than the early retry delays, so it is being offline and
      // not waiting that keeps the request count at 0. Being offline must not count as a failure
      // either, or a delay would build up.
      now += 60;
      step(q);
    }
    EXPECT_EQ(requestCount(), 0);
    EXPECT_EQ(q.consecutiveFailures(), 0);
  }
  // A later run, back online.
  http.setOffline(false);
  // Seven records wait with a batch size of 4: the single step sends offline_0 to offline_3, and
  // drain() sends the other three. `now` has not moved since the last offline step, so the first
  // upload needs no waiting.
  eng::AnalyticsQueue q(options(4));
  eng::AnalyticsService(q).logEvent("online");
  step(q);
  EXPECT_EQ(requestCount(), 1) << "the first frame online uploads at once";
  drain(q);
  std::vector<std::string> names;
  for (auto& r : receivedRecords("analytics")) names.push_back(r["name"]);
  std::vector<std::string> expected = {"offline_0", "offline_1", "offline_2", "offline_3",
                                       "offline_4", "offline_5", "online"};
  EXPECT_EQ(names, expected);
}

// All three records fit one batch of 10, so the first upload is refused as a whole with 400. The
// queue must then single out the bad record and keep the order of the others. The clock stands
// still throughout, so a refusal must not start a retry delay.
TEST_F(AnalyticsTest, ARecordTheCollectorRefusesForGoodIsSetAsideAndTheRestStillGoes) {
  eng::AnalyticsQueue q(options(10));
  eng::AnalyticsService a(q);
  a.logEvent("before");
  a.logEvent("poison");
  a.logEvent("after");
  drain(q);
  EXPECT_EQ(q.pendingCount(), 0u);
  EXPECT_EQ(q.rejectedCount(), 1u);
  std::vector<std::string> names;
  for (auto& r : receivedRecords("analytics")) names.push_back(r["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(q.consecutiveFailures(), 0);
}

TEST_F(AnalyticsTest, AttributionTokensLeaveOnlyWithTheUploadAndNeverReachTheLogOrTheQueueFile) {
  eng::AttributionSettings settings;
  settings.appToken = "q7w8e9r0t1y2";
  // first_open is listed twice on purpose: the later token must win.
  settings.eventTokens = {{"first_open", "tok_first_old"},
                          {"session_start", "tok_session"},
                          {"first_open", "tok_first_new"}};
  settings.adRevenueSource = "mediation_source";
  eng::LogCapture log;
  std::vector<std::string> changes;
  {
    eng::AnalyticsQueue q(options());
    eng::AttributionService attribution(q, settings);
    attribution.start([&](const eng::Attribution& a) {
      changes.push_back(a.network);
      attribution.trackEvent("first_open");
      attribution.trackEvent("session_start");
    });
    EXPECT_TRUE(changes.empty()) << "the callback must come through the frame loop";
    // Runs the posted callback now, so first_open and session_start are queued before the purchase
    // event below. The expected order of events depends on it.
    eng::runMainThreadTasks();
    // This event has no token in the settings; it is still uploaded, with an empty one.
    attribution.trackEvent("normal_buy_item_soft", {{"topic_value", "Beach"}, {"item", "12"}});
    attribution.trackAdRevenue("applovin", 0.0123, "rewarded", "chest");
    {
      std::lock_guard lock(mutex);
      failNext = 1;  // a failed upload is logged too
    }
    step(q);
    // Moves past the 2 s delay that the forced failure started; otherwise drain() could send
    // nothing.
    now += 10;
    drain(q);
    EXPECT_EQ(q.pendingCount(), 0u);
  }
  EXPECT_EQ(changes, std::vector<std::string>{"Organic"});

  auto records = receivedRecords("attribution");
  std::vector<std::pair<std::string, std::string>> events;  // (event, token)
  for (auto& r : records) {
    EXPECT_EQ(r["app_token"], "q7w8e9r0t1y2");
    // The ad revenue record has no "event" key and is left out of this list; it is checked on its
    // own below.
    if (r.contains("event")) events.emplace_back(r["event"], r["event_token"]);
  }
  std::vector<std::pair<std::string, std::string>> expected = {
      {"first_open", "tok_first_new"}, {"session_start", "tok_session"}, {"normal_buy_item_soft", ""}};
  EXPECT_EQ(events, expected);
  auto buy = std::find_if(records.begin(), records.end(), [](auto& r) { return r.value("event", "") == "normal_buy_item_soft"; });
  EXPECT_EQ((*buy)["partner_params"], json::parse(R"([["topic_value","Beach"],["item","12"]])"));
  auto revenue = std::find_if(records.begin(), records.end(), [](auto& r) { return r["type"] == "ad_revenue"; });
  ASSERT_NE(revenue, records.end());
  EXPECT_EQ((*revenue)["source"], "mediation_source");
  EXPECT_EQ((*revenue)["currency"], "USD");
  EXPECT_EQ((*revenue)["placement"], "chest");

  EXPECT_TRUE(log.contains("attribution: event normal_buy_item_soft topic_value=Beach item=12"));
  for (const char* secret : {"q7w8e9r0t1y2", "tok_first_new", "tok_first_old", "tok_session"}) {
    EXPECT_FALSE(log.contains(secret)) << secret << " reached the log";
    // Searches the raw bytes of every file in the directory, so side files the database may leave
    // there are covered as well as the queue file.
    for (auto& e : fs::directory_iterator(dir)) {
      std::ifstream in(e.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " stored in " << e.path();
    }
  }

  // The attribution is known now: a later start reports no change.
  eng::AnalyticsQueue q(options());
  eng::AttributionService again(q, settings);
  bool changedAgain = false;
  again.start([&](const eng::Attribution&) { changedAgain = true; });
  // Gives a posted callback its chance to run; without this the flag would stay false whatever
  // start() did.
  eng::runMainThreadTasks();
  EXPECT_FALSE(changedAgain);
}

TEST_F(AnalyticsTest, TheSocialSdkReportsItsStartOnTheMainThread) {
  eng::AnalyticsQueue q(options());
  eng::SocialSdk social(q);
  // Empty until the callback runs, so a callback that never came differs from one that reported
  // false.
  std::optional<bool> result;
  social.initialize([&](bool ok) { result = ok; });
  EXPECT_FALSE(social.isInitialized());
  eng::runMainThreadTasks();
  EXPECT_EQ(result, true);
  EXPECT_TRUE(social.isInitialized());
}

TEST_F(AnalyticsTest, ADamagedQueueFileIsMovedAsideAndANewQueueWorks) {
  {
    std::ofstream out(dir / "analytics.sqlite", std::ios::binary);
    // These bytes lack the header of an SQLite file, so it cannot be opened as a database.
    out << std::string(3000, '\x5a');
  }
  eng::AnalyticsQueue q(options());
  eng::AnalyticsService(q).logEvent("after_damage");
  EXPECT_EQ(q.pendingCount(), 1u);
  // The damaged file must survive under a new name. rfind() with position 0 tests for a prefix, so
  // whatever follows "corrupt-" does not matter.
  bool kept = false;
  for (auto& e : fs::directory_iterator(dir))
    kept = kept || e.path().filename().string().rfind("analytics.sqlite.corrupt-", 0) == 0;
  EXPECT_TRUE(kept);
}

// Event tokens may come as a list of pairs, where the later of two equal names wins, or as an
// object. An unknown event gives an empty token, and text that is not JSON gives default settings
// instead of an exception.
TEST(AttributionSettings, ReadFromASettingsText) {
  auto s = eng::AttributionSettings::fromJson(
      R"({"app_token":"abcdefabcdef","event_tokens":[["first_open","t1"],["first_open","t2"]],"ad_revenue_source":"src"})");
  EXPECT_EQ(s.appToken, "abcdefabcdef");
  EXPECT_EQ(s.tokenFor("first_open"), "t2");
  EXPECT_EQ(s.tokenFor("change_topic"), "");
  EXPECT_EQ(s.adRevenueSource, "src");
  auto fromMap = eng::AttributionSettings::fromJson(R"({"event_tokens":{"session_start":"t3"}})");
  EXPECT_EQ(fromMap.tokenFor("session_start"), "t3");
  EXPECT_EQ(eng::AttributionSettings::fromJson("not json").appToken, "");
}

}  // namespace
