#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "server/ContentServer.h"

namespace stylora::server {

struct Command {
  enum class Mode { Serve, GenLeaderboard, Help };
  Mode mode = Mode::Serve;
  ServerOptions options;
  bool seedGiven = false;
  // --gen-leaderboard --event ID: print that event's board in the form GET /api/event/ID answers.
  std::optional<std::string> eventId;
  std::string error;  // non-empty when the arguments cannot be used
};

// `args` excludes the program name; `exeDir` is where the binary lives (for the default root).
Command parseCommandLine(const std::vector<std::string>& args, const std::filesystem::path& exeDir);

const char* usageText();

}  // namespace stylora::server
