// How long the art takes: one item of each family, and a catalog-sized batch on one thread (the content
// generator spreads items over 4 threads, so a clean build pays about a quarter of the batch time).
#include <benchmark/benchmark.h>

#include "assets/art/Art.h"

namespace {
const art::Palette kPal{{236, 120, 160, 255}, {120, 170, 230, 255}, {255, 236, 140, 255}, {90, 60, 120, 255}};

void BM_DrawItem(benchmark::State& state) {
  int type = int(state.range(0));
  int v = 0;
  for (auto _ : state) {
    art::ItemArt a = art::drawItem({type, v++, kPal, v % 10, uint32_t(v)});
    benchmark::DoNotOptimize(a.front.png.data());
  }
}
BENCHMARK(BM_DrawItem)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(19)->Arg(21)->Arg(28)->Arg(32)->Arg(41)
    ->Unit(benchmark::kMillisecond);

// 300 items spread over the types as a topic catalog spreads them.
void BM_Catalog300(benchmark::State& state) {
  const int types[] = {1, 2, 3, 4, 5, 7, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 32};
  for (auto _ : state) {
    size_t bytes = 0;
    for (int i = 0; i < 300; ++i) {
      int t = types[i % 21];
      art::ItemArt a = art::drawItem({t, i / 21, kPal, i % 10, uint32_t(i)});
      bytes += a.front.png.size() + a.thumb.png.size() + (a.back ? a.back->png.size() : 0);
    }
    state.counters["MB"] = double(bytes) / 1e6;
  }
}
BENCHMARK(BM_Catalog300)->Unit(benchmark::kSecond)->Iterations(1);

void BM_FixedArt(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(art::writeFixedArt("/tmp/stylora-bench-fixed-art").size());
}
BENCHMARK(BM_FixedArt)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Background(benchmark::State& state) {
  int v = 0;
  for (auto _ : state) benchmark::DoNotOptimize(art::drawBackground(kPal, 3, v++, 1).png.size());
}
BENCHMARK(BM_Background)->Unit(benchmark::kMillisecond);
}  // namespace
