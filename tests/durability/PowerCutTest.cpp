// What must survive a power cut is written: temporary file, its bytes to the disk, rename, the
// folder's entry to the disk. A rename that reaches the disk before the bytes leaves an empty file
// under the real name after a cut, which the next run would read as broken settings or content.
//
// This binary puts its own fsync and rename in front of the C library's to see the order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/config/RemoteConfig.h"
#include "game/data/loading/DeviceCache.h"

namespace fs = std::filesystem;

namespace {
bool recording = false;
std::vector<std::string> calls;

std::string pathOf(int fd) {
  char buf[PATH_MAX];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, size_t(n)) : std::string("?");
}
}  // namespace

extern "C" int fsync(int fd) {
  if (recording) calls.push_back("fsync " + pathOf(fd));
  return int(::syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to) {
  if (recording) calls.push_back(std::string("rename ") + from + " " + to);
  return int(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

TEST(PowerCut, SettingsAndCachedContentReachTheDiskBeforeAndAfterTheirRename) {
  fs::path dir = fs::weakly_canonical(fs::temp_directory_path()) / ("stylora-powercut-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const struct {
    const char* what;
    std::function<void()> write;
    fs::path file;
  } cases[] = {
      {"activated remote settings",
       [&] { eng::RemoteConfig(dir).setActivatedValue("server_api_url", "http://example.test/"); },
       dir / eng::RemoteConfig::kFileName},
      {"cached task file", [&] { stylora::DeviceCache(dir).write("tasks.json", R"({"tasks":[],"types":[]})"); },
       dir / "tasks.json"},
      {"cached picture", [&] { stylora::DeviceCache(dir).write("uploads/item/1/101.png.bytes", "png"); },
       dir / "uploads/item/1/101.png.bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    recording = true;
    c.write();
    recording = false;
    ASSERT_TRUE(fs::exists(c.file));
    ASSERT_EQ(calls.size(), 3u) << ::testing::PrintToString(calls);
    // 1. the temporary copy's bytes, 2. the rename onto the real name, 3. the folder.
    const std::string tmpPrefix = "fsync " + c.file.string() + ".";
    EXPECT_EQ(calls[0].rfind(tmpPrefix, 0), 0u) << calls[0];
    EXPECT_TRUE(calls[0].ends_with(".tmp")) << calls[0];
    EXPECT_EQ(calls[1], "rename " + calls[0].substr(6) + " " + c.file.string());
    EXPECT_EQ(calls[2], "fsync " + c.file.parent_path().string());
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}
