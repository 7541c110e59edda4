// The balance simulator on the built-in content and settings: 10,000 matches (the four skill
// styles, 20 players each, 125 matches per player), simulation and report together, as one
// `stylora-balance --matches 125 --players 20` run spends them. Target: under 2 s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "engine/config/RemoteConfig.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/scene/Node.h"
#include "game/data/settings/FirebaseController.h"
#include "game/judging/balance/BalanceArgs.h"
#include "game/judging/balance/BalanceReport.h"
#include "game/judging/balance/BalanceSim.h"

namespace {

using namespace stylora::balance;

void BM_BalanceTenThousandMatches(benchmark::State& state) {
  eng::setLogLevel(eng::LogLevel::Error);
  std::string error;
  if (!eng::setResourceRoot(STYLORA_RESOURCE_DIR, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  eng::Node node("FirebaseController");
  auto& fc = node.addComponent<stylora::FirebaseController>();
  eng::RemoteConfig service({});
  if (!readSettings(fc, service, {}, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto catalog = builtInCatalog(&error);
  if (!catalog) {
    state.SkipWithError(error.c_str());
    return;
  }
  const SimSettings settings = settingsOf(fc);
  SimOptions options;
  options.players = 20;
  options.matches = 125;
  long matches = 0;
  for (auto _ : state) {
    auto runs = simulate(*catalog, settings, options);
    Report report = summarize(runs, settings, options);
    benchmark::DoNotOptimize(report.totalMatches);
    matches += report.totalMatches;
  }
  state.SetItemsProcessed(matches);
  state.counters["matches"] = double(options.players) * options.matches * double(options.styles.size());
}
BENCHMARK(BM_BalanceTenThousandMatches)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
