// The deployment docs/DEPLOY.md describes, in small: a stock nginx serves the root's static files
// and hands only the dynamic addresses (leaderboards, time, settings, the collector) to
// stylora-server; the game's content loader and HTTP client work through it unchanged.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <thread>

#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/net/Endpoints.h"
#include "engine/net/Http.h"
#include "engine/render/Image.h"
#include "engine/scene/Node.h"
#include "engine/store/PrefStore.h"
#include "game/events/leaderboard/EventLeaderboard.h"
#include "game/data/loading/LoadData.h"
#include "TestSupport.h"

using namespace testsupport;
using nlohmann::json;

namespace {

// Returns the first candidate this user may execute, or an empty string, which makes the test skip
// instead of fail.
std::string findNginx() {
  for (const char* candidate : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
    if (::access(candidate, X_OK) == 0) return candidate;
  return "";
}

// Asks the kernel for an unused loopback port, reads the number back and releases the socket.
// nginx needs this because its listen line must name a port before it starts.
int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  // sin_port stays zero from the initialiser, which is what makes bind choose a port.
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// nginx in the foreground over its own prefix and generated configuration.
struct Nginx {
  // Above zero only while there is a child to stop. The destructor checks this because kill with
  // -1 would signal every process the user may signal.
  pid_t pid = -1;
  // Waits after the signal, so nginx has exited before the objects declared earlier, such as its
  // folder, are destroyed.
  ~Nginx() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  // Forks, runs nginx in the child and polls until it answers. Returns false if the child exits
  // early or never answers; in the second case pid is kept, so the destructor still stops it.
  bool start(const std::string& binary, const fs::path& prefix, int port) {
    const std::string conf = (prefix / "nginx.conf").string(), errors = (prefix / "error.log").string();
    pid = ::fork();
    if (pid == 0) {
      // Keeps nginx's own output out of the test output; its messages go to the error file named
      // by -e.
      int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, STDOUT_FILENO);
      ::dup2(devnull, STDERR_FILENO);
      ::execl(binary.c_str(), binary.c_str(), "-p", prefix.c_str(), "-c", conf.c_str(), "-e", errors.c_str(), nullptr);
      ::_exit(127);
    }
    // nginx prints nothing when it is ready: it is ready once it answers.
    for (int i = 0; i < 500; ++i) {
      // Any status counts as ready, even the 404 this path gets, since no such file exists; 0
      // means nothing answered.
      if (rawRequest(port, "GET", "/nginx-ready").status != 0) return true;
      int status = 0;
      // The child has already exited and been reaped here, for instance with 127 when exec failed.
      // Clearing pid stops the destructor from signalling a number that may belong to another
      // process by then.
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return false;
      }
      // 500 tries at 10 ms each give nginx at least five seconds to come up.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

// Runs main-thread tasks until done() holds; the wait is for real loopback I/O, bounded.
bool pumpUntil(const std::function<bool()>& done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    // Completed requests reach their callbacks through these tasks, so waiting without running
    // them would never see done() turn true.
    eng::runMainThreadTasks();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One last look, in case the condition became true as the time ran out.
  return done();
}

// A single-colour picture; its width and height are what the test later recognises it by.
std::string png(int w, int h) {
  eng::Image img;
  img.width = w;
  img.height = h;
  for (int i = 0; i < w * h; ++i) img.rgba.insert(img.rgba.end(), {200, 40, 90, 255});
  auto bytes = eng::encodePng(img);
  return std::string(bytes.begin(), bytes.end());
}

// A minimal task file with one task. The version and the id tell the copies apart: the server's is
// 7 with task 70, the built-in one 6 with task 11.
std::string tasksJson(int version, int taskId) {
  return "{\"version\":" + std::to_string(version) + ",\"tasks\":[{\"id\":" + std::to_string(taskId) +
         ",\"require_topic\":1,\"category_id\":1,\"filter_types\":[1]}],\"types\":[{\"id\":1,\"name\":\"DressSet\"}]}";
}

}  // namespace

TEST(BehindNginx, TheGameLoadsContentThroughAStockWebServer) {
  const std::string nginx = findNginx();
  if (nginx.empty()) GTEST_SKIP() << "nginx is not installed (tools/deps.sh installs it)";

  TempDir tmp;
  // nginx started by root reads through unprivileged workers; the scratch folder must let them in.
  fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const fs::path root = tmp.path() / "server-root";
  writeFile(root / "export" / "tasks.json", tasksJson(7, 70));
  writeFile(root / "uploads" / "item" / "7" / "702.png", png(5, 3));
  writeFile(root / "config.json", R"({"hire_time":"24"})");
  // A line from before the test, used twice: nginx must refuse to serve it, and the later upload
  // must be added after it.
  writeFile(root / "analytics" / "analytics.jsonl", "[{\"player\":\"earlier\"}]\n");

  Child app;
  // Port 0 lets the server pick a free port, which is then read from the first line it prints.
  ASSERT_TRUE(app.start({"--root", root.string(), "--port", "0"}));
  const int appPort = portOf(app.firstLine);
  ASSERT_GT(appPort, 0);

  const fs::path prefix = tmp.path() / "nginx";
  // The parent of the temp folders named in the configuration must exist before nginx starts.
  fs::create_directories(prefix / "tmp");
  const int port = freePort();
  const std::string upstream = "http://127.0.0.1:" + std::to_string(appPort);
  // "daemon off" keeps nginx as the forked child, so the pid held by Nginx is the right one to
  // signal and wait for. The temp paths stay under the scratch prefix, so no system folder has to
  // be writable. proxy_pass has no path of its own, so /api/ip reaches the server as /api/ip.
  writeFile(prefix / "nginx.conf",
            "worker_processes 1;\ndaemon off;\npid " + (prefix / "nginx.pid").string() + ";\n"
            "events { worker_connections 64; }\n"
            "http {\n"
            "  access_log off;\n"
            "  client_body_temp_path " + (prefix / "tmp/body").string() + ";\n"
            "  proxy_temp_path " + (prefix / "tmp/proxy").string() + ";\n"
            "  fastcgi_temp_path " + (prefix / "tmp/fastcgi").string() + ";\n"
            "  uwsgi_temp_path " + (prefix / "tmp/uwsgi").string() + ";\n"
            "  scgi_temp_path " + (prefix / "tmp/scgi").string() + ";\n"
            "  types { application/json json; image/png png; }\n"
            "  default_type application/octet-stream;\n"
            "  server {\n"
            "    listen 127.0.0.1:" + std::to_string(port) + ";\n"
            "    root " + root.string() + ";\n"
            "    location / { try_files $uri =404; }\n"
            "    location /analytics/ { return 404; }\n"
            "    location /events/ { return 404; }\n"
            "    location ~ /\\. { return 404; }\n"
            "    location /api/ { proxy_pass " + upstream + "; proxy_http_version 1.1; proxy_set_header Connection \"\"; }\n"
            "    location = /config { proxy_pass " + upstream + "; proxy_http_version 1.1; proxy_set_header Connection \"\"; }\n"
            "  }\n"
            "}\n");
  // Declared after the server and the scratch folder, so it is destroyed first: nginx stops while
  // its upstream and files still exist.
  Nginx web;
  ASSERT_TRUE(web.start(nginx, prefix, port)) << readFile(prefix / "error.log");
  // Ends in a slash because relative paths such as uploads/item/7/702.png are joined to it.
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";

  // Static files come from nginx itself; only the dynamic addresses reach stylora-server, whose
  // replies carry its nosniff header.
  RawReply staticFile = rawRequest(port, "GET", "/export/tasks.json");
  EXPECT_EQ(staticFile.status, 200);
  EXPECT_EQ(staticFile.body, tasksJson(7, 70));
  EXPECT_NE(staticFile.head.find("Server: nginx"), std::string::npos);
  EXPECT_EQ(staticFile.head.find("X-Content-Type-Options"), std::string::npos);
  EXPECT_NE(rawRequest(port, "GET", "/api/ip").head.find("X-Content-Type-Options: nosniff"), std::string::npos);
  // The file does exist under the served root, so the 404 comes from the location rule and not
  // from a missing file.
  EXPECT_EQ(rawRequest(port, "GET", "/analytics/analytics.jsonl").status, 404);

  // The content loader, pointed at nginx, takes the newer task file and a server picture.
  fs::path oldResources = eng::resourceRoot();
  // Older than the server's copy, so a loader that stayed with the built-in file would show
  // version 6 and task 11.
  writeFile(tmp.path() / "resources" / "tasks.json", tasksJson(6, 11));
  // A task is offered only when its topic's items are built in.
  writeFile(tmp.path() / "resources" / "topic_1.json", R"({"version":1,"types":[]})");
  eng::setResourceRoot(tmp.path() / "resources");
  eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
  eng::http().setOffline(false);
  {
    stylora::LoadDataSettings settings;
    settings.serverApiUrl = base;
    settings.serverResourceUrl = base;
    auto topics = std::make_shared<stylora::TopicData>();
    stylora::Topic garden;
    garden.id = 1;
    garden.name = "Garden";
    garden.factor_types = {{1, 0.3f}};
    topics->topics = {garden};
    settings.topicData = topics;
    stylora::ChangeLog log;
    // Announces version 7 of tasks.json against the built-in 6, which gives the loader a reason to
    // download.
    log.changeLogs.push_back({"tasks.json", 7});
    settings.changeLogData = std::make_shared<stylora::ChangeLogIndex>(stylora::indexChangeLog(log));
    settings.groupTaskLevelData = std::make_shared<stylora::GroupTaskLevelIndex>();

    eng::Node node{"LoadData"};
    auto* loader = &node.addComponent<stylora::LoadData>(tmp.path() / "cache");
    // Captures settings by reference, so settings must live as long as the loader can ask for
    // them; both belong to this block.
    loader->settingsSource = [&] { return settings; };
    loader->LoadTaskData();
    ASSERT_TRUE(pumpUntil([&] { return loader->taskDataReady(); }));
    EXPECT_EQ(loader->taskData.version, 7);
    ASSERT_EQ(loader->taskData.tasks.size(), 1u);
    EXPECT_EQ(loader->taskData.tasks[0].id, 70);
    // The download is also written to the cache folder, byte for byte as served.
    EXPECT_EQ(readFile(tmp.path() / "cache" / "tasks.json"), tasksJson(7, 70));

    // The optional separates a callback that has not run yet from one that delivered a null
    // sprite.
    std::optional<std::shared_ptr<eng::Sprite>> sprite;
    // The server holds 702.png without the .bytes ending, so the loader has to drop that suffix
    // before asking.
    loader->LoadSprite("uploads/item/7/702.png.bytes", 0, [&](std::shared_ptr<eng::Sprite> s) { sprite = std::move(s); }, 100.f);
    ASSERT_TRUE(pumpUntil([&] { return sprite.has_value(); }));
    ASSERT_TRUE(*sprite);
    EXPECT_EQ((*sprite)->texture->width(), 5);
    EXPECT_EQ((*sprite)->texture->height(), 3);
    // Lets requests still in flight finish before the loader and its node go out of scope.
    pumpUntil([] { return eng::http().activeCount() == 0; });
  }

  // The rest of the game's addresses through the same front.
  eng::setServerBase(base);
  const eng::Endpoints& at = eng::endpoints();
  eng::HttpClient http;
  // Turns a callback request into a blocking call: it sends, pumps main-thread tasks until the
  // reply arrives, and returns a default response if none comes within the ten seconds pumpUntil
  // allows.
  auto await = [&](const std::function<void(eng::HttpCallback)>& send) {
    std::optional<eng::HttpResponse> got;
    send([&](const eng::HttpResponse& r) { got = r; });
    pumpUntil([&] { return got.has_value(); });
    return got.value_or(eng::HttpResponse{});
  };
  auto cfg = await([&](eng::HttpCallback done) { http.get(at.configUrl, std::move(done)); });
  ASSERT_TRUE(cfg.ok) << cfg.error;
  EXPECT_EQ(json::parse(cfg.body), (json{{"hire_time", "24"}}));
  auto board = await([&](eng::HttpCallback done) { http.get(at.apiUrl + "api/event/31", std::move(done)); });
  ASSERT_TRUE(board.ok) << board.error;
  auto parsed = stylora::parseResponseAPI(board.body);
  ASSERT_TRUE(parsed);
  // The parsed board is expected to be full, with 100 rows.
  EXPECT_EQ(parsed->data.leader_boards.size(), 100u);
  auto time = await([&](eng::HttpCallback done) { http.get(at.timeUrl, std::move(done)); });
  ASSERT_TRUE(time.ok) << time.error;
  EXPECT_TRUE(json::parse(time.body).contains("unixtime"));
  auto upload = await([&](eng::HttpCallback done) {
    // The channel in the query matches the file the body ends up in, analytics/analytics.jsonl.
    http.post(at.collectorUrl + "?channel=analytics", R"([{"event":"through_nginx"}])", "application/json", std::move(done));
  });
  EXPECT_TRUE(upload.ok) << upload.error;
  // The earlier line is still there and the upload follows as a line of its own, so the collector
  // appends and does not overwrite.
  EXPECT_EQ(readFile(root / "analytics" / "analytics.jsonl"), "[{\"player\":\"earlier\"}]\n[{\"event\":\"through_nginx\"}]\n");
  http.shutdown();
  eng::shutdownHttp();
  // The resource root is shared by the whole process, so later tests need the old one back.
  eng::setResourceRoot(oldResources);
}
