/*
 * Adds a verb that holds a script until a path exists, or fails its line after a time-out in real
 * seconds. The parser checks the arguments beforehand; the runner then looks once a frame,
 * answering Again while it waits.
 */
#include "engine/automation/WaitFileVerb.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/automation/Driver.h"

namespace eng::automation {

namespace {

bool parseSeconds(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && *end == 0 && out >= 0;
}

}  // namespace

void registerWaitFileVerb() {
  static bool done = false;
  if (done) return;
  done = true;
  // The headless clocks follow the frames, so the start of the wait is kept on the steady clock;
  // one wait runs at a time.
  static std::chrono::steady_clock::time_point since;
  registerVerb(
      "wait-file",
      [](const Command& c, std::string& error) {
        double s = 0;
        if (c.args.empty() || c.args.size() > 2) error = "wait-file takes FILE [TIMEOUT]";
        else if (c.args.size() == 2 && !parseSeconds(c.args[1], s)) error = "wait-file: TIMEOUT is not a number of seconds";
        return error.empty();
      },
      [](VerbCall& call) {
        const auto& a = call.command.args;
        // The start time outlives the call, so each line's first call has to reset it, or a second
        // wait would count from the first one's start.
        if (call.calls == 0) since = std::chrono::steady_clock::now();
        // With an error code `exists` doesn't throw; a failed lookup counts as not there yet.
        std::error_code ec;
        // Looked at before the clock, so a file already present passes even with a time-out of 0.
        if (std::filesystem::exists(a[0], ec)) return VerbResult::Done;
        double timeout = 60;
        if (a.size() == 2) parseSeconds(a[1], timeout);
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
        if (waited < timeout) return VerbResult::Again;
        call.failure = "no file " + a[0] + " after " + std::to_string(int(waited)) + " s of real time";
        return VerbResult::Done;
      });
}

}  // namespace eng::automation
