// The real binary on a free loopback port with short deadlines: slow clients of every kind are cut
// while others are served, the connection cap makes room by dropping the longest-waiting
// connection, and a stop lets a reply in flight finish without waiting for idle clients.
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"

using namespace testsupport;

namespace {

constexpr int kDeadlineMs = 500;

class ConnectionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    root = tmp.path() / "root";
    writeFile(root / "export" / "tasks.json", R"({"version":5,"tasks":[]})");
  }

  void startServer(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--root", root.string(), "--port", "0"};
    for (const char* flag : {"--header-timeout-ms", "--body-timeout-ms", "--idle-timeout-ms", "--write-timeout-ms"}) {
      args.push_back(flag);
      args.push_back(std::to_string(kDeadlineMs));
    }
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(server.start(args));
    port = portOf(server.firstLine);
    ASSERT_GT(port, 0) << server.firstLine;
  }

  // A whole request on a connection of its own, answered.
  void expectServed(const std::string& why) {
    RawReply r = rawRequest(port, "GET", "/export/tasks.json");
    EXPECT_EQ(r.status, 200) << why;
    EXPECT_EQ(r.body, R"({"version":5,"tasks":[]})") << why;
  }

  TempDir tmp;
  fs::path root;
  Child server;
  int port = 0;
};

}  // namespace

TEST_F(ConnectionsTest, SlowClientsAreCutWhileOthersAreServed) {
  startServer();
  struct Kind {
    const char* name;
    std::string opening;  // sent at once; nothing more unless trickling
    bool trickles;
  };
  const std::vector<Kind> kinds = {
      {"silent", "", false},
      {"half a request", "GET /export/tasks.json HTTP/1.1\r\nHost: 127.0.0.1\r\n", false},
      {"trickling headers", "GET /export/tasks.json HTTP/1.1\r\n", true},
      {"half a body", "POST /api/analytics?channel=slow HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n[{\"a\":", false},
      {"idle after a reply", getRequest("/export/tasks.json"), false},
  };
  constexpr int kEach = 10;
  std::vector<std::vector<std::unique_ptr<RawConnection>>> held(kinds.size());
  for (size_t k = 0; k < kinds.size(); ++k) {
    for (int i = 0; i < kEach; ++i) {
      auto c = std::make_unique<RawConnection>(port);
      ASSERT_TRUE(c->connected());
      if (!kinds[k].opening.empty()) ASSERT_TRUE(c->send(kinds[k].opening));
      held[k].push_back(std::move(c));
    }
  }
  for (auto& c : held[4]) EXPECT_EQ(c->read().status, 200);
  expectServed("with every slow client held");

  // A client that keeps asking is never idle long enough to be cut, while the trickling ones, who
  // also keep sending, are cut because their headers have a deadline as a whole.
  RawConnection steady(port);
  auto start = std::chrono::steady_clock::now();
  auto elapsedMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  int line = 0;
  bool trickleCut = false;
  while (!trickleCut && elapsedMs() < 20 * kDeadlineMs) {
    ASSERT_TRUE(steady.send(getRequest("/export/tasks.json")));
    ASSERT_EQ(steady.read().status, 200) << "a busy keep-alive connection was cut after " << elapsedMs() << " ms";
    for (auto& c : held[2]) c->send("X-Line-" + std::to_string(line) + ": x\r\n");
    ++line;
    ASSERT_FALSE(steady.closedWithin(kDeadlineMs / 12));  // also the pace of the lines
    trickleCut = true;
    for (auto& c : held[2])
      if (!c->closedWithin(0)) trickleCut = false;
  }
  EXPECT_TRUE(trickleCut) << "trickling clients still held after " << elapsedMs() << " ms";
  EXPECT_GE(elapsedMs(), kDeadlineMs - 50) << "cut before their deadline";

  for (size_t k = 0; k < kinds.size(); ++k) {
    for (auto& c : held[k]) EXPECT_TRUE(c->closedWithin(10 * kDeadlineMs)) << kinds[k].name;
  }
  expectServed("after the slow clients were cut");
  // Half a body is never taken for a batch.
  EXPECT_FALSE(fs::exists(root / "analytics" / "slow.jsonl"));
}

