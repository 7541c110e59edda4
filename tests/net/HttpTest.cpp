/*
 * Runs the HTTP client against a loopback server and checks that transfers finish on a worker
 * while callbacks wait in the main-thread queue until a test drains it. waitFor and workerIdle
 * wait without draining and pumpUntil drains as it waits, so the choice between them decides when
 * a callback can run. Hit counters show whether and when a request reached the server. Later cases
 * cover owners, nodes, shutdown, endpoint addresses and the start and stop of the device services.
 */
#include "engine/net/Http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/net/Endpoints.h"
#include "tests/net/LoopbackServer.h"

using testing_support::LoopbackServer;
using testing_support::pumpUntil;

namespace {

class HttpTest : public ::testing::Test {
protected:
  void SetUp() override {
    eng::runMainThreadTasks();  // nothing left over from another test
    auto& s = server.server();
    s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello world", "text/plain");
    });
    s.Get("/picture", [](const httplib::Request&, httplib::Response& res) {
      // The explicit length 8 is needed because the data holds zero bytes; without it the string
      // would end after "PNG".
      res.set_content(std::string("\x89PNG\0\x01\xff\0", 8), "image/png");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    s.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 503;
      // The error carries a body so that a test can see it is not passed on to the caller.
      res.set_content("overloaded", "text/plain");
    });
    s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(5000, 'x'), "text/plain");
    });
    // No Content-Length: the cap must hold while the body streams in.
    s.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
      // Five chunks of 1000 bytes make 5000 in total, so a cap of 1000 is exceeded by the second
      // chunk, with no announced length to reject up front.
      res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        std::string chunk(1000, 'y');
        for (int i = 0; i < 5; ++i) sink.write(chunk.data(), chunk.size());
        sink.done();
        return true;
      });
    });
    s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // Counted before the hold, so a test that sees the count rise knows the request is inside
      // the handler and its reply is still pending.
      ++slowHits;
      server.holdUntilReleased();
      res.set_content("late", "text/plain");
    });
    s.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
      // These strings are filled in before the reply goes out, so a test must wait for its
      // response before reading them.
      postedBody = req.body;
      postedType = req.get_header_value("Content-Type");
      postedChannel = req.get_param_value("channel");
      res.set_content("{}", "application/json");
    });
    s.Get("/count", [this](const httplib::Request&, httplib::Response& res) {
      ++countHits;
      res.set_content("n", "text/plain");
    });
  }
  void TearDown() override {
    client.shutdown();  // closes its kept-alive connections so the server stops at once
    server.stop();
  }

  // Waits without draining the main-thread queue, so completions stay queued.
  static bool waitFor(const std::function<bool()>& done) {
    // The deadline turns a hang into a failed assertion. The condition is evaluated once more
    // after the loop, so success at the last moment still counts.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
  }
  // The worker has finished every request (their completions are queued).
  static bool workerIdle(eng::HttpClient& c) {
    return waitFor([&] { return c.activeCount() == 0; });
  }

  // The handlers capture the fixture and use the members below, which is why TearDown stops the
  // server before any of them is destroyed.
  LoopbackServer server;
  eng::HttpClient client;
  // Atomic because handlers increment it on server threads while the test thread polls it.
  std::atomic<int> slowHits{0};
  std::atomic<int> countHits{0};
  std::string postedBody, postedType, postedChannel;
};

TEST_F(HttpTest, TextAndBytesArriveOnlyWhenTheMainThreadDrainsItsQueue) {
  std::optional<std::string> text;
  std::optional<std::vector<std::uint8_t>> bytes;
  client.getText(server.url("/hello"), [&](bool ok, std::string t) {
    EXPECT_TRUE(ok);
    text = t;
  });
  client.getBytes(server.url("/picture"), [&](bool ok, std::vector<std::uint8_t> b) {
    EXPECT_TRUE(ok);
    bytes = b;
  });
  // Waiting for the worker without draining the queue separates "transfer finished" from "callback
  // ran". With pumpUntil here the two checks below would prove nothing.
  ASSERT_TRUE(workerIdle(client));
  EXPECT_FALSE(text.has_value()) << "a completion ran off the frame loop";
  EXPECT_FALSE(bytes.has_value());
  // The return value counts the tasks run, one completion for each of the two requests.
  EXPECT_EQ(eng::runMainThreadTasks(), 2);
  EXPECT_EQ(text, "hello world");
  std::vector<std::uint8_t> expected = {0x89, 'P', 'N', 'G', 0, 1, 0xff, 0};
  EXPECT_EQ(bytes, expected);
}

