#pragma once
// The command line of `stylora`.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct AppConfig {
  bool headless = false;
  int frames = -1;                // run this many frames and quit; -1 runs until the window closes
  std::optional<uint64_t> seed;   // every random draw (and, headless, the device clock) repeats
  double dt = 1.0 / 60.0;         // headless: simulated seconds per frame
  float timeScale = 1.f;          // the game clock runs this many times faster (timing start-up without its designed waits)
  std::filesystem::path screenshot;  // PNG of the last frame, written at exit
  std::filesystem::path dataDir;     // empty: SDL_GetPrefPath("Stylora", "Stylora")
  std::string scene;                 // empty: the first scene of the build list that exists
  std::filesystem::path resources;   // empty: "resources" beside the executable
  std::string server;                // content server base URL
  bool offline = false;
  std::filesystem::path script;      // automation script for the driver
  std::vector<int> adsFill;          // --ads-fill: the house ads' fill pattern for this run (empty: the setting's)
  bool frameStats = false;           // print median, p99 and max frame time at exit
  bool vsync = true;                 // window: wait for the display's refresh
  bool verifyUiCache = false;        // also paint every canvas from nothing each frame and compare
  bool help = false;
};

// Parses argv. On a bad flag or value answers false with `error` saying which.
bool parseAppArgs(const std::vector<std::string>& args, AppConfig& out, std::string& error);
bool parseAppArgs(int argc, char** argv, AppConfig& out, std::string& error);
const char* appUsage();

}  // namespace eng
