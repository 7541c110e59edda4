#include "engine/automation/MemoryVerb.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/automation/Driver.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"

namespace eng::automation {

std::optional<ResidentMemory> residentMemory() {
  std::ifstream in("/proc/self/status");
  if (!in) return std::nullopt;
  ResidentMemory m;
  bool sawRss = false, sawPeak = false;
  std::string line;
  while (std::getline(in, line)) {
    // "VmRSS:     81234 kB"
    auto read = [&](const char* key, uint64_t& out, bool& seen) {
      const std::string k = key;
      if (line.compare(0, k.size(), k) != 0) return;
      std::istringstream s(line.substr(k.size()));
      uint64_t kb = 0;
      if (s >> kb) {
        out = kb * 1024;
        seen = true;
      }
    };
    read("VmRSS:", m.current, sawRss);
    read("VmHWM:", m.peak, sawPeak);
  }
  if (!sawRss || !sawPeak) return std::nullopt;
  return m;
}

void registerMemoryVerb() {
  static bool done = false;
  if (done) return;
  done = true;
  addVerb("memory", 0, 1, [](const std::vector<std::string>& args) -> std::string {
    double limit = -1;
    if (!args.empty()) {
      try {
        limit = std::stod(args[0]);
      } catch (...) {
        return "not a number of MB: " + args[0];
      }
    }
    auto m = residentMemory();
    if (!m) return "no /proc/self/status to read the resident size from";
    const Texture::MemoryUse use = Texture::memoryUse();
    char text[192];
    std::snprintf(text, sizeof text, "Memory: RSS %.1f MB, peak %.1f MB; %zu textures: %.1f MB of pixels, %.1f MB on the renderer",
                  m->current / 1e6, m->peak / 1e6, use.textures, use.cpu / 1e6, use.gpu / 1e6);
    // On stdout as well as in the log, so a measuring script can grep it from a quiet run.
    std::printf("%s\n", text);
    std::fflush(stdout);
    logInfo(text);
    if (limit >= 0 && m->peak / 1e6 > limit) return std::string("peak over ") + args[0] + " MB";
    return {};
  });
}

}  // namespace eng::automation