TEST_F(HttpTest, FailuresReportNoBodyAndLogTheReason) {
  // An address nobody listens on: a server that was started and stopped again.
  std::string refusedUrl;
  {
    LoopbackServer gone;
    refusedUrl = gone.url("/x");
  }
  struct Case {
    std::string url;
    eng::HttpOptions options;
    // Text that must appear in the log. "onnect" leaves off the first letter so that it matches
    // with either a capital or a small c.
    std::string reason;
  };
  eng::HttpOptions capped;
  capped.maxBytes = 1000;
  eng::HttpOptions quick;
  // /slow is held until the release after the loop, so these 200 ms run out first, whatever the
  // speed of the machine.
  quick.timeoutMs = 200;
  std::vector<Case> cases = {
      {server.url("/missing"), {}, "status 404"},
      {server.url("/broken"), {}, "status 503"},
      {server.url("/big"), capped, "larger than the cap"},
      {server.url("/big-chunked"), capped, "larger than the cap"},
      {server.url("/slow"), quick, "timed out"},
      {refusedUrl, {}, "onnect"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // A fresh capture for each case, so a reason logged by an earlier case cannot satisfy this
    // one.
    eng::LogCapture log;
    std::optional<eng::HttpResponse> got;
    client.get(c.url, [&](const eng::HttpResponse& r) { got = r; }, c.options);
    ASSERT_TRUE(pumpUntil([&] { return got.has_value(); }));
    EXPECT_FALSE(got->ok);
    // /broken did send "overloaded" and the large replies sent data too, yet a failed response
    // arrives with an empty body.
    EXPECT_TRUE(got->body.empty());
    EXPECT_TRUE(log.contains(c.reason)) << "reason missing from the log: " << c.reason;
  }
  // The /slow handler is still waiting although its client gave up; releasing it lets the server
  // thread finish.
  server.release();

  // The text convenience reports empty text for a failure, as loaders expect.
  std::optional<std::string> text;
  client.getText(server.url("/broken"), [&](bool ok, std::string t) {
    EXPECT_FALSE(ok);
    text = t;
  });
  ASSERT_TRUE(pumpUntil([&] { return text.has_value(); }));
  EXPECT_EQ(*text, "");
}

TEST_F(HttpTest, CancelledCallbacksNeverRun) {
  int ran = 0;
  // In flight: cancelled while the server still holds the reply.
  auto inFlight = client.get(server.url("/slow"), [&](const eng::HttpResponse&) { ++ran; });
  // Without this wait the cancel could come before the request reached the server, and a transfer
  // in progress would not be tested.
  ASSERT_TRUE(pumpUntil([&] { return slowHits.load() == 1; }));
  client.cancel(inFlight);
  // The server has not released the reply yet, so the worker can become idle only if the cancel
  // ends the transfer itself.
  ASSERT_TRUE(workerIdle(client)) << "a cancelled transfer kept running";

  // Finished on the worker, completion already queued, cancelled before the frame drains it.
  auto queued = client.get(server.url("/hello"), [&](const eng::HttpResponse&) { ++ran; });
  // The worker is done but the queue has not been drained, so the cancel below has to stop a
  // completion that is already queued.
  ASSERT_TRUE(workerIdle(client));
  client.cancel(queued);

  // Tied to an owner that goes away; one request of the owner finished, one still running.
  {
    eng::HttpOwner owner;
    client.get(server.url("/hello"), [&](const eng::HttpResponse&) { ++ran; }, {}, &owner);
    client.get(server.url("/slow"), [&](const eng::HttpResponse&) { ++ran; }, {}, &owner);
    // The count is 2 because the first cancelled request was hit 1. One active transfer then means
    // that /hello has finished and /slow is held, so the owner goes away with one request in each
    // stage.
    ASSERT_TRUE(waitFor([&] { return slowHits.load() == 2 && client.activeCount() == 1; }));
  }
  server.release();
  ASSERT_TRUE(workerIdle(client));
  // Draining gives any callback that survived its cancel the chance to run and be counted.
  eng::runMainThreadTasks();
  EXPECT_EQ(ran, 0);

  // A request that is not cancelled still completes after all that.
  bool done = false;
  client.get(server.url("/hello"), [&](const eng::HttpResponse& r) { done = r.ok; });
  EXPECT_TRUE(pumpUntil([&] { return done; }));
}

TEST_F(HttpTest, OfflineFailsAtOnceWithoutTouchingTheNetworkButStillOnTheMainThread) {
  EXPECT_TRUE(client.hasNetwork());
  client.setOffline(true);
  EXPECT_FALSE(client.hasNetwork());
  std::optional<eng::HttpResponse> got;
  client.get(server.url("/count"), [&](const eng::HttpResponse& r) { got = r; });
  // An offline request never becomes active, and its failure still goes through the queue: the
  // callback has not run when get returns, but runs at the next drain.
  EXPECT_EQ(client.activeCount(), 0u);
  EXPECT_FALSE(got.has_value());
  eng::runMainThreadTasks();
  ASSERT_TRUE(got.has_value());
  EXPECT_FALSE(got->ok);
  EXPECT_EQ(countHits.load(), 0);

  client.setOffline(false);
  // Clears the offline result, which would otherwise satisfy the wait below at once.
  got.reset();
  client.get(server.url("/count"), [&](const eng::HttpResponse& r) { got = r; });
  ASSERT_TRUE(pumpUntil([&] { return got.has_value(); }));
  EXPECT_TRUE(got->ok);
  EXPECT_EQ(countHits.load(), 1);
}

TEST_F(HttpTest, PostSendsBodyAndContentType) {
  std::optional<eng::HttpResponse> got;
  std::string body = R"([{"name":"spin_open"}])";
  // The channel travels in the query string beside a JSON body, so the checks below show that both
  // parts reach the server unchanged.
  client.post(server.url("/collect?channel=analytics"), body, "application/json",
              [&](const eng::HttpResponse& r) { got = r; });
  ASSERT_TRUE(pumpUntil([&] { return got.has_value(); }));
  EXPECT_TRUE(got->ok);
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(postedBody, body);
  EXPECT_EQ(postedType, "application/json");
  EXPECT_EQ(postedChannel, "analytics");
}

TEST_F(HttpTest, ShutdownJoinsTheWorkerAndDropsPendingCallbacks) {
  int ran = 0;
  {
    // The client is destroyed at the end of this block with its requests unfinished or
    // undelivered, so its destructor has to end the worker and discard the callbacks, which refer
    // to ran.
    eng::HttpClient local;
    local.get(server.url("/slow"), [&](const eng::HttpResponse&) { ++ran; });
    local.get(server.url("/hello"), [&](const eng::HttpResponse&) { ++ran; });
    ASSERT_TRUE(waitFor([&] { return slowHits.load() == 1; }));
    server.release();  // let the held handler finish so the server can stop later
  }
  eng::runMainThreadTasks();
  EXPECT_EQ(ran, 0);

  // A request after shutdown fails instead of hanging.
  eng::HttpClient stopped;
  stopped.shutdown();
  std::optional<eng::HttpResponse> got;
  // The failure is queued like any other result, so a single drain is enough to deliver it and no
  // wait is needed.
  stopped.get(server.url("/hello"), [&](const eng::HttpResponse& r) { got = r; });
  eng::runMainThreadTasks();
  ASSERT_TRUE(got.has_value());
  EXPECT_FALSE(got->ok);
}

TEST(HttpUrl, LogLinesOmitTheQueryString) {
  eng::HttpClient c;
  // Offline mode makes the request fail without a connection, and that failure is what writes the
  // log line examined here.
  c.setOffline(true);
  eng::LogCapture log;
  c.get("http://127.0.0.1:1/api/analytics?channel=attribution&token=s3cr3t", [](const eng::HttpResponse&) {});
  eng::runMainThreadTasks();
  EXPECT_TRUE(log.contains("/api/analytics"));
  EXPECT_FALSE(log.contains("s3cr3t"));
}

TEST(Endpoints, ServerBaseSetsEveryAddress) {
  // auto drops the reference, so this is a copy of the global addresses; the last line writes it
  // back for later tests.
  auto saved = eng::endpoints();
  // The base is given with and without its trailing slash, and both must give the same addresses,
  // with neither a doubled nor a missing slash.
  for (std::string base : {"http://127.0.0.1:9000/", "http://127.0.0.1:9000"}) {
    eng::setServerBase(base);
    const auto& e = eng::endpoints();
    EXPECT_EQ(e.configUrl, "http://127.0.0.1:9000/config");
    EXPECT_EQ(e.apiUrl, "http://127.0.0.1:9000/");
    EXPECT_EQ(e.resourceUrl, "http://127.0.0.1:9000/");
    EXPECT_EQ(e.timeUrl, "http://127.0.0.1:9000/api/ip");
    EXPECT_EQ(e.collectorUrl, "http://127.0.0.1:9000/api/analytics");
  }
  eng::endpoints() = saved;
}

}  // namespace

