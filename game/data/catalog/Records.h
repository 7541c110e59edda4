/*
 * Defines the value types that the JSON readers fill and the indexes copy. Root records such as
 * TaskData, ItemData or EventMode own their children by value in vectors, so copying a root copies
 * everything below it. The initial values matter: they are what a field holds when its key is
 * missing from the document. Equality compares field by field, which lets a record be checked
 * against its own written and reread form.
 */
#pragma once
// The catalog records: the task file, the topic item files, the competitor-outfit files and the
// JSON values of the remote settings. Plain data; JSON keys are the field names exactly, so the
// fields keep the keys' spelling. Reading and writing live in RecordJson.h.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace stylora {

// One text per language. A language missing from the document stays an empty string.
struct LanguageString {
  std::string vi, en, cn, pt, es, fr;
  bool operator==(const LanguageString&) const = default;
};

// A per-type weight in a topic's score (also used as a style filter on tasks).
struct Filter {
  int id = 0;
  // Compared exactly by operator==. That still holds after writing and rereading, since the writer
  // emits a decimal that gives back the same float.
  float factor = 0.f;
  bool operator==(const Filter&) const = default;
};

struct Info {
  int id = 0;
  std::string name;
  bool operator==(const Info&) const = default;
};

struct Task {
  int id = 0;
  LanguageString name;
  LanguageString description;
  std::string cover;
  std::string background;
  int require_topic = 0;
  int category_id = 0;
  // A list of objects with id and factor, unlike filter_types below, which is a list of bare
  // numbers. Exchanging the two forms in a document fails the read.
  std::vector<Filter> require_styles;
  std::vector<int> filter_types;
  int group_level_id = 0;
  int in_local = 0;
  bool operator==(const Task&) const = default;
};

// One record despite the plural name; TaskData holds the list and indexTypes keys it by id.
struct Types {
  int id = 0;
  std::string name;
  std::string category;
  int lv_unlock_id = 0;
  int parent_id = 0;
  int order_layer = 0;
  int order_num = 0;
  bool operator==(const Types&) const = default;
};

struct TaskData {
  // A file without a version reads as 0 here, whereas ListOutfitData starts at -1.
  int version = 0;
  std::vector<Task> tasks;
  std::vector<Types> types;
  std::vector<Info> styles;
  bool operator==(const TaskData&) const = default;
};

struct ItemPoint {
  int id = 0;
  float score = 0.f;
  bool operator==(const ItemPoint&) const = default;
};

struct Item {
  int id = 0;
  std::string image;
  int price = 0;
  int price_unit = 0;
  // Positions may be written as whole or decimal numbers, while price and the other int fields
  // refuse a fraction.
  float pos_x = 0.f;
  float pos_y = 0.f;
  std::vector<ItemPoint> styles;
  std::string thumb_top;
  std::string thumb_bottom;
  int level_unlock = 0;
  int in_local = 0;
  std::vector<int> models;
  bool operator==(const Item&) const = default;
};

struct ItemType {
  int type = 0;
  std::vector<Item> items;
  // Has to be spelled out because the constructor below suppresses the implicit one, and the
  // reader creates list elements by default before filling them.
  ItemType() = default;
  ItemType(int type_, std::vector<Item> items_) : type(type_), items(std::move(items_)) {}
  bool operator==(const ItemType&) const = default;
};

struct ItemData {
  int version = 0;
  std::vector<ItemType> types;
  bool operator==(const ItemData&) const = default;
};

// type id -> item id of one ready-made competitor outfit.
using Outfit = std::map<int, int>;

// Not in the field table, because the outfit maps have numbers as keys. A field added here must
// also be added by hand to parseListOutfitData and to the matching toJson.
struct ListOutfitData {
  int version = -1;  // a file without a version is older than any stored one
  // A single number here, not a list as in TopicData.
  int topics = 0;
  std::vector<Outfit> list_outfit_good;
  std::vector<Outfit> list_outfit_bad;
  bool operator==(const ListOutfitData&) const = default;
};

struct Topic {
  int id = 0;
  std::string name;
  std::string image;
  int in_local = 0;
  LanguageString locale;
  int group_level_id = 0;
  // Matched by offeredIn, so a topic whose list is missing or empty is offered in no country
  // unless the caller treats that case separately.
  std::vector<std::string> countries;
  // Can be indexed by Filter id with indexFactors; if an id repeats within the list, the first
  // factor counts.
  std::vector<Filter> factor_types;
  bool operator==(const Topic&) const = default;
};

struct TopicData {
  std::vector<Topic> topics;
  bool operator==(const TopicData&) const = default;
};

struct DefaultItem {
  int type_id = 0;
  std::string image;
  float pos_x = 0.f;
  float pos_y = 0.f;
  bool operator==(const DefaultItem&) const = default;
};

struct Model {
  int id = 0;
  std::string name;
  std::string image;
  std::string thumb;
  std::vector<DefaultItem> default_items;
  // Plain data as far as indexModels is concerned: the index keeps the order of the list and does
  // not sort by this.
  int sort_order = 0;
  bool operator==(const Model&) const = default;
};

struct ModelData {
  std::vector<Model> models;
  bool operator==(const ModelData&) const = default;
};

struct GroupTopicLevel {
  int id = 0;
  std::string name;
  int level = 0;
  bool operator==(const GroupTopicLevel&) const = default;
};

struct GroupTopicLevelData {
  std::vector<GroupTopicLevel> groupTopicLevels;
  bool operator==(const GroupTopicLevelData&) const = default;
};

