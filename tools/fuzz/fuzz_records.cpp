// libFuzzer target over the record readers: every input goes through every reader. A reader may
// refuse an input, but it must never crash, throw, read out of bounds or overflow, and whatever
// it accepts must write back to JSON that reads as the same record.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/Log.h"
#include "game/data/profile/PrefCodec.h"
#include "game/data/catalog/RecordJson.h"

using namespace stylora;

namespace {

template <class T>
void roundTrip(const std::optional<T>& parsed) {
  if (!parsed) return;
  auto again = parseRecord<T>(toJson(*parsed), "fuzz round trip");
  if (!again || !(*again == *parsed)) std::abort();
}

template <class T>
void strict(std::string_view text) {
  roundTrip(parseRecord<T>(text, "fuzz"));
}

template <class T>
void wrapped(std::string_view text, std::string_view member) {
  roundTrip(parseWrappedRecord<T>(text, member, "fuzz"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::setLogToStderr(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  strict<TaskData>(text);
  strict<ItemData>(text);
  strict<EventMode>(text);
  strict<ListRewardsEventModel>(text);
  strict<DailyMissionData>(text);
  strict<RoadMapPrizeData>(text);
  strict<DailySpinData>(text);
  strict<ChestRewardData>(text);
  strict<PackageDetail>(text);
  strict<ChangeLog>(text);
  strict<SortItemData>(text);
  strict<TimeData>(text);
  strict<VersionControl>(text);
  wrapped<TopicData>(text, "topics");
  wrapped<ModelData>(text, "models");
  wrapped<GroupTaskLevelData>(text, "groupTaskLevels");
  wrapped<GroupTypeLevelData>(text, "groupTypeLevels");
  wrapped<GroupTopicLevelData>(text, "groupTopicLevels");
  if (auto outfits = parseListOutfitData(text, "fuzz")) {
    auto again = parseListOutfitData(toJson(*outfits), "fuzz round trip");
    if (!again || !(*again == *outfits)) std::abort();
  }
  if (auto list = decodeIntList(text)) {
    if (decodeIntList(encodeIntList(*list)) != list) std::abort();
  }
  return 0;
}
