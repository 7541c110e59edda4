// Requests through the game's HTTP client (one curl worker, completions through the main-thread
// queue) against the real content server on loopback: a small data file, one at a time and 16 in
// flight, the way topic downloads and picture loads use it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>

#include "engine/core/MainThread.h"
#include "engine/net/Http.h"
#include "tests/net/ContentServerProcess.h"

namespace fs = std::filesystem;

namespace {

struct Fixture {
  fs::path dir;
  testing_support::ContentServerProcess server;
  bool ok = false;
  Fixture() {
    char tmpl[] = "/tmp/stylora-bench-http-XXXXXX";
    dir = mkdtemp(tmpl);
    fs::create_directories(dir / "export");
    std::ofstream(dir / "export" / "tasks.json") << R"({"version":3,"tasks":[{"id":1,"require_topic":2,"name":"Gala night"}]})";
    ok = testing_support::ContentServerProcess::available() && server.start(dir);
  }
  ~Fixture() {
    server.stop();
    fs::remove_all(dir);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_GetSmallJson(benchmark::State& state) {
  auto& f = fixture();
  if (!f.ok) {
    state.SkipWithError("stylora-server is not built");
    return;
  }
  const int inFlight = static_cast<int>(state.range(0));
  eng::HttpClient client;
  std::string url = f.server.base() + "export/tasks.json";
  int failures = 0;
  for (auto _ : state) {
    int done = 0;
    for (int i = 0; i < inFlight; ++i)
      client.getText(url, [&](bool ok, std::string) {
        ++done;
        if (!ok) ++failures;
      });
    while (done < inFlight) {
      if (eng::runMainThreadTasks() == 0) std::this_thread::yield();
    }
  }
  if (failures) state.SkipWithError("requests failed");
  state.SetItemsProcessed(state.iterations() * inFlight);
}
BENCHMARK(BM_GetSmallJson)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
