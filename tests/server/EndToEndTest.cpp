// The real stylora-server binary, started the way scripts start it: read the "listening on" line,
// talk to it over loopback through the engine's HTTP client at the game's addresses, stop it with
// SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <regex>
#include <thread>

#include "engine/core/MainThread.h"
#include "engine/net/Endpoints.h"
#include "engine/net/Http.h"

#include "game/events/leaderboard/EventLeaderboard.h"
#include "TestSupport.h"

using namespace testsupport;
using nlohmann::json;

namespace {

// Runs the main-thread queue until the completion arrives (at most 10 s of real loopback I/O).
eng::HttpResponse await(const std::function<void(eng::HttpCallback)>& send) {
  // The callback writes into this local by reference, and an empty optional means no answer yet.
  // The loop has to drain the main-thread queue itself, because a test has no game loop to do it.
  std::optional<eng::HttpResponse> got;
  send([&](const eng::HttpResponse& r) { got = r; });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!got && std::chrono::steady_clock::now() < deadline) {
    eng::runMainThreadTasks();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A timeout gives back a default-constructed response instead of throwing, so callers check ok
  // before they use the body.
  return got.value_or(eng::HttpResponse{});
}

}  // namespace

// Both runs share one root but start a new server process each, so whatever matches in the second
// run must have come from disk or been computed the same way again.
TEST(EndToEnd, ServesTheRootAndKeepsBoardsAcrossRestarts) {
  TempDir tmp;
  const fs::path root = tmp.path() / "server-root";
  // The explicit length 8 keeps the zero byte, where a plain C string would end after four
  // characters. With the padding the picture is 70008 bytes.
  const std::string picture = std::string("\x89PNG\0\x01\x02\xff", 8) + std::string(70000, 'p');
  writeFile(root / "export" / "topic_4.json", R"({"version":2,"items":[]})");
  writeFile(root / "uploads" / "event" / "banner_4.png", picture);
  writeFile(root / "config.json", R"({"server_api_url":"http://127.0.0.1/"})");
  // Placed one level above the served root, so "/..%2fsecret.txt" would reach it if the decoded
  // ".." were followed.
  writeFile(tmp.path() / "secret.txt", "SECRET-E2E");

  std::string board;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // Declared inside the loop: when an ASSERT leaves the test early, the destructor still stops
    // and reaps the process.
    Child server;
    // Port 0 lets the system pick a free port, so the real number is known only from the printed
    // line.
    ASSERT_TRUE(server.start({"--root", root.string(), "--port", "0"}));
    const int port = portOf(server.firstLine);
    ASSERT_GT(port, 0) << server.firstLine;
    eng::setServerBase(server.firstLine.substr(std::string("listening on ").size()));
    const eng::Endpoints& at = eng::endpoints();
    eng::HttpClient http;
    auto fetch = [&](const std::string& url) {
      return await([&](eng::HttpCallback done) { http.get(url, std::move(done)); });
    };

    auto cfg = fetch(at.configUrl);
    ASSERT_TRUE(cfg.ok) << cfg.error;
    // Compared as parsed JSON, so spacing doesn't matter here; the topic and the picture below
    // must match byte for byte.
    EXPECT_EQ(json::parse(cfg.body), (json{{"server_api_url", "http://127.0.0.1/"}}));
    auto data = fetch(at.apiUrl + "export/topic_4.json");
    ASSERT_TRUE(data.ok) << data.error;
    EXPECT_EQ(data.body, R"({"version":2,"items":[]})");
    // A picture's content path "uploads/event/banner_4.png.bytes" is asked for without ".bytes".
    auto pic = fetch(at.resourceUrl + "uploads/event/banner_4.png");
    ASSERT_TRUE(pic.ok) << pic.error;
    EXPECT_EQ(pic.body, picture);
    EXPECT_FALSE(fetch(at.apiUrl + "export/topic_5.json").ok);

    auto first = fetch(at.apiUrl + "api/event/31");
    auto second = fetch(at.apiUrl + "api/event/31");
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_EQ(first.body, second.body);
    if (run == 0) board = first.body;
    else EXPECT_EQ(first.body, board) << "a restart must not change an event's board";
    auto parsed = stylora::parseResponseAPI(first.body);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->data.leader_boards.size(), 100u);

    auto time = fetch(at.timeUrl);
    ASSERT_TRUE(time.ok) << time.error;
    json t = json::parse(time.body);
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_NEAR(double(t["unixtime"].get<int64_t>()), double(now), 60.0);
    EXPECT_TRUE(std::regex_match(t["datetime"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00)")));

    auto upload = await([&](eng::HttpCallback done) {
      http.post(at.collectorUrl + "?channel=analytics", R"([{"event":"run)" + std::to_string(run) + R"("}])",
                "application/json", std::move(done));
    });
    EXPECT_TRUE(upload.ok) << upload.error;

    // These go through rawRequest because it sends the target untouched, "%2f" included. The
    // "root:" check belongs to the passwd target.
    for (const char* target : {"/..%2f..%2fetc/passwd", "/..%2fsecret.txt", "/export/..%2f..%2fsecret.txt", "/%2e%2e/"}) {
      RawReply r = rawRequest(port, "GET", target);
      EXPECT_EQ(r.status, 404) << target;
      EXPECT_EQ(r.body.find("SECRET-E2E"), std::string::npos);
      EXPECT_EQ(r.body.find("root:"), std::string::npos);
    }
    // Idle keep-alive connections hold a stopping server for its keep-alive time; a client that
    // quits closes them.
    http.shutdown();
    // WIFEXITED is false for a process killed by the signal, so this passes only if the server
    // handles SIGTERM and returns 0.
    int status = server.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // Read after both servers have exited. Run 0 posted [{"event":"run0"}], and the second process
  // must append its line, not replace the first.
  EXPECT_EQ(readFile(root / "analytics" / "analytics.jsonl"), "[{\"event\":\"run0\"}]\n[{\"event\":\"run1\"}]\n");
}

TEST(EndToEnd, GenLeaderboardPrintsTheGeneratedForm) {
  auto run = [](const std::vector<std::string>& args) {
    Child c;
    EXPECT_TRUE(c.start(args));
    // Read to the end before waiting: a child blocked on a full pipe would never exit. start() has
    // already cut the newline off the first line.
    std::string all = c.readAll();
    EXPECT_EQ(c.wait(), 0);
    return all;
  };
  std::string a = run({"--gen-leaderboard", "--seed", "5"});
  EXPECT_EQ(a, run({"--gen-leaderboard", "--seed", "5"}));
  EXPECT_NE(a, run({"--gen-leaderboard", "--seed", "6"}));
  json doc = json::parse(a);
  ASSERT_EQ(doc.size(), 1u);
  ASSERT_EQ(doc["leaderboards"].size(), 100u);
  EXPECT_EQ(doc["leaderboards"][0].size(), 3u);
  EXPECT_TRUE(stylora::parseGenLeaderboardModel(a));
}

TEST(EndToEnd, BadArgumentsAndBusyPortsExitWithAnError) {
  TempDir tmp;
  const std::vector<std::vector<std::string>> bad = {
      {"--root", (tmp.path() / "none").string(), "--port", "0"},
      {"--root", tmp.path().string(), "--port", "70000"},
      {"--root", tmp.path().string(), "--fail-rate", "1.5"},
      {"--root", tmp.path().string(), "--bogus"},
      {"--root"},
  };
  for (const auto& args : bad) {
    Child c;
    // The result is ignored because a refused start prints no line. wait() sends no signal, so the
    // child has to quit by itself.
    c.start(args, 5);
    int status = c.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << args.back();
  }

  // Stays alive to the end of the test, so its port is still taken when the second server asks for
  // it.
  Child first;
  ASSERT_TRUE(first.start({"--root", tmp.path().string(), "--port", "0"}));
  const int port = portOf(first.firstLine);
  Child second;
  second.start({"--root", tmp.path().string(), "--port", std::to_string(port)}, 5);
  int status = second.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

TEST(EndToEnd, BoardsGeneratedAheadAreTheBytesTheServerAnswers) {
  TempDir tmp;
  const fs::path root = tmp.path() / "server-root";
  const std::string names = (tmp.path() / "names.json").string();
  writeFile(names, R"(["Ana Silva","Li Wei","Mia Jensen"])");
  // An empty list differs from a generated board, so getting it back shows that a stored board
  // wins over generation.
  const std::string handMade = R"({"success":"true","code":200,"data":{"leader_boards":[]}})";
  writeFile(root / "events" / "5.json", handMade);
  auto gen = [&](const std::string& id, const fs::path& at, int expectExit = 0) {
    Child c;
    c.start({"--gen-leaderboard", "--event", id, "--root", at.string(), "--names", names});
    std::string out = c.readAll();
    int status = c.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expectExit) << id << " " << status;
    return out;
  };
  // Nothing stored yet and no root: the board is generated from the id alone.
  const std::string ahead = gen("31", tmp.path() / "no-root");
  EXPECT_TRUE(stylora::parseResponseAPI(ahead));
  EXPECT_EQ(gen("31", root), ahead);
  // Leading zeros are dropped: "0031" means event 31.
  EXPECT_EQ(gen("0031", root), ahead);
  // No server has run on this root yet, so the command itself stored the file.
  EXPECT_EQ(readFile(root / "events" / "31.json"), ahead);
  EXPECT_EQ(gen("5", root), handMade);
  // 2147483648 is one above the largest signed 32-bit value. Refused ids exit with 2.
  for (const char* bad : {"12a", "2147483648", ""}) gen(bad, root, 2);

  Child server;
  ASSERT_TRUE(server.start({"--root", root.string(), "--port", "0", "--names", names}));
  const int port = portOf(server.firstLine);
  EXPECT_EQ(rawRequest(port, "GET", "/api/event/31").body, ahead);
  EXPECT_EQ(rawRequest(port, "GET", "/api/event/5").body, handMade);
}