TEST_F(ConnectionsTest, AClientThatStopsReadingIsCutByTheWriteDeadline) {
  // Larger than loopback's buffers on both sides, so the server has to wait for the reader.
  writeFile(root / "uploads" / "big.png", std::string(size_t(24) << 20, 'b'));
  startServer();
  RawConnection stalled(port, 4096);
  ASSERT_TRUE(stalled.send(getRequest("/uploads/big.png")));
  expectServed("while a reply is stuck");
  EXPECT_TRUE(stalled.hungUpWithin(20 * kDeadlineMs));
  std::string got = stalled.readToEnd();
  EXPECT_LT(got.size(), size_t(24) << 20);
  expectServed("after the stalled reader was cut");
}

TEST_F(ConnectionsTest, AtTheCapTheLongestWaitingConnectionMakesRoom) {
  startServer({"--max-connections", "3", "--idle-timeout-ms", "60000", "--header-timeout-ms", "60000"});
  std::vector<std::unique_ptr<RawConnection>> waiting;
  for (int i = 0; i < 3; ++i) {
    waiting.push_back(std::make_unique<RawConnection>(port));
    ASSERT_TRUE(waiting.back()->send(getRequest("/export/tasks.json")));
    ASSERT_EQ(waiting.back()->read().status, 200);
  }
  RawConnection newcomer(port);
  ASSERT_TRUE(newcomer.send(getRequest("/export/tasks.json")));
  EXPECT_EQ(newcomer.read().status, 200);
  EXPECT_TRUE(waiting[0]->closedWithin(5000)) << "the oldest idle connection should have been dropped";
  for (int i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(waiting[size_t(i)]->send(getRequest("/export/tasks.json")));
    EXPECT_EQ(waiting[size_t(i)]->read().status, 200);
  }
}

TEST_F(ConnectionsTest, StopFinishesTheReplyInFlightAndNeverWaitsForIdleClients) {
  const size_t size = size_t(16) << 20;
  writeFile(root / "uploads" / "big.png", std::string(size, 'b'));
  // Idle clients would hold the stop for minutes; every wait below is far shorter than that but
  // long enough for a loaded machine to move 16 MB through a small socket buffer.
  const std::string longMs = "180000";
  startServer({"--idle-timeout-ms", longMs, "--header-timeout-ms", longMs, "--write-timeout-ms", longMs});
  RawConnection idle(port);
  ASSERT_TRUE(idle.send(getRequest("/export/tasks.json")));
  ASSERT_EQ(idle.read().status, 200);
  RawConnection silent(port);

  RawConnection downloading(port, 4096);
  ASSERT_TRUE(downloading.send(getRequest("/uploads/big.png")));
  // The reply has started: the request is in flight.
  pollfd p{downloading.fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 30000), 1);

  auto stopAt = std::chrono::steady_clock::now();
  ::kill(server.pid, SIGTERM);
  // The stop gives a reply in flight a short grace; with the reply safely started, let the rest
  // flow in larger windows so a loaded machine still moves it in time.
  int wide = 1 << 20;
  ::setsockopt(downloading.fd(), SOL_SOCKET, SO_RCVBUF, &wide, sizeof wide);
  EXPECT_TRUE(idle.closedWithin(30000));
  EXPECT_TRUE(silent.closedWithin(30000));
  std::string got = downloading.readToEnd(60000);
  size_t split = got.find("\r\n\r\n");
  ASSERT_NE(split, std::string::npos);
  EXPECT_EQ(got.size() - split - 4, size) << "the reply in flight was cut short";
  int status = server.wait();
  auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopAt).count();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_LT(tookMs, std::stoi(longMs)) << "the stop waited for the idle clients";
}
