/*
 * Gives each listed record a visitFields overload that calls a visitor once per field with the
 * JSON key and a reference to the field. The visitor decides what happens: the reader fills the
 * reference, the writer reads from it, and both call visitFields again when a field is itself a
 * record or a list of records. The StrictRecord concept at the end asks whether such an overload
 * exists, which is how the templates of RecordJson.h accept or refuse a type.
 */
#pragma once
// The field list of every strictly read record, in writing order: one table drives both the
// reader and the writer, so a field added here is read and written alike.
#include "game/data/catalog/Records.h"

namespace stylora {

// The key is the field name turned into text, so renaming a field in Records.h also renames its
// JSON key, and documents written with the old key then leave the field at its initial value. The
// macro expects the record to be called r and the visitor v.
#define STYLORA_F(name) v(#name, r.name)

// The same visitor object is called for field after field, so what it keeps by reference carries
// over; the reader uses this to skip the remaining fields after a failure.
template <class V> void visitFields(LanguageString& r, V&& v) {
  STYLORA_F(vi); STYLORA_F(en); STYLORA_F(cn); STYLORA_F(pt); STYLORA_F(es); STYLORA_F(fr);
}
template <class V> void visitFields(Filter& r, V&& v) { STYLORA_F(id); STYLORA_F(factor); }
template <class V> void visitFields(Info& r, V&& v) { STYLORA_F(id); STYLORA_F(name); }
// name and description are records of their own, so the reader goes one level deeper here and a
// wrong value is reported as, say, tasks[3].name.vi.
template <class V> void visitFields(Task& r, V&& v) {
  STYLORA_F(id); STYLORA_F(name); STYLORA_F(description); STYLORA_F(cover); STYLORA_F(background);
  STYLORA_F(require_topic); STYLORA_F(category_id); STYLORA_F(require_styles); STYLORA_F(filter_types);
  STYLORA_F(group_level_id); STYLORA_F(in_local);
}
template <class V> void visitFields(Types& r, V&& v) {
  STYLORA_F(id); STYLORA_F(name); STYLORA_F(category); STYLORA_F(lv_unlock_id); STYLORA_F(parent_id);
  STYLORA_F(order_layer); STYLORA_F(order_num);
}
// The order here is the order of keys in written text. Reading looks keys up by name, so there the
// order only settles which of several wrong values is reported.
template <class V> void visitFields(TaskData& r, V&& v) {
  STYLORA_F(version); STYLORA_F(tasks); STYLORA_F(types); STYLORA_F(styles);
}
template <class V> void visitFields(ItemPoint& r, V&& v) { STYLORA_F(id); STYLORA_F(score); }
template <class V> void visitFields(Item& r, V&& v) {
  STYLORA_F(id); STYLORA_F(image); STYLORA_F(price); STYLORA_F(price_unit); STYLORA_F(pos_x); STYLORA_F(pos_y);
  STYLORA_F(styles); STYLORA_F(thumb_top); STYLORA_F(thumb_bottom); STYLORA_F(level_unlock); STYLORA_F(in_local);
  STYLORA_F(models);
}
template <class V> void visitFields(ItemType& r, V&& v) { STYLORA_F(type); STYLORA_F(items); }
template <class V> void visitFields(ItemData& r, V&& v) { STYLORA_F(version); STYLORA_F(types); }
template <class V> void visitFields(Topic& r, V&& v) {
  STYLORA_F(id); STYLORA_F(name); STYLORA_F(image); STYLORA_F(in_local); STYLORA_F(locale);
  STYLORA_F(group_level_id); STYLORA_F(countries); STYLORA_F(factor_types);
}
template <class V> void visitFields(TopicData& r, V&& v) { STYLORA_F(topics); }
template <class V> void visitFields(DefaultItem& r, V&& v) {
  STYLORA_F(type_id); STYLORA_F(image); STYLORA_F(pos_x); STYLORA_F(pos_y);
}
template <class V> void visitFields(Model& r, V&& v) {
  STYLORA_F(id); STYLORA_F(name); STYLORA_F(image); STYLORA_F(thumb); STYLORA_F(default_items); STYLORA_F(sort_order);
}
template <class V> void visitFields(ModelData& r, V&& v) { STYLORA_F(models); }
template <class V> void visitFields(GroupTopicLevel& r, V&& v) { STYLORA_F(id); STYLORA_F(name); STYLORA_F(level); }
template <class V> void visitFields(GroupTopicLevelData& r, V&& v) { STYLORA_F(groupTopicLevels); }
template <class V> void visitFields(GroupTypeLevel& r, V&& v) { STYLORA_F(id); STYLORA_F(name); STYLORA_F(level); }
template <class V> void visitFields(GroupTypeLevelData& r, V&& v) { STYLORA_F(groupTypeLevels); }
// Keys match letter for letter: winProbility is looked up in exactly this spelling, and any other
// spelling counts as an unknown key.
template <class V> void visitFields(GroupTaskLevel& r, V&& v) {
  STYLORA_F(id); STYLORA_F(from); STYLORA_F(to); STYLORA_F(winProbility); STYLORA_F(winWeight);
  STYLORA_F(loseWeight); STYLORA_F(randomFactor); STYLORA_F(reward);
}
template <class V> void visitFields(GroupTaskLevelData& r, V&& v) { STYLORA_F(groupTaskLevels); }
template <class V> void visitFields(DataVersion& r, V&& v) { STYLORA_F(file); STYLORA_F(version); }
template <class V> void visitFields(ChangeLog& r, V&& v) { STYLORA_F(changeLogs); }
template <class V> void visitFields(SortItemData& r, V&& v) { STYLORA_F(level); STYLORA_F(itemCount); }
template <class V> void visitFields(Mission& r, V&& v) {
  STYLORA_F(rewardValue); STYLORA_F(rewardType); STYLORA_F(require); STYLORA_F(title); STYLORA_F(missionType);
}
template <class V> void visitFields(MissionByDay& r, V&& v) {
  STYLORA_F(day); STYLORA_F(rewardValue); STYLORA_F(rewardType); STYLORA_F(missions);
}
template <class V> void visitFields(DailyMissionData& r, V&& v) { STYLORA_F(listMissionByDay); STYLORA_F(typeOfMissions); }
template <class V> void visitFields(RoadMapPrize& r, V&& v) { STYLORA_F(level); STYLORA_F(rewardValue); STYLORA_F(rewardType); }
template <class V> void visitFields(RoadMapPrizeData& r, V&& v) { STYLORA_F(roadMapPrize); }
template <class V> void visitFields(DailySpinRewardData& r, V&& v) {
  STYLORA_F(reward_type); STYLORA_F(value); STYLORA_F(ratio); STYLORA_F(type);
}
template <class V> void visitFields(DailySpinData& r, V&& v) { STYLORA_F(dailySpinRewardData); }
template <class V> void visitFields(Reward& r, V&& v) { STYLORA_F(reward_type); STYLORA_F(value); }
template <class V> void visitFields(ChestRewardData& r, V&& v) { STYLORA_F(chestRewards); }
template <class V> void visitFields(FreeData& r, V&& v) {
  STYLORA_F(id); STYLORA_F(value); STYLORA_F(currency_type); STYLORA_F(cooldown_time);
}
template <class V> void visitFields(PackageDetail& r, V&& v) { STYLORA_F(free_data); }
// This one overload serves both parents of the record, ListRewardsEventModel and EventModel.
template <class V> void visitFields(RewardsEventModel& r, V&& v) {
  STYLORA_F(from); STYLORA_F(to); STYLORA_F(reward_gem); STYLORA_F(reward_ticket);
}
template <class V> void visitFields(ListRewardsEventModel& r, V&& v) { STYLORA_F(rewards); }
// A field of the struct that is left out here still compiles, but it keeps its initial value on
// reading and is absent from written text. A listed field needs a type the reader handles: int,
// float, text, a vector of these, or another listed record.
template <class V> void visitFields(EventModel& r, V&& v) {
  STYLORA_F(event_id); STYLORA_F(name); STYLORA_F(description); STYLORA_F(topic_id); STYLORA_F(min_score);
  STYLORA_F(max_score); STYLORA_F(banner); STYLORA_F(icon); STYLORA_F(thumb); STYLORA_F(bg_color);
  STYLORA_F(level_unlock); STYLORA_F(unlock_by_gem); STYLORA_F(unlock_by_ticket); STYLORA_F(unlock_by_ads);
  STYLORA_F(entry_fee_gem); STYLORA_F(entry_by_ads); STYLORA_F(countries); STYLORA_F(start_date);
  STYLORA_F(end_date); STYLORA_F(vip); STYLORA_F(rewards);
}
template <class V> void visitFields(EventMode& r, V&& v) { STYLORA_F(current); STYLORA_F(next); }
template <class V> void visitFields(TimeData& r, V&& v) { STYLORA_F(datetime); STYLORA_F(unixtime); }
template <class V> void visitFields(VersionControl& r, V&& v) { STYLORA_F(lastestVersion); STYLORA_F(minVersion); }

#undef STYLORA_F

// A record the strict reader and the writer know field by field.
template <class T>
concept StrictRecord = requires(T& r) { visitFields(r, [](const char*, auto&) {}); };

}  // namespace stylora
