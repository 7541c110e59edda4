// Properties of the generated built-in content that the content check does not judge: how much there
// is, and that it is shaped for play (free items to start with, unlocks spread, outfits for every task).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "game/data/catalog/RecordJson.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Both folders lie in the build directory: kRes holds the content that ships with the game, kSrv
// what the server hands out.
const fs::path kRes = fs::path(STYLORA_BINARY_DIR) / "resources";
const fs::path kSrv = fs::path(STYLORA_BINARY_DIR) / "server-root";

// A missing file gives a null value, which callers can catch with is_object() or is_array(). A
// file that exists but is malformed throws from the parser instead.
json read(const fs::path& p) {
  std::ifstream in(p);
  if (!in) return json();
  return json::parse(in);
}

// Loads the two lists that most of the checks start from. A skip in SetUp() keeps the test body
// from running, so a build without generated content skips these tests and does not fail them.
class GeneratedContent : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kRes / "tasks.json") || !fs::exists(kRes / "settings/topics_data.json"))
      GTEST_SKIP() << "no generated content in " << kRes;
    tasks = read(kRes / "tasks.json");
    topics = read(kRes / "settings/topics_data.json");
  }
  json tasks, topics;
};

TEST_F(GeneratedContent, TopicsAndTasksCoverNormalAndEventPlay) {
  std::map<int, int> localOf;
  // Looking up an id that is not in the map yields 0. A normal task with an unknown topic
  // therefore fails the check for 1 below, while for event topics the file checks further down
  // prove that the topic exists.
  for (const auto& t : topics) localOf[t["id"]] = t["in_local"];
  std::set<int> normalTopics, eventTopics;
  bool dressTask = false, separatesTask = false;
  for (const auto& t : tasks["tasks"]) {
    int topic = t["require_topic"];
    bool dress = false;
    // A task counts as a dress task as soon as type 1 is among its filter types.
    for (int f : t["filter_types"]) dress = dress || f == 1;
    // Category 1 is normal play; any other category is counted as event play.
    if (t["category_id"] == 1) {
      normalTopics.insert(topic);
      (dress ? dressTask : separatesTask) = true;
      EXPECT_EQ(localOf[topic], 1) << "a normal task's topic ships with the game";
    } else {
      eventTopics.insert(topic);
    }
    // The cover may lie in either folder. Its last extension is dropped before the lookup, so
    // "a/b.png.x" would be searched for as "a/b.png".
    EXPECT_TRUE(fs::exists(kRes / fs::path(t["cover"].get<std::string>()).replace_extension()) ||
                fs::exists(kSrv / fs::path(t["cover"].get<std::string>()).replace_extension()));
  }
  EXPECT_GE(normalTopics.size(), 6u);
  EXPECT_GE(eventTopics.size(), 3u);
  EXPECT_TRUE(dressTask && separatesTask);
  // An event topic must be absent from the built-in folder and have both its topic and its outfit
  // file in the server's export folder.
  for (int id : eventTopics) {
    SCOPED_TRACE(id);
    EXPECT_EQ(localOf[id], 0);
    EXPECT_FALSE(fs::exists(kRes / ("topic_" + std::to_string(id) + ".json"))) << "event topics must be downloaded";
    EXPECT_TRUE(fs::exists(kSrv / ("export/topic_" + std::to_string(id) + ".json")));
    EXPECT_TRUE(fs::exists(kSrv / ("export/outfit_" + std::to_string(id) + ".json")));
  }
  std::set<int> typeIds;
  for (const auto& t : tasks["types"]) typeIds.insert(t["id"].get<int>());
  // Further types may exist; a missing one is reported by its number.
  for (int id : {1, 2, 3, 4, 5, 6, 7, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 32, 41}) EXPECT_TRUE(typeIds.count(id)) << id;
}