struct GroupTypeLevel {
  int id = 0;
  std::string name;
  int level = 0;
  bool operator==(const GroupTypeLevel&) const = default;
};

struct GroupTypeLevelData {
  std::vector<GroupTypeLevel> groupTypeLevels;
  bool operator==(const GroupTypeLevelData&) const = default;
};

// A difficulty band chosen by the win count.
struct GroupTaskLevel {
  int id = 0;
  // Both bounds are inclusive in bandForWins. A band with neither key in the document is 0 to 0
  // and matches only a win count of 0.
  int from = 0;
  int to = 0;
  int winProbility = 0;
  int winWeight = 0;
  int loseWeight = 0;
  float randomFactor = 0.f;
  int reward = 0;
  bool operator==(const GroupTaskLevel&) const = default;
};

struct GroupTaskLevelData {
  std::vector<GroupTaskLevel> groupTaskLevels;
  bool operator==(const GroupTaskLevelData&) const = default;
};

struct DataVersion {
  // May carry a folder; indexChangeLog strips it and uses the last path component as the key.
  std::string file;
  int version = 0;
  bool operator==(const DataVersion&) const = default;
};

struct ChangeLog {
  std::vector<DataVersion> changeLogs;
  bool operator==(const ChangeLog&) const = default;
};

struct SortItemData {
  int level = 0;
  int itemCount = 0;
  bool operator==(const SortItemData&) const = default;
};

struct Mission {
  int rewardValue = 0;
  std::string rewardType;
  int require = 0;
  std::string title;
  std::string missionType;
  bool operator==(const Mission&) const = default;
};

// The day has a reward of its own, apart from the reward each of its missions carries.
struct MissionByDay {
  int day = 0;
  int rewardValue = 0;
  std::string rewardType;
  std::vector<Mission> missions;
  bool operator==(const MissionByDay&) const = default;
};

struct DailyMissionData {
  std::vector<MissionByDay> listMissionByDay;
  std::vector<std::string> typeOfMissions;
  bool operator==(const DailyMissionData&) const = default;
};

struct RoadMapPrize {
  int level = 0;
  int rewardValue = 0;
  std::string rewardType;
  bool operator==(const RoadMapPrize&) const = default;
};

struct RoadMapPrizeData {
  std::vector<RoadMapPrize> roadMapPrize;
  bool operator==(const RoadMapPrizeData&) const = default;
};

struct DailySpinRewardData {
  std::string reward_type;
  int value = 0;
  int ratio = 0;
  std::string type;
  bool operator==(const DailySpinRewardData&) const = default;
};

struct DailySpinData {
  std::vector<DailySpinRewardData> dailySpinRewardData;
  bool operator==(const DailySpinData&) const = default;
};

struct Reward {
  std::string reward_type;
  int value = 0;
  // Needed beside the two-argument constructor for the same reason as in ItemType: ChestRewardData
  // is read into default-made elements.
  Reward() = default;
  Reward(std::string reward_type_, int value_) : reward_type(std::move(reward_type_)), value(value_) {}
  bool operator==(const Reward&) const = default;
};

struct ChestRewardData {
  std::vector<Reward> chestRewards;
  bool operator==(const ChestRewardData&) const = default;
};

struct FreeData {
  int id = 0;
  int value = 0;
  std::string currency_type;
  int cooldown_time = 0;
  bool operator==(const FreeData&) const = default;
};

// The setting "package_detail": only its free offers are read.
struct PackageDetail {
  std::vector<FreeData> free_data;
  bool operator==(const PackageDetail&) const = default;
};

// Used both in ListRewardsEventModel and directly inside EventModel, so a changed field affects
// both documents.
struct RewardsEventModel {
  int from = 0;
  int to = 0;
  int reward_gem = 0;
  int reward_ticket = 0;
  bool operator==(const RewardsEventModel&) const = default;
};

struct ListRewardsEventModel {
  std::vector<RewardsEventModel> rewards;
  bool operator==(const ListRewardsEventModel&) const = default;
};

struct EventModel {
  int event_id = 0;
  std::string name;
  std::string description;
  int topic_id = 0;
  int min_score = 0;
  int max_score = 0;
  std::string banner;
  std::string icon;
  std::string thumb;
  std::string bg_color;
  int level_unlock = 0;
  int unlock_by_gem = 0;
  int unlock_by_ticket = 0;
  int unlock_by_ads = 0;
  int entry_fee_gem = 0;
  int entry_by_ads = 0;
  std::vector<std::string> countries;
  // A whole number within the 32-bit range, like every int field. Date text here fails the whole
  // EventMode document, not just this event.
  int start_date = 0;
  int end_date = 0;
  int vip = 0;
  std::vector<RewardsEventModel> rewards;
  bool operator==(const EventModel&) const = default;
};

// Either list may be missing and is then empty; that is not a failure.
struct EventMode {
  std::vector<EventModel> current;
  std::vector<EventModel> next;
  bool operator==(const EventMode&) const = default;
};

// Reply of the network-time service.
struct TimeData {
  std::string datetime;
  // Values up to 2147483647 are read; a larger one makes the whole reply fail.
  int unixtime = 0;
  bool operator==(const TimeData&) const = default;
};

// The setting "version_control" (the update check).
struct VersionControl {
  // Versions are text and must be quoted in the document: a bare 1.2 is refused as a decimal
  // number.
  std::string lastestVersion;
  std::string minVersion;
  bool operator==(const VersionControl&) const = default;
};

}  // namespace stylora
