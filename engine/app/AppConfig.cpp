/*
 * Turns the command line into an AppConfig and holds the help text that describes the flags. The
 * argc/argv form copies the arguments into strings and hands them to the vector form, which walks
 * them once from left to right and writes each setting straight into the caller's config. Numbers
 * go through three strict helpers that accept a text only when all of it is a number; range checks
 * follow at the flag itself. The first bad flag or value ends the walk with a message in `error`.
 */
#include "engine/app/AppConfig.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/ads/HouseAdsSettings.h"

namespace eng {
namespace {

// from_chars stops at the first character that doesn't fit, so the pointer test refuses trailing
// text: "10x" stops at the x and fails. Empty text, a leading space or a plus sign, and a number
// too large for long long fail too.
bool parseInt(const std::string& s, long long& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Covers the whole 64-bit range, which parseInt's signed result could not hold, so a seed up to
// 18446744073709551615 is accepted.
bool parseUnsigned(const std::string& s, uint64_t& out) {
  if (s.empty() || s[0] == '-') return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// strtod also reads words such as "inf" and "nan" and turns "1e999" into infinity; isfinite
// refuses these, so callers need to test ordinary ranges only.
bool parseDouble(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(out);
}

}  // namespace

// Adjacent literals join into one string, so each line carries its own line break. The defaults
// quoted here repeat those in AppConfig and have to change with them.
const char* appUsage() {
  return "Usage: stylora [flags]\n"
         "  --headless          no window: software rendering into an off-screen 750x1334 canvas\n"
         "  --frames N          run N frames, then quit\n"
         "  --seed N            seed the random service (headless: the device clock starts at a fixed moment)\n"
         "  --dt S              headless seconds per frame (default 1/60)\n"
         "  --time-scale S      the game clock runs S times faster (animations, waits, tweens)\n"
         "  --screenshot FILE   save the last frame as PNG at exit\n"
         "  --data-dir DIR      persistent data folder (preferences, cache, debug.log)\n"
         "  --scene NAME        start scene (default: the first scene of the build list)\n"
         "  --resources DIR|FILE built-in resources: the folder or its pack, e.g. resources.pak (default: resources beside the executable)\n"
         "  --server URL        content server base URL\n"
         "  --offline           never touch the network\n"
         "  --script FILE       run an automation script\n"
         "  --ads-fill PATTERN  house ads fill these load attempts in turn, e.g. 1 | 0 | 1,0\n"
         "  --frame-stats       print the median, p99 and max frame time at exit\n"
         "  --vsync 0|1         window: wait for the display's refresh (default 1)\n"
         "  --verify-ui-cache   paint every canvas from nothing each frame too and log any difference\n"
         "  --help              this text\n";
}

// Fields keep their earlier values unless a flag sets them, and a repeated flag's last value wins.
// On failure, what earlier flags wrote stays in `out`, so the config is meaningful only after
// true. --help just sets its field: a bad flag after it still fails.
bool parseAppArgs(const std::vector<std::string>& args, AppConfig& out, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances the loop's own index, so the value is not read again as a flag. With "--frames 10",
    // i moves from 0 to 1 and the loop goes on at 2. `a` was bound before the move and still names
    // the flag in later messages.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      out.headless = true;
    } else if (a == "--offline") {
      out.offline = true;
    } else if (a == "--frame-stats") {
      out.frameStats = true;
    } else if (a == "--verify-ui-cache") {
      out.verifyUiCache = true;
    } else if (a == "--vsync") {
      if (!value(v)) return false;
      if (v != "0" && v != "1") {
        error = "--vsync needs 0 or 1, got \"" + v + "\"";
        return false;
      }
      out.vsync = v == "1";
    } else if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--frames") {
      long long n;
      if (!value(v)) return false;
      // The upper bound keeps the cast to int below lossless. 0 is accepted, while negatives are
      // refused, so the -1 that means no limit comes only from the default.
      if (!parseInt(v, n) || n < 0 || n > 100000000) {
        error = "--frames needs a whole number of frames, got \"" + v + "\"";
        return false;
      }
      out.frames = int(n);
    } else if (a == "--seed") {
      uint64_t n;
      if (!value(v)) return false;
      if (!parseUnsigned(v, n)) {
        error = "--seed needs a non-negative whole number, got \"" + v + "\"";
        return false;
      }
      out.seed = n;
    } else if (a == "--dt") {
      double d;
      if (!value(v)) return false;
      // Zero is refused as well as negatives, so simulated time moves forward in each headless
      // frame.
      if (!parseDouble(v, d) || d <= 0 || d > 10) {
        error = "--dt needs seconds above 0 (at most 10), got \"" + v + "\"";
        return false;
      }
      out.dt = d;
    } else if (a == "--time-scale") {
      double d;
      if (!value(v)) return false;
      if (!parseDouble(v, d) || d <= 0 || d > 100000) {
        error = "--time-scale needs a factor above 0 (at most 100000), got \"" + v + "\"";
        return false;
      }
      out.timeScale = float(d);
    } else if (a == "--screenshot") {
      if (!value(v)) return false;
      out.screenshot = v;
    } else if (a == "--data-dir") {
      if (!value(v)) return false;
      out.dataDir = v;
    } else if (a == "--ads-fill") {
      if (!value(v)) return false;
      // An empty result means the text was no valid pattern; it is tested before being
      // dereferenced below.
      auto pattern = ads::parseFillPattern(v);
      if (!pattern) {
        error = "--ads-fill takes 0s and 1s separated by commas (e.g. 1,0), not \"" + v + "\"";
        return false;
      }
      out.adsFill = *pattern;
    } else if (a == "--scene") {
      if (!value(v)) return false;
      out.scene = v;
    } else if (a == "--resources") {
      if (!value(v)) return false;
      out.resources = v;
    } else if (a == "--server") {
      if (!value(v)) return false;
      out.server = v;
    } else if (a == "--script") {
      if (!value(v)) return false;
      out.script = v;
    } else {
      error = "unknown flag \"" + a + "\"";
      return false;
    }
  }
  return true;
}

// Starts at 1 because argv[0] is the program's name, not a flag.
bool parseAppArgs(int argc, char** argv, AppConfig& out, std::string& error) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parseAppArgs(args, out, error);
}

}  // namespace eng
