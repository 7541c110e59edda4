// One full submit's scoring as the match plays it: the forced-win draw, the competitor's items
// reported type by type, the first grading, the final grading with its counters written.
// Records are built naming only the fields that matter here.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <benchmark/benchmark.h>

#include "engine/core/Random.h"
#include "engine/store/PrefStore.h"
#include "game/data/catalog/CatalogIndex.h"
#include "game/judging/scoring/ScoreController.h"
#include "game/judging/scoring/WinRateController.h"

using namespace stylora;

namespace {

void BM_FullGrading(benchmark::State& state) {
  eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
  eng::random().seed(1);
  const int typeCount = 30;  // about the size of the catalog's type list
  std::vector<Types> types;
  std::vector<Filter> factors;
  Task task;
  std::vector<Item> items;
  for (int t = 1; t <= typeCount; ++t) {
    types.push_back(Types{.id = t, .parent_id = t > 28 ? 6 : 0});
    factors.push_back(Filter{t, 0.1f * float(t % 7 + 1)});
    if (t % 3 != 0) task.filter_types.push_back(t);
    items.push_back(Item{.id = t * 100, .styles = {{1, 1.f + 0.1f * float(t)}}});
  }
  FactorIndex factorIndex = indexFactors(factors);
  TypeIndex typeIndex = indexTypes(types);
  WinRateController winRate;
  ScoreController score(ScoringContext{&types, &task, &factorIndex, &typeIndex,
                                       [](int type) { return type % 2 ? type * 100 : 0; }, [] { return false; }});
  score.SetDefaultScore();
  score.SetDefaultItemScores();
  for (int t = 1; t <= typeCount; t += 2) score.SetScore(0, t, items[size_t(t - 1)]);

  for (auto _ : state) {
    winRate.CalculatorWinProbability();
    for (int t : task.filter_types) score.SetScore(1, t, items[size_t(t - 1)]);
    score.GradingModel();
    score.competitorItemScore[2] = 0.f;  // a clash settled between the two gradings
    score.GradingModel();
    benchmark::DoNotOptimize(score.playerScore);
  }
}
BENCHMARK(BM_FullGrading)->Unit(benchmark::kMicrosecond);

}  // namespace
