#pragma once
// A loader over the small built-in fixture (data/resources), a fresh device cache and, for the cases
// that need one, the real content server on loopback over a throw-away root.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/net/Http.h"
#include "engine/render/Image.h"
#include "engine/render/PictureCache.h"
#include "engine/scene/Node.h"
#include "engine/store/PrefStore.h"
#include "game/data/loading/LoadData.h"
#include "tests/net/ContentServerProcess.h"

namespace loaddata_test {

namespace fs = std::filesystem;

inline fs::path makeTempDir(const char* tag) {
  std::string pattern = (fs::temp_directory_path() / (std::string("stylora-") + tag + "-XXXXXX")).string();
  char* made = ::mkdtemp(pattern.data());
  return made ? fs::path(made) : fs::path();
}

inline void writeFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string readFile(const fs::path& path) { return eng::readFileText(path).value_or(std::string()); }
// Temporary files an atomic write left behind anywhere below a folder (every writer names its own).
inline int leftoverTempFiles(const fs::path& dir) {
  int n = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->path().extension() == ".tmp") ++n;
  return n;
}

// A w x h PNG of one colour.
inline std::string pngBytes(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  eng::Image img;
  img.width = w;
  img.height = h;
  for (int i = 0; i < w * h; ++i) img.rgba.insert(img.rgba.end(), {r, g, b, a});
  auto bytes = eng::encodePng(img);
  return std::string(bytes.begin(), bytes.end());
}

inline std::string tasksJson(int version, int firstTaskId = 11) {
  return "{\"version\":" + std::to_string(version) + ",\"tasks\":[{\"id\":" + std::to_string(firstTaskId) +
         ",\"require_topic\":1,\"category_id\":1,\"filter_types\":[1]}],\"types\":[{\"id\":1,\"name\":\"DressSet\"}]}";
}

struct SharedServer {
  fs::path root;
  testing_support::ContentServerProcess process;
  bool started = false;
  bool ensureStarted() {
    if (!started) {
      root = makeTempDir("loaddata-server");
      started = process.start(root);
    }
    return started;
  }
  ~SharedServer() {
    // Closing the client's kept-alive connections first lets the server stop without waiting out
    // its read time-out.
    eng::shutdownHttp();
    process.stop();
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
};

class LoadDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = makeTempDir("loaddata");
    cacheDir = dir / "cache";
    serverRoot = dir / "server-root";
    fs::create_directories(cacheDir);
    fs::create_directories(serverRoot / "export");
    oldResourceRoot = eng::resourceRoot();
    eng::setResourceRoot(fs::path(STYLORA_TEST_DATA_DIR) / "resources");
    eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
    eng::http().setOffline(false);

    // Nothing listens on port 1: a case that should never reach a server fails fast if it does.
    settings.serverApiUrl = "http://127.0.0.1:1/";
    settings.serverResourceUrl = "http://127.0.0.1:1/";
    auto topics = std::make_shared<stylora::TopicData>();
    stylora::Topic garden;
    garden.id = 1;
    garden.name = "Garden";
    garden.factor_types = {{1, 0.3f}, {4, 0.2f}};
    stylora::Topic gala;
    gala.id = 2;
    gala.name = "Gala";
    stylora::Topic winter;
    winter.id = 3;
    winter.name = "Winter";
    topics->topics = {garden, gala, winter};
    settings.topicData = topics;
    setChangeLog({{"tasks.json", 6}});
    settings.groupTaskLevelData = std::make_shared<stylora::GroupTaskLevelIndex>();

    loader = &node.addComponent<stylora::LoadData>(cacheDir);
    loader->settingsSource = [this] { return settings; };
  }

  void TearDown() override {
    drain();
    eng::http().setOffline(false);
    eng::setResourceRoot(oldResourceRoot);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void setChangeLog(const std::vector<std::pair<std::string, int>>& entries) {
    stylora::ChangeLog log;
    for (const auto& [file, version] : entries) log.changeLogs.push_back({file, version});
    settings.changeLogData = std::make_shared<stylora::ChangeLogIndex>(stylora::indexChangeLog(log));
  }

  // One real content server for the whole test program (starting and stopping one per test would
  // cost each test the server's shutdown grace); every test gets its root emptied first.
  void startServer() {
    ASSERT_TRUE(testing_support::ContentServerProcess::available()) << "stylora-server is not built";
    static SharedServer shared;
    ASSERT_TRUE(shared.ensureStarted());
    serverRoot = shared.root;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(serverRoot, ec)) fs::remove_all(entry.path(), ec);
    fs::create_directories(serverRoot / "export");
    base = shared.process.base();
    settings.serverApiUrl = base;
    settings.serverResourceUrl = base;
  }
  // The server is out of reach from here on.
  void stopServer() {
    settings.serverApiUrl = "http://127.0.0.1:1/";
    settings.serverResourceUrl = "http://127.0.0.1:1/";
  }
  const std::string& serverBase() const { return base; }

  void serverFile(const std::string& rel, std::string_view bytes) { writeFile(serverRoot / rel, bytes); }
  void cacheFile(const std::string& rel, std::string_view bytes) { writeFile(cacheDir / rel, bytes); }

  // Runs main-thread tasks until done() holds; the wait is for real loopback I/O, bounded.
  static bool pumpUntil(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      eng::runMainThreadTasks();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Lets every request in flight finish and delivers its completion.
  static void drain() {
    pumpUntil([] { return eng::http().activeCount() == 0; });
    settle();
  }
  // Delivers the pictures being decoded in the background (no network involved, no sleeping).
  static void settle() {
    eng::pictures().waitForDecodes();
    eng::runMainThreadTasks();
  }

  fs::path dir, cacheDir, serverRoot, oldResourceRoot;
  stylora::LoadDataSettings settings;
  eng::Node node{"LoadData"};
  stylora::LoadData* loader = nullptr;
  std::string base;
};

}  // namespace loaddata_test