#include "engine/net/NodeRequests.h"
#include "engine/scene/Node.h"

namespace {

TEST_F(HttpTest, RequestsOfANodeAreCancelledWhenTheNodeIsFreed) {
  int ran = 0;
  auto node = std::make_unique<eng::Node>("Loader");
  client.get(server.url("/hello"), [&](const eng::HttpResponse&) { ++ran; }, {}, &eng::requestOwner(*node));
  client.get(server.url("/slow"), [&](const eng::HttpResponse&) { ++ran; }, {}, &eng::requestOwner(*node));
  // One request has finished with its completion queued and the other is held by the server, so
  // freeing the node must cancel both kinds.
  ASSERT_TRUE(waitFor([&] { return slowHits.load() == 1 && client.activeCount() == 1; }));
  node.reset();
  server.release();
  ASSERT_TRUE(workerIdle(client));
  // The callback of /hello was queued before the node was freed; this drain would run it if the
  // node's owner had not cancelled it.
  eng::runMainThreadTasks();
  EXPECT_EQ(ran, 0);

  // A node that lives on gets its answer.
  eng::Node keeper("Keeper");
  bool done = false;
  client.get(server.url("/hello"), [&](const eng::HttpResponse& r) { done = r.ok; }, {}, &eng::requestOwner(keeper));
  EXPECT_TRUE(pumpUntil([&] { return done; }));
}

}  // namespace

