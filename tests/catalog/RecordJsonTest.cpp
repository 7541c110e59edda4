/*
 * Checks how catalogue records are read from JSON text and written back. Accepted input is
 * compared field by field or sent through a full write and read. Refused input must give an empty
 * result and a log line naming the source, which the tests catch with a log capture opened before
 * the parse. Outfit files have a parser of their own, because their objects use integers as keys,
 * and the nesting measure behind the depth limit is tested directly.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "game/data/catalog/RecordJson.h"

using namespace stylora;

namespace {

// A file that can't be opened gives an empty string, which the parsers refuse, so a missing
// fixture shows up as a failed parse in the calling test. Binary mode keeps the bytes as they are
// on disk.
std::string readFixture(const char* name) {
  std::ifstream in(std::string(STYLORA_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Counts lines, not occurrences: a line that names the source twice still adds 1.
int linesNaming(const eng::LogCapture& log, std::string_view source) {
  int n = 0;
  for (const auto& line : log.lines()) n += line.find(source) != std::string::npos;
  return n;
}

// Compares twice: the record read back must equal the original, and writing it again must give the
// same text, which also covers a field that the record's equality might leave out. The ASSERT
// leaves only this helper, so the calling test goes on with its next record.
template <class T>
void expectRoundTrip(const T& record) {
  std::string text = toJson(record);
  auto back = parseRecord<T>(text, "round trip");
  ASSERT_TRUE(back.has_value()) << text;
  EXPECT_EQ(*back, record) << text;
  EXPECT_EQ(toJson(*back), text);
}

// The six texts differ from one another, so a language read into another's field breaks the
// equality, and the Chinese one sends non-ASCII bytes through writer and reader.
LanguageString lang(const char* en) { return {"vi " + std::string(en), en, "中文", "pt", "es", "fr"}; }

}  // namespace

TEST(RecordJson, TaskFileFieldsUnknownKeysIgnoredMissingKeysKeepInitialValues) {
  auto data = parseRecord<TaskData>(readFixture("tasks_small.json"), "tasks.json");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->version, 7);
  ASSERT_EQ(data->tasks.size(), 2u);
  const Task& t = data->tasks[0];
  EXPECT_EQ(t.id, 101);
  EXPECT_EQ(t.name.en, "Beach day");
  EXPECT_EQ(t.name.vi, "Ngày biển");
  EXPECT_EQ(t.name.fr, "");
  EXPECT_EQ(t.cover, "uploads/task/cover_101.png.bytes");
  EXPECT_EQ(t.require_topic, 3);
  EXPECT_EQ(t.filter_types, (std::vector<int>{1, 4, 19, 6}));
  ASSERT_EQ(t.require_styles.size(), 1u);
  EXPECT_FLOAT_EQ(t.require_styles[0].factor, 0.5f);
  EXPECT_EQ(t.in_local, 1);
  // Comparing the whole record, not single fields, shows that everything the second task leaves
  // out kept its initial value.
  EXPECT_EQ(data->tasks[1], (Task{.id = 102, .require_topic = 3, .category_id = 2}));
  EXPECT_EQ(data->types[1].parent_id, 6);
  EXPECT_EQ(data->types[1].lv_unlock_id, 0);
  EXPECT_EQ(data->styles[0].name, "Casual");
}

TEST(RecordJson, EveryRecordRoundTrips) {
  // Values such as 0.1f have no exact binary form, so the writer must put out enough digits for
  // the reader to arrive at the very same float.
  Item item{.id = 5001, .image = "uploads/item/a.png.bytes", .price = 120, .price_unit = 1, .pos_x = 375.5f,
            .pos_y = -12.25f, .styles = {{1, 4.5f}, {2, 0.1f}}, .thumb_top = "uploads/item/black.png.bytes",
            .thumb_bottom = "t", .level_unlock = 3, .in_local = 1, .models = {1, 2}};
  // Includes an item with nothing but an id and a type with no items, so default values and empty
  // lists have to survive too.
  expectRoundTrip(ItemData{.version = 4, .types = {ItemType(1, {item, Item{.id = 7}}), ItemType(19, {})}});
  expectRoundTrip(TaskData{.version = 2,
                           .tasks = {Task{.id = 1, .name = lang("A"), .description = lang("B"), .cover = "c",
                                          .background = "b", .require_topic = 3, .category_id = 2,
                                          .require_styles = {{1, 1.5f}}, .filter_types = {1, 2},
                                          .group_level_id = 9, .in_local = 1}},
                           .types = {Types{6, "Accessory", "plain", 2, 0, 50, 7}},
                           .styles = {{1, "Cute"}}});
  expectRoundTrip(TopicData{{Topic{3, "Beach", "uploads/topic/3.png.bytes", 1, lang("Beach"), 4, {"ALL", "IN"},
                                   {{1, 1.25f}, {4, 0.75f}}}}});
  expectRoundTrip(ModelData{{Model{1, "m", "i", "t", {{19, "uploads/d/hair.png.bytes", 370.f, 200.5f}}, 2}}});
  expectRoundTrip(GroupTaskLevelData{{GroupTaskLevel{1, 0, 99999, 20, 10, 30, 0.35f, 150}}});
  expectRoundTrip(GroupTypeLevelData{{GroupTypeLevel{2, "n", 5}}});
  expectRoundTrip(GroupTopicLevelData{{GroupTopicLevel{3, "n", 12}}});
  expectRoundTrip(ChangeLog{{{"export/tasks.json", 12}}});
  expectRoundTrip(SortItemData{3, 4});
  expectRoundTrip(DailyMissionData{{MissionByDay{1, 50, "HARD", {Mission{10, "SOFT", 3, "Win 3", "WIN_XXX_MATCHES"}}}},
                                   {"WIN_XXX_MATCHES", "TAKE_XXX_PHOTO"}});
  expectRoundTrip(RoadMapPrizeData{{RoadMapPrize{5, 1, "RANDOM_ITEM"}}});
  expectRoundTrip(DailySpinData{{DailySpinRewardData{"SOFT", 100, 30, "coin"}}});
  expectRoundTrip(ChestRewardData{{Reward("ITEM", 1), Reward("HARD", 5)}});
  expectRoundTrip(PackageDetail{{FreeData{1, 200, "SOFT", 3600}}});
  expectRoundTrip(ListRewardsEventModel{{RewardsEventModel{1, 3, 50, 500}}});
  EventModel ev{.event_id = 12, .name = "Gala", .description = "d", .topic_id = 8, .min_score = 1, .max_score = 99,
                .banner = "b", .icon = "i", .thumb = "t", .bg_color = "#FFAA00", .level_unlock = 5,
                .unlock_by_gem = 10, .unlock_by_ticket = 100, .unlock_by_ads = 1, .entry_fee_gem = 2,
                .entry_by_ads = 1, .countries = {"ALL"}, .start_date = 1766448000, .end_date = 2147483647,
                .vip = 1, .rewards = {{1, 1, 100, 1000}}};
  // The second list holds a default-made event beside the full one, so unset fields are covered in
  // the same document.
  expectRoundTrip(EventMode{{ev}, {ev, EventModel{}}});
  expectRoundTrip(TimeData{"2026-12-23T01:00:00", 1766451600});
  expectRoundTrip(VersionControl{"1.2.0", "1.0.0"});
}

// What counts is the value, not how it is spelt: 3.0 is whole and fits an int, and 7 fits a float.
// The price is the lowest int32, so the range check has to include its end; one less is refused in
// the malformed table below.
TEST(RecordJson, NumbersConvertOnlyWhenExact) {
  auto ok = parseRecord<Item>(R"({"id": 3.0, "price": -2147483648, "pos_x": 7, "pos_y": -0.5})", "item");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->id, 3);
  EXPECT_EQ(ok->price, -2147483648);
  EXPECT_FLOAT_EQ(ok->pos_x, 7.f);
  EXPECT_FLOAT_EQ(ok->pos_y, -0.5f);
}

// Each of these is a failure: nothing comes back and exactly one line names the document.
TEST(RecordJson, MalformedDocumentsFailWithOneLogLine) {
  // The first text never closes its brackets. The second is balanced, valid JSON, so a missing
  // bracket can't be the reason it fails.
  std::string deep(5000, '[');
  std::string deepInField = R"({"tasks": )" + std::string(200, '[') + std::string(200, ']') + "}";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty text", ""},
      {"only spaces", "   "},
      {"truncated", R"({"version": 3, "tasks": [{"id": 1, "name": {"en": "A")"},
      {"trailing garbage", R"({"version": 3} x)"},
      {"top-level array", R"([{"version": 3}])"},
      {"top-level number", "42"},
      {"top-level string", R"("tasks")"},
      {"text for an int", R"({"version": "3"})"},
      {"bool for an int", R"({"version": true})"},
      {"null for an int", R"({"version": null})"},
      {"fraction for an int", R"({"version": 1.5})"},
      {"int above int32", R"({"version": 2147483648})"},
      {"int below int32", R"({"version": -2147483649})"},
      {"huge unsigned", R"({"version": 18446744073709551615})"},
      {"huge decimal", R"({"version": 1e300})"},
      {"object for a list", R"({"tasks": {"id": 1}})"},
      {"wrong element in a list", R"({"tasks": [{"id": 1}, 7]})"},
      {"text for a nested record", R"({"tasks": [{"name": "Beach"}]})"},
      {"number for text deep inside", R"({"tasks": [{"name": {"en": 5}}]})"},
      {"text in an int list", R"({"tasks": [{"filter_types": [1, "2"]}]})"},
      {"float overflow", R"({"tasks": [{"require_styles": [{"factor": 1e39}]}]})"},
      {"deep nesting", deep},
      {"deep nesting under a known key", deepInField},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case keeps one case's lines out of the next one's count.
    eng::LogCapture log;
    EXPECT_FALSE(parseRecord<TaskData>(c.text, "tasks.json")) << c.name;
    EXPECT_EQ(linesNaming(log, "tasks.json"), 1) << c.name;
    // Together the two counts say that the single line logged is the one naming the document; the
    // first alone would let unrelated lines through.
    EXPECT_EQ(log.lines().size(), 1u) << c.name;
  }
}

TEST(RecordJson, FailureLineSaysWhereTheValueWas) {
  eng::LogCapture log;
  // The first task is valid, so the path has to show the failing element's real position, counted
  // from 0: tasks[1], then the field names joined by dots.
  EXPECT_FALSE(parseRecord<TaskData>(R"({"tasks": [{"id": 1}, {"name": {"en": 5}}]})", "tasks.json"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("tasks[1].name.en"), std::string::npos) << log.lines()[0];
}

TEST(RecordJson, ArraySettingsAreWrappedIntoTheirRootRecord) {
  // A bare array becomes the root record's member named by the second argument. The group levels
  // further down arrive as an object that already has that member, and are read as they are.
  auto topics = parseWrappedRecord<TopicData>(R"([{"id": 3, "countries": ["ALL"]}, {"id": 4}])", "topics",
                                              "topics_data");
  ASSERT_TRUE(topics);
  ASSERT_EQ(topics->topics.size(), 2u);
  EXPECT_EQ(topics->topics[1].id, 4);
  auto levels = parseWrappedRecord<GroupTaskLevelData>(R"({"groupTaskLevels": [{"id": 2, "randomFactor": 0.5}]})",
                                                       "groupTaskLevels", "group_level_data");
  ASSERT_TRUE(levels);
  EXPECT_FLOAT_EQ(levels->groupTaskLevels[0].randomFactor, 0.5f);

  eng::LogCapture log;
  EXPECT_FALSE(parseWrappedRecord<ModelData>(R"("models")", "models", "models"));
  EXPECT_FALSE(parseWrappedRecord<ModelData>(R"([{"id": "1"}])", "models", "models"));
  // One capture spans both failures, hence two lines: a plain string is neither of the accepted
  // shapes, and wrapping an array does not relax the type checks on its elements.
  EXPECT_EQ(linesNaming(log, "models"), 2);
}

TEST(OutfitFile, IntegerKeysWrittenAsTextAndVersionDefault) {
  auto data = parseListOutfitData(readFixture("outfit_small.json"), "outfit_3.json");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->version, -1);
  EXPECT_EQ(data->topics, 3);
  ASSERT_EQ(data->list_outfit_good.size(), 1u);
  // JSON object keys are always strings, so the parser turns "1" and "4" into the integer keys of
  // the outfit map.
  EXPECT_EQ(data->list_outfit_good[0], (Outfit{{1, 1005}, {4, 4002}}));
  ASSERT_EQ(data->list_outfit_bad.size(), 2u);
  // An empty outfit stays in the list as an entry of its own.
  EXPECT_TRUE(data->list_outfit_bad[0].empty());

  // Moved off the default of -1, so the comparison fails if the writer leaves the version out.
  data->version = 9;
  auto back = parseListOutfitData(toJson(*data), "outfit_3.json");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *data);
}

TEST(OutfitFile, MalformedOutfitsFail) {
  // Keys must be integers to their last character, so "1x" is refused and not read as 1. The large
  // numbers test the range: 4294967296 is 2 to the 32nd and would turn into 0 if cut to 32 bits.
  const char* cases[] = {
      "",
      "[]",
      R"({"version": "2"})",
      R"({"list_outfit_good": {"1": 2}})",
      R"({"list_outfit_good": [[1, 2]]})",
      R"({"list_outfit_good": [{"one": 2}]})",
      R"({"list_outfit_good": [{"1x": 2}]})",
      R"({"list_outfit_bad": [{"1": "2"}]})",
      R"({"list_outfit_bad": [{"1": 4294967296}]})",
      R"({"list_outfit_bad": [{"99999999999": 1}]})",
      R"({"list_outfit_bad": [{"1": 1}])",
  };
  for (const char* text : cases) {
    eng::LogCapture log;
    EXPECT_FALSE(parseListOutfitData(text, "outfit_3.json")) << text;
    EXPECT_EQ(linesNaming(log, "outfit_3.json"), 1) << text;
  }
}

TEST(RecordJson, NestingDepthIgnoresBracketsInsideStrings) {
  // The object is level 1, its array 2, and both [1] and the inner object reach 3; the brackets in
  // the text don't count.
  EXPECT_EQ(jsonNestingDepth(R"({"a": [[1], {"b": "[[[[{{{"}]})"), 3);
  // An escaped quote does not end the string. If it did, the four brackets after it would count
  // and the result would be 5.
  EXPECT_EQ(jsonNestingDepth(R"({"a": "\"[[[["})"), 1);
  std::string atLimit = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  EXPECT_EQ(jsonNestingDepth(atLimit), kMaxJsonDepth);
  // At the limit the document still parses (and then fails only on its shape).
  eng::LogCapture log;
  // The limit is inclusive, so this text gets past the depth check. The words "top level" in the
  // log line tell the failure on shape from one on depth.
  EXPECT_FALSE(parseRecord<TaskData>(atLimit, "tasks.json"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("top level"), std::string::npos) << log.lines()[0];
}
