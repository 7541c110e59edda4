// The queue against the real content server's collector: what the game uploads is what the
// server stores, one batch per line of ROOT/analytics/<channel>.jsonl.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "engine/analytics/Analytics.h"
#include "engine/core/MainThread.h"
#include "tests/net/ContentServerProcess.h"
#include "tests/net/LoopbackServer.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Flattens the batches, one JSON array per line, into records in file order. Lines that do not
// parse or are not arrays are skipped, and a missing file gives an empty list, so callers must
// check the size before indexing.
std::vector<json> storedRecords(const fs::path& file) {
  std::vector<json> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    json batch = json::parse(line, nullptr, false);
    if (batch.is_array())
      for (auto& r : batch) out.push_back(r);
  }
  return out;
}

// Sends records of three channels through one queue and reads them back from the server's files.
// The exact sizes catch both lost and repeated records.
TEST(ContentServerUpload, EveryChannelArrivesInTheCollectorsFilesOnce) {
  if (!testing_support::ContentServerProcess::available()) GTEST_SKIP() << "stylora-server is not built";
  char tmpl[] = "/tmp/stylora-upload-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  fs::create_directories(dir / "root");
  testing_support::ContentServerProcess server;
  ASSERT_TRUE(server.start(dir / "root"));

  eng::HttpClient http;
  {
    // The queue and its services live in this block so that they are destroyed before the client
    // they use is shut down.
    eng::AnalyticsQueue::Options o;
    o.file = dir / "analytics.sqlite";
    o.http = &http;
    o.collectorUrl = server.base() + "api/analytics";
    // Splits the three analytics records over two uploads, so the order must also hold across
    // batches.
    o.batchSize = 2;
    eng::AnalyticsQueue q(o);
    eng::AnalyticsService analytics(q);
    eng::AttributionService attribution(q, eng::AttributionSettings::fromJson(R"({"app_token":"apptoken1234"})"));
    eng::SocialSdk social(q);
    analytics.logEvent("normal_start_match", {eng::AnalyticsParam::ofText("topic_value", "Gala")});
    analytics.setUserProperty("cur_soft", "1500");
    analytics.logEvent("spin_open");
    attribution.trackEvent("change_topic", {{"topic_value", "7"}});
    social.logAppEvent("pass_lv1");
    // Nothing else drives the queue here, so the condition itself calls update() on each turn. It
    // also waits for uploading() to end, so no request is still open when the block closes.
    ASSERT_TRUE(testing_support::pumpUntil([&] {
      q.update();
      return q.pendingCount() == 0 && !q.uploading();
    }));
    EXPECT_EQ(q.rejectedCount(), 0u);
  }
  http.shutdown();
  // The server is stopped before its files are read.
  server.stop();

  auto events = storedRecords(dir / "root" / "analytics" / "analytics.jsonl");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["name"], "normal_start_match");
  EXPECT_EQ(events[0]["params"][0]["value"], "Gala");
  EXPECT_EQ(events[1]["type"], "user_property");
  EXPECT_EQ(events[2]["name"], "spin_open");
  auto attribution = storedRecords(dir / "root" / "analytics" / "attribution.jsonl");
  ASSERT_EQ(attribution.size(), 1u);
  EXPECT_EQ(attribution[0]["event"], "change_topic");
  auto social = storedRecords(dir / "root" / "analytics" / "social.jsonl");
  ASSERT_EQ(social.size(), 1u);
  EXPECT_EQ(social[0]["name"], "pass_lv1");
  fs::remove_all(dir);
}

}  // namespace
