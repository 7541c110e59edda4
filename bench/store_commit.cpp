// The cost the frame loop pays at the end of a frame: committing that frame's preference writes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "engine/store/SqlitePrefStore.h"

namespace {

void BM_FrameCommit(benchmark::State& state) {
  char tmpl[] = "/tmp/stylora-bench-prefs-XXXXXX";
  std::filesystem::path dir = mkdtemp(tmpl);
  {
    auto store = eng::SqlitePrefStore::open(dir / eng::kPrefStoreFileName);
    // A realistic profile already on disk: a few hundred keys, some long texts.
    for (int i = 0; i < 400; ++i) store->setString("EVENT_DATA_" + std::to_string(i), std::string(120, 'e'));
    store->commit();
    const int writes = static_cast<int>(state.range(0));
    int frame = 0;
    for (auto _ : state) {
      ++frame;
      for (int i = 0; i < writes; ++i) {
        if (i % 3 == 0) store->setString("KEY_" + std::to_string(i), "value " + std::to_string(frame));
        else if (i % 3 == 1) store->setFloat("KEY_" + std::to_string(i), frame * 0.5f);
        else store->setInt("KEY_" + std::to_string(i), frame);
      }
      store->commit();
    }
    state.SetItemsProcessed(state.iterations() * writes);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FrameCommit)->Arg(1)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
