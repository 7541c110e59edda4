// Reading the largest topic item file: the built-in one when the content has been generated
// (build/resources/topic_*.json, or $STYLORA_RESOURCE_DIR), otherwise a synthetic file of the same shape and a generous size.
// Records are built naming only the fields that matter here.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "game/data/catalog/RecordJson.h"

using namespace stylora;

namespace {

// Ids are (t + 1) * 1000 + i, so 24 types of 120 items run from 1000 to 24119. They stay unique
// only while itemsPerType is at most 1000.
std::string syntheticTopic(int types, int itemsPerType) {
  ItemData data{.version = 3};
  for (int t = 0; t < types; ++t) {
    ItemType type;
    type.type = t + 1;
    for (int i = 0; i < itemsPerType; ++i) {
      int id = (t + 1) * 1000 + i;
      // Optional fields vary with i so the text is not uniform: thumb_top is filled for i = 0, 3,
      // 6 and empty otherwise, and level_unlock cycles through 0 to 6.
      type.items.push_back(Item{.id = id,
                                .image = "uploads/item/item_" + std::to_string(id) + ".png.bytes",
                                .price = 50 + i * 5,
                                .price_unit = 1 + i % 2,
                                .pos_x = 375.25f + float(i),
                                .pos_y = 667.5f - float(t),
                                .styles = {{1, 1.5f + 0.01f * float(i)}, {2, 3.25f}},
                                .thumb_top = i % 3 ? "" : "uploads/item/back_" + std::to_string(id) + ".png.bytes",
                                .thumb_bottom = "uploads/item/thumb_" + std::to_string(id) + ".png.bytes",
                                .level_unlock = i % 7,
                                .in_local = 1,
                                .models = {1}});
    }
    data.types.push_back(std::move(type));
  }
  return toJson(data);
}

struct TopicFile {
  std::string name;
  std::string text;
};

TopicFile largestTopic() {
  namespace fs = std::filesystem;
  // STYLORA_RESOURCE_DIR points the benchmark at another resource root (another build's content).
  const char* override = std::getenv("STYLORA_RESOURCE_DIR");
  // A variable that is set but empty counts as unset.
  fs::path dir = override && *override ? fs::path(override) : fs::path(STYLORA_BINARY_DIR) / "resources";
  TopicFile best;
  std::error_code ec;
  // With the error code overload a missing directory yields false instead of throwing, which leads
  // to the synthetic text below.
  if (fs::is_directory(dir, ec)) {
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      auto name = entry.path().filename().string();
      // Searching from position 0 only makes rfind a prefix test.
      if (name.rfind("topic_", 0) != 0 || entry.path().extension() != ".json") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      // A file that cannot be opened gives empty text and never wins. On equal sizes the first one
      // met stays, and directory order is unspecified.
      if (ss.str().size() > best.text.size()) best = {name, ss.str()};
    }
  }
  if (best.text.empty()) best = {"synthetic 24 types x 120 items", syntheticTopic(24, 120)};
  return best;
}

void BM_ParseLargestTopicFile(benchmark::State& state) {
  // Static because the library may call this function several times while choosing an iteration
  // count; the file is read once, before the timed loop.
  static const TopicFile topic = largestTopic();
  size_t items = 0;
  for (auto _ : state) {
    auto data = parseRecord<ItemData>(topic.text, topic.name);
    if (!data) {
      state.SkipWithError("the topic file does not read");
      return;
    }
    // Reset on each pass so the label shows the items of one parse, not a running sum.
    items = 0;
    for (const auto& t : data->types) items += t.items.size();
    benchmark::DoNotOptimize(data);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(topic.text.size()));
  state.SetLabel(topic.name + ", " + std::to_string(topic.text.size() / 1024) + " KiB, " + std::to_string(items) +
                 " items");
}
BENCHMARK(BM_ParseLargestTopicFile)->Unit(benchmark::kMillisecond);

}  // namespace

#include <nlohmann/json.hpp>

namespace {
// The parser alone on the same text, to show what the strict field reading adds.
void BM_JsonParseOnlySameFile(benchmark::State& state) {
  // A separate copy, chosen by the same rule, so both benchmarks read the same text while the
  // directory is unchanged.
  static const TopicFile topic = largestTopic();
  for (auto _ : state) {
    // No callback, and false turns exceptions off: malformed text gives a discarded value and the
    // loop carries on.
    auto doc = nlohmann::json::parse(topic.text, nullptr, false);
    benchmark::DoNotOptimize(doc);
  }
  // Counted as in the benchmark above, so the two throughputs compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(topic.text.size()));
}
BENCHMARK(BM_JsonParseOnlySameFile)->Unit(benchmark::kMillisecond);
}  // namespace