TEST_F(GeneratedContent, EveryTopicOffersEnoughItemsToStartAndToUnlock) {
  for (const auto& topic : topics) {
    int id = topic["id"];
    SCOPED_TRACE(id);
    // A topic with in_local 1 is read from the built-in folder, any other from the server's export
    // folder.
    fs::path file = (topic["in_local"] == 1 ? kRes : kSrv / "export") / ("topic_" + std::to_string(id) + ".json");
    json items = read(file);
    ASSERT_TRUE(items.is_object());
    for (const auto& type : items["types"]) {
      int t = type["type"];
      size_t n = type["items"].size();
      // The main types, 1 to 4 and 19, need at least ten items, the others eight.
      bool main = t == 1 || t == 2 || t == 3 || t == 4 || t == 19;
      EXPECT_GE(n, main ? 10u : 8u) << "type " << t;
      int freeAtStart = 0, coins = 0, cash = 0, maxLevel = 0;
      for (const auto& it : type["items"]) {
        // Both conditions must hold: an item that costs nothing but unlocks at level 5 is no help
        // to a new player and is not counted.
        if (it["price"] == 0 && it["level_unlock"] == 0) ++freeAtStart;
        // The conditional picks which counter is incremented: unit 1 is coins, anything else is
        // cash. Free items count for neither.
        if (it["price"] > 0) (it["price_unit"] == 1 ? coins : cash)++;
        maxLevel = std::max(maxLevel, it["level_unlock"].get<int>());
        EXPECT_EQ(it["models"], json::array({1}));
        EXPECT_FALSE(it["styles"].empty());
      }
      EXPECT_GE(freeAtStart, 2) << "type " << t << " needs free items at win 0";
      EXPECT_GT(coins, 0);
      EXPECT_GT(cash, 0);
      // With the next check, the highest unlock level of a type must lie between 20 and 30.
      EXPECT_GE(maxLevel, 20) << "unlocks should reach deep into the first 30 wins";
      EXPECT_LE(maxLevel, 30);
    }
  }
}

TEST_F(GeneratedContent, OutfitsFitBothKindsOfTask) {
  for (const auto& topic : topics) {
    int id = topic["id"];
    SCOPED_TRACE(id);
    fs::path file = (topic["in_local"] == 1 ? kRes : kSrv / "export") / ("outfit_" + std::to_string(id) + ".json");
    json o = read(file);
    ASSERT_TRUE(o.is_object());
    EXPECT_EQ(o["topics"], id);
    for (const char* list : {"list_outfit_good", "list_outfit_bad"}) {
      bool withDress = false, withoutDress = false;
      // An outfit is keyed by type id as text, so the key "1" means that it includes a dress. The
      // good and the bad list must each hold both kinds, or one kind of task would have no outfits
      // to draw on from that list.
      for (const auto& outfit : o[list]) (outfit.contains("1") ? withDress : withoutDress) = true;
      EXPECT_TRUE(withDress && withoutDress) << list;
    }
  }
}

TEST_F(GeneratedContent, SettingDefaultsHaveTheirShapes) {
  // models.json is a list, and the default items of its first entry are the ones checked.
  json models = read(kRes / "settings/models.json");
  std::set<int> defaults;
  for (const auto& d : models.at(0)["default_items"]) defaults.insert(d["type_id"].get<int>());
  for (int t : {1, 2, 3, 4, 17, 19, 20, 21}) EXPECT_TRUE(defaults.count(t)) << t;

  // Stays true only if each topic names "ALL" among its countries; one topic without it turns the
  // result false.
  bool all = true;
  for (const auto& t : topics) {
    bool has = false;
    for (const auto& c : t["countries"]) has = has || c == "ALL";
    all = all && has;
  }
  EXPECT_TRUE(all);

  EXPECT_GE(read(kRes / "settings/chest_reward_data.json")["chestRewards"].size(), 8u);
  // The ratios of the eight spin entries must add up to 100, so each can be read as a percentage.
  int ratio = 0;
  json spin = read(kRes / "settings/daily_spin_values.json")["dailySpinRewardData"];
  EXPECT_EQ(spin.size(), 8u);
  for (const auto& s : spin) ratio += s["ratio"].get<int>();
  EXPECT_EQ(ratio, 100);
  EXPECT_FALSE(read(kRes / "settings/package_detail.json")["free_data"].empty());

  // The served settings hold every JSON default as text that parses, and an event schedule.
  json config = read(kSrv / "config.json");
  for (const char* key : {"topics_data", "models", "group_level_data", "group_type_level_data", "group_topic_level_data", "data_change_log",
                          "chest_reward_data", "daily_spin_values", "daily_mission_json", "road_map_json", "package_detail",
                          "more_games_data", "event_mode"}) {
    // Stops at a missing key before config[key] would insert a null entry under that name.
    ASSERT_TRUE(config.contains(key)) << key;
    EXPECT_NO_THROW(json::parse(config[key].get<std::string>())) << key;
  }
  // The value is JSON stored as text inside JSON, so it takes a second parse to reach the event
  // lists.
  json events = json::parse(config["event_mode"].get<std::string>());
  EXPECT_FALSE(events["current"].empty());
  EXPECT_FALSE(events["next"].empty());
}

