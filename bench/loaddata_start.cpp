// What the loader costs where the player waits for it: the cold start (task file and topic index
// from the built-in content, with an empty device cache) and one picture from the device cache
// against the same picture built in. Needs the generated content in build/resources.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/data/catalog/CatalogIndex.h"
#include "game/data/loading/ContentPath.h"
#include "game/data/loading/LoadData.h"
#include "game/data/catalog/RecordJson.h"

namespace {
namespace fs = std::filesystem;

fs::path tempDir() {
  std::string pattern = (fs::temp_directory_path() / "stylora-bench-loaddata-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

struct Content {
  fs::path cache = tempDir();
  Content() { eng::setResourceRoot(fs::path(STYLORA_BINARY_DIR) / "resources"); }
  ~Content() {
    std::error_code ec;
    fs::remove_all(cache, ec);
  }
};

// Everything a cold start does before the menu can offer a topic: the topic setting parsed and
// indexed, the task file chosen and read, the topics without a built-in item file removed, the
// types indexed.
// Arg 1: a later start, with the task file already in the device cache (the device copy is read and
// compared with the built-in one).
void BM_ColdStartTaskDataAndTopicIndex(benchmark::State& state) {
  Content content;
  if (state.range(0) == 1) {
    auto tasks = eng::readResourceText("tasks").value_or("");
    stylora::DeviceCache(content.cache).write("tasks.json", tasks);
  }
  auto base = stylora::builtInLoadDataSettings();
  auto topicsText = eng::readResourceText("settings/topics_data").value_or("");
  size_t tasks = 0;
  for (auto _ : state) {
    stylora::LoadData loader(content.cache);
    loader.settingsSource = [&] {
      auto s = base;
      s.topicData = std::make_shared<const stylora::TopicData>(
          stylora::parseWrappedRecord<stylora::TopicData>(topicsText, "topics", "topics_data").value_or(stylora::TopicData{}));
      return s;
    };
    loader.LoadTaskData();
    if (!loader.taskDataReady()) state.SkipWithError("task file waited for the server");
    tasks = loader.taskData.tasks.size();
    benchmark::DoNotOptimize(loader.typeData.size());
  }
  state.counters["tasks"] = double(tasks);
}
BENCHMARK(BM_ColdStartTaskDataAndTopicIndex)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

const char* const kPicture = "uploads/item/1/10101.png.bytes";

void BM_PictureBuiltIn(benchmark::State& state) {
  Content content;
  stylora::LoadData loader(content.cache);
  int w = 0;
  for (auto _ : state) {
    loader.LoadSprite(kPicture, 1, [&](std::shared_ptr<eng::Sprite> s) { w = s ? s->rect.w : -1; }, 100.f);
    if (w <= 0) state.SkipWithError("built-in picture missing");
  }
  state.counters["width"] = w;
}
BENCHMARK(BM_PictureBuiltIn)->Unit(benchmark::kMicrosecond);

void BM_PictureFromDeviceCache(benchmark::State& state) {
  Content content;
  stylora::LoadData loader(content.cache);
  auto bytes = eng::readResourceBytes(stylora::pictureResourceName(kPicture)).value_or(std::vector<uint8_t>{});
  loader.cache().write(kPicture, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  int w = 0;
  for (auto _ : state) {
    loader.LoadSprite(kPicture, 0, [&](std::shared_ptr<eng::Sprite> s) { w = s ? s->rect.w : -1; }, 100.f);
    if (w <= 0) state.SkipWithError("cached picture missing");
  }
  state.counters["width"] = w;
  state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_PictureFromDeviceCache)->Unit(benchmark::kMicrosecond);

}  // namespace