#include "engine/analytics/Analytics.h"
#include "engine/config/RemoteConfig.h"
#include "engine/net/DeviceServices.h"
#include "engine/store/SqlitePrefStore.h"

namespace {

TEST(DeviceServices, StartInstallsTheDeviceStoresAndStopKeepsTheFramesWrites) {
  // A writable array, because mkdtemp replaces the X characters in place with the name it creates.
  char tmpl[] = "/tmp/stylora-services-XXXXXX";
  std::filesystem::path dir = mkdtemp(tmpl);
  auto savedEndpoints = eng::endpoints();

  eng::startDeviceServices({dir, "http://127.0.0.1:9/", true});
  // A dynamic_cast on a pointer gives null for another store type, where a cast on the reference
  // would throw.
  EXPECT_NE(dynamic_cast<eng::SqlitePrefStore*>(&eng::prefs()), nullptr);
  EXPECT_FALSE(eng::http().hasNetwork());
  EXPECT_EQ(eng::endpoints().configUrl, "http://127.0.0.1:9/config");
  eng::prefs().setInt("WIN_COUNTED", 4);  // written in the last frame, before quit
  eng::analytics().analytics().logEvent("spin_open");
  eng::updateDeviceServices();  // offline: nothing is sent, nothing is lost
  eng::stopDeviceServices();

  // Opening the store again after the stop reads the value from disk, so a write still held in
  // memory at quit would show up as missing.
  auto store = eng::openPrefStore(dir);
  EXPECT_EQ(store->getInt("WIN_COUNTED"), 4);
  // Offline, the update sent nothing, so the one logged event is still pending after the stop.
  EXPECT_EQ(eng::analytics().queue().pendingCount(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir / eng::kAnalyticsFileName));

  // The store is closed before its directory is removed. The calls after it replace the global
  // services this test installed, so later tests do not work on deleted files.
  store.reset();
  eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
  eng::installAnalytics(nullptr);
  eng::installRemoteConfig(nullptr);
  eng::endpoints() = savedEndpoints;
  eng::runMainThreadTasks();
  std::filesystem::remove_all(dir);
}

}  // namespace
