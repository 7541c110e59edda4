#pragma once
// Scratch folders for the art tests. ctest runs every test as its own process at the same time,
// and two runs of one binary may share a build tree, so a folder is named by test and process;
// the folders go again when the process ends, so repeated runs leave nothing behind.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace arttest {

inline std::filesystem::path scratchDir(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path d = fs::path(STYLORA_BINARY_DIR) / "test-art" / (name + "-" + std::to_string(getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  static struct Sweep {
    std::vector<fs::path> dirs;
    ~Sweep() {
      std::error_code ec;
      for (const auto& dir : dirs) fs::remove_all(dir, ec);
    }
  } sweep;
  sweep.dirs.push_back(d);
  return d;
}

}  // namespace arttest
