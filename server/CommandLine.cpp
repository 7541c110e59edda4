/*
 * Turns the program's arguments into a Command holding a mode, the server options and an error
 * text. One loop reads them left to right, and two small helpers take the argument after a flag as
 * its value. The first unusable argument ends the parsing with the error set and the options half
 * filled, so a caller has to look at the error before using them. The default root is worked out
 * after the loop, when it is known whether one was given.
 */
#include "server/CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace stylora::server {
namespace fs = std::filesystem;

namespace {

// strtoull itself takes a sign and turns -1 into the largest value, so a leading sign is refused
// first. out is written only on success.
bool toUnsigned(const std::string& text, uint64_t max, uint64_t& out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  // strtoull sets errno on overflow but does not clear it, so an old error would otherwise fail a
  // good number.
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v > max) return false;
  out = v;
  return true;
}

// Adds to out without clearing it, so repeated --down-paths flags add up. Empty parts are dropped:
// "a,,b" gives a and b.
void splitGlobs(const std::string& text, std::vector<std::string>& out) {
  size_t start = 0;
  // The <= covers a trailing comma: for "a," start becomes 2, the text's length, where substr
  // still gives an empty part and the loop ends.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!part.empty()) out.push_back(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

}  // namespace

// Nothing ties this text to the flags parseCommandLine reads, so a new flag has to be added in
// both places.
const char* usageText() {
  return "usage: stylora-server [--root DIR] [--host HOST] [--port N] [--names FILE]\n"
         "                      [--delay-ms N] [--fail-rate P] [--seed N] [--down-paths GLOB[,GLOB...]]\n"
         "                      [--max-body-bytes N] [--max-events N] [--threads N] [--max-connections N]\n"
         "                      [--header-timeout-ms N] [--body-timeout-ms N] [--idle-timeout-ms N]\n"
         "                      [--write-timeout-ms N] [--verbose]\n"
         "       stylora-server --gen-leaderboard [--seed N] [--names FILE]\n"
         "       stylora-server --gen-leaderboard --event ID [--root DIR] [--names FILE]\n"
         "Serves ROOT (default: server-root beside the binary) on http://HOST:PORT/ (default 127.0.0.1, a free port).\n";
}

Command parseCommandLine(const std::vector<std::string>& args, const fs::path& exeDir) {
  Command cmd;
  ServerOptions& o = cmd.options;
  bool rootGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // Moves i past the value so the loop does not read it as a flag. The next argument is taken as
    // it is: "--host --port" makes the host "--port".
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        cmd.error = flag + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    // Checks only the upper limit, so flags that cannot be zero test for it themselves. The limits
    // passed in also keep the later casts to int in range.
    auto number = [&](uint64_t max, uint64_t& out) {
      std::string text;
      if (!value(text)) return false;
      if (!toUnsigned(text, max, out)) {
        cmd.error = flag + " takes a whole number up to " + std::to_string(max) + ", not \"" + text + "\"";
        return false;
      }
      return true;
    };
    std::string text;
    uint64_t n = 0;
    // Returns at once, so neither the arguments after it nor the root folder are checked.
    if (flag == "--help" || flag == "-h") {
      cmd.mode = Command::Mode::Help;
      return cmd;
    } else if (flag == "--gen-leaderboard") {
      cmd.mode = Command::Mode::GenLeaderboard;
    } else if (flag == "--event") {
      if (!value(text)) return cmd;
      cmd.eventId = text;
    } else if (flag == "--root") {
      if (!value(text)) return cmd;
      o.root = text;
      rootGiven = true;
    } else if (flag == "--host") {
      if (!value(o.host)) return cmd;
    } else if (flag == "--port") {
      if (!number(65535, n)) return cmd;
      o.port = int(n);
    } else if (flag == "--names") {
      if (!value(text)) return cmd;
      o.namesFile = fs::path(text);
    } else if (flag == "--delay-ms") {
      if (!number(600000, n)) return cmd;
      o.delayMs = int(n);
    } else if (flag == "--fail-rate") {
      if (!value(text)) return cmd;
      char* end = nullptr;
      double p = std::strtod(text.c_str(), &end);
      // The range test is negated so that NaN, which strtod reads from "nan", is refused too:
      // every comparison with it is false.
      if (text.empty() || *end != '\0' || !(p >= 0.0 && p <= 1.0)) {
        cmd.error = "--fail-rate takes a share from 0 to 1, not \"" + text + "\"";
        return cmd;
      }
      o.failRate = p;
    } else if (flag == "--seed") {
      if (!number(std::numeric_limits<uint64_t>::max(), n)) return cmd;
      o.seed = n;
      // Lets the caller tell a seed given as an argument from the default one.
      cmd.seedGiven = true;
    } else if (flag == "--down-paths") {
      if (!value(text)) return cmd;
      splitGlobs(text, o.downPaths);
    } else if (flag == "--max-body-bytes") {
      if (!number(uint64_t(1) << 30, n)) return cmd;
      o.maxBodyBytes = size_t(n);
    } else if (flag == "--max-events") {
      if (!number(uint64_t(1) << 32, n)) return cmd;
      o.maxEvents = size_t(n);
    } else if (flag == "--threads") {
      if (!number(1024, n)) return cmd;
      if (n == 0) {
        cmd.error = "--threads needs at least 1";
        return cmd;
      }
      o.threads = int(n);
    } else if (flag == "--max-connections") {
      if (!number(1000000, n)) return cmd;
      if (n == 0) {
        cmd.error = "--max-connections needs at least 1";
        return cmd;
      }
      o.maxConnections = size_t(n);
    } else if (flag == "--header-timeout-ms" || flag == "--body-timeout-ms" || flag == "--idle-timeout-ms" ||
               flag == "--write-timeout-ms") {
      if (!number(3600000, n)) return cmd;
      if (n == 0) {
        cmd.error = flag + " needs at least 1";
        return cmd;
      }
      // The last case is right only because the condition above admits just these four flags; a
      // fifth added there needs its own case here.
      int& field = flag == "--header-timeout-ms" ? o.headerTimeoutMs
                   : flag == "--body-timeout-ms" ? o.bodyTimeoutMs
                   : flag == "--idle-timeout-ms" ? o.idleTimeoutMs
                                                 : o.writeTimeoutMs;
      field = int(n);
    } else if (flag == "--verbose") {
      o.verbose = true;
    } else {
      cmd.error = "unknown argument \"" + flag + "\"";
      return cmd;
    }
  }
  if (!rootGiven) {
    o.root = exeDir / "server-root";
    std::error_code ec;
    // Only serving needs the default folder to exist. A root given with --root is not checked
    // here; ContentServer::start refuses one that is not a folder.
    if (cmd.mode == Command::Mode::Serve && !fs::is_directory(o.root, ec)) {
      cmd.error = "no --root given and " + o.root.string() + " does not exist";
    }
  }
  return cmd;
}

}  // namespace stylora::server
