// `stylora-balance`: plays simulated players through the game's own match rules and prints what a
// settings change does to win rates, coins and unlock pace (see --help).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/config/RemoteConfig.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/scene/Node.h"
#include "game/data/settings/FirebaseController.h"
#include "game/judging/balance/BalanceArgs.h"
#include "game/judging/balance/BalanceReport.h"
#include "game/judging/balance/BalanceSim.h"
#include "tools/balance/Plot.h"

namespace {

constexpr int kUsageError = 64;

std::filesystem::path besideExecutable(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0, ec);
  return self.parent_path();
}

int fail(const std::string& why, int code = 1) {
  std::fprintf(stderr, "stylora-balance: %s\n", why.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace stylora::balance;
  BalanceOptions opts;
  std::string error;
  if (!parseBalanceArgs(std::vector<std::string>(argv + 1, argv + argc), opts, error)) {
    std::fprintf(stderr, "stylora-balance: %s\n%s", error.c_str(), balanceUsage());
    return kUsageError;
  }
  if (opts.help) {
    std::fputs(balanceUsage(), stdout);
    return 0;
  }
  // The game's diagnostics would drown the report; its errors still reach stderr.
  eng::setLogLevel(eng::LogLevel::Error);

  std::filesystem::path resources = opts.resources;
  if (resources.empty()) {
    std::filesystem::path here = besideExecutable(argv[0]);
    resources = std::filesystem::is_directory(here / "resources") ? here / "resources" : here / "resources.pak";
  }
  if (!eng::setResourceRoot(resources, &error)) return fail("cannot use the resources at " + resources.string() + ": " + error);

  // The settings holder reads the built-in values when it is created; the overrides go through its
  // reader exactly as fetched remote values would.
  eng::Node settingsNode("FirebaseController");
  auto& settings = settingsNode.addComponent<stylora::FirebaseController>();
  eng::RemoteConfig service({});
  if (!readSettings(settings, service, opts.settings, error)) return fail(error, kUsageError);

  auto catalog = builtInCatalog(&error);
  if (!catalog) return fail(error);
  const SimSettings simSettings = settingsOf(settings);

  auto start = std::chrono::steady_clock::now();
  std::vector<PlayerRun> runs = simulate(*catalog, simSettings, opts.sim);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Report report = summarize(runs, simSettings, opts.sim);

  std::string out = opts.csv ? formatCsv(report) : formatText(report);
  std::fwrite(out.data(), 1, out.size(), stdout);
  // On stderr, so the report itself repeats byte for byte with the same seed.
  std::fprintf(stderr, "stylora-balance: %ld matches simulated in %.3f s\n", report.totalMatches, seconds);

  if (!opts.plot.empty()) {
    if (!writeBalancePlot(report, opts.plot, error)) return fail(error);
    std::fprintf(stderr, "stylora-balance: chart written to %s\n", opts.plot.string().c_str());
  }
  return 0;
}
