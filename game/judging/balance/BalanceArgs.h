#pragma once
// The command line of `stylora-balance`, and how its setting overrides reach the game's settings
// reader, so a designer tries a value exactly as the remote settings service would deliver it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/judging/balance/BalanceSim.h"

namespace eng {
class RemoteConfig;
}

namespace stylora::balance {

inline constexpr int64_t kMaxMatchesPerRun = 5'000'000;

struct BalanceOptions {
  SimOptions sim;
  bool csv = false;
  std::filesystem::path plot;  // empty: no chart
  std::vector<std::pair<std::string, std::string>> settings;  // --setting key=value, in order
  std::filesystem::path resources;  // empty: "resources" beside the executable
  bool help = false;
};

// Parses the arguments after the program name. On a bad flag or value answers false with `error`
// saying which flag and what it takes.
bool parseBalanceArgs(const std::vector<std::string>& args, BalanceOptions& out, std::string& error);
const char* balanceUsage();

// Reads the settings with the overrides on top of the built-in values: each key must be a setting
// the game knows, a number setting takes only a number and a JSON setting only JSON the game can
// read. On a bad override answers false with `error` naming it.
bool readSettings(FirebaseController& settings, eng::RemoteConfig& service,
                  const std::vector<std::pair<std::string, std::string>>& overrides, std::string& error);

}  // namespace stylora::balance