TEST_F(GeneratedContent, NamePoolsAreFullAndDistinct) {
  json names = read(kRes / "names/display_names.json");
  ASSERT_TRUE(names.is_array());
  EXPECT_EQ(names.size(), 213u);
  // A set drops duplicates, so a size that is still 213 proves that no name occurs twice.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 213u);
  json competitors = read(kRes / "names/competitor_names.json");
  EXPECT_GE(competitors.size(), 20u);
}

}  // namespace

namespace {

// Returns the bytes unchanged, or an empty text when the file cannot be opened; the readers below
// then get that empty text.
std::string text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Every generated data file and setting text must pass the game's own strict readers: a value of the
// wrong kind (a text where a number belongs, say) would make the game drop the whole file.
TEST_F(GeneratedContent, EveryFileParsesWithTheGamesReaders) {
  using namespace stylora;
  auto task = parseRecord<TaskData>(text(kRes / "tasks.json"), "tasks.json");
  ASSERT_TRUE(task.has_value());
  EXPECT_GT(task->version, 0);
  // The second argument names the record member that receives the list, here topicData->topics.
  // The wrapped reads further down follow the same pattern.
  auto topicData = parseWrappedRecord<TopicData>(text(kRes / "settings/topics_data.json"), "topics", "topics_data");
  ASSERT_TRUE(topicData.has_value());
  // Counts items over the built-in and the downloadable topics together.
  size_t items = 0;
  for (const auto& t : topicData->topics) {
    SCOPED_TRACE(t.id);
    fs::path dir = t.in_local == 1 ? kRes : kSrv / "export";
    auto itemData = parseRecord<ItemData>(text(dir / ("topic_" + std::to_string(t.id) + ".json")), "topic");
    ASSERT_TRUE(itemData.has_value());
    for (const auto& it : itemData->types) items += it.items.size();
    auto outfits = parseListOutfitData(text(dir / ("outfit_" + std::to_string(t.id) + ".json")), "outfit");
    ASSERT_TRUE(outfits.has_value());
    EXPECT_FALSE(outfits->list_outfit_good.empty());
  }
  EXPECT_GT(items, 1000u);

  const fs::path s = kRes / "settings";
  // For the files from here to sort_item.json a successful read is enough; their contents are not
  // looked at in this test.
  EXPECT_TRUE(parseWrappedRecord<ModelData>(text(s / "models.json"), "models", "models"));
  EXPECT_TRUE(parseWrappedRecord<GroupTaskLevelData>(text(s / "group_level_data.json"), "groupTaskLevels", "group_level_data"));
  EXPECT_TRUE(parseWrappedRecord<GroupTypeLevelData>(text(s / "group_type_level_data.json"), "groupTypeLevels", "group_type_level_data"));
  EXPECT_TRUE(parseWrappedRecord<GroupTopicLevelData>(text(s / "group_topic_level_data.json"), "groupTopicLevels", "group_topic_level_data"));
  EXPECT_TRUE(parseRecord<ChangeLog>(text(s / "data_change_log.json"), "data_change_log"));
  EXPECT_TRUE(parseRecord<ChestRewardData>(text(s / "chest_reward_data.json"), "chest_reward_data"));
  EXPECT_TRUE(parseRecord<DailySpinData>(text(s / "daily_spin_values.json"), "daily_spin_values"));
  EXPECT_TRUE(parseRecord<DailyMissionData>(text(s / "daily_mission_json.json"), "daily_mission_json"));
  EXPECT_TRUE(parseRecord<RoadMapPrizeData>(text(s / "road_map_json.json"), "road_map_json"));
  EXPECT_TRUE(parseRecord<SortItemData>(text(s / "sort_item.json"), "sort_item"));
  auto package = parseRecord<PackageDetail>(text(s / "package_detail.json"), "package_detail");
  ASSERT_TRUE(package.has_value());
  EXPECT_FALSE(package->free_data.empty());

  json config = read(kSrv / "config.json");
  // Reads the schedule from the served text itself, the form in which it travels inside
  // config.json.
  auto events = parseRecord<EventMode>(config["event_mode"].get<std::string>(), "event_mode");
  ASSERT_TRUE(events.has_value());
  EXPECT_FALSE(events->current.empty());
}

}  // namespace
