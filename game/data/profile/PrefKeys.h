#pragma once
// Preference keys that more than one feature reads or writes, in one place so a key is never
// spelled two ways. Keys private to one feature stay with that feature. Per-id keys are a prefix
// followed by the id in decimal.
namespace stylora::PrefKeys {

inline constexpr const char* FIRST_TIME_PLAYGAME = "FIRST_TIME_PLAYGAME";
inline constexpr const char* IS_TUT_DONE = "IS_TUT_DONE";  // bool
inline constexpr const char* NUMBER_MATCH_PLAYED_COUNT = "NUMBER_MATCH_PLAYED_COUNT";
inline constexpr const char* LAST_TOPIC = "LAST_TOPIC";
inline constexpr const char* LANGUAGE = "LANGUAGE";          // text, default "EN"
inline constexpr const char* LAST_COUNTRY = "LAST_COUNTRY";  // text, default "ALL"
inline constexpr const char* UUID_KEY = "UUID_KEY";          // text
inline constexpr const char* FIRST_WIN = "FIRST_WIN";        // bool, default true
inline constexpr const char* HIGHEST_SCORE = "HIGHEST_SCORE";
inline constexpr const char* PREVIOUS_MATCH = "PREVIOUS_MATCH";
inline constexpr const char* LAST_TIME_CLAIM_FREE_ADS = "LAST_TIME_CLAIM_FREE_ADS";
inline constexpr const char* FIRST_TIME_JOIN_GAME = "FIRST_TIME_JOIN_GAME";
inline constexpr const char* SpecialRewardValue = "SpecialRewardValue";
inline constexpr const char* isSpecialPlay = "isSpecialPlay";  // bool
inline constexpr const char* OUTFIT_LOADED_VERSION = "OUTFIT_LOADED_VERSION_";            // + topic id, default -1
inline constexpr const char* COMPETITOR_GOOD_OUTFIT_USED = "COMPETITOR_GOOD_OUTFIT_USED_";  // + topic id, int list
inline constexpr const char* COMPETITOR_BAD_OUTFIT_USED = "COMPETITOR_BAD_OUTFIT_USED_";    // + topic id, int list
inline constexpr const char* EVENT_TUTSHOW = "EVENT_TUTSHOW";              // bool
inline constexpr const char* DAILY_SPIN_TUT_SHOW = "DAILY_SPIN_TUT_SHOW";  // bool
inline constexpr const char* WIN_MATCH_ROW_VALUE = "WIN_MATCH_ROW_VALUE";

// Daily-mission progress counters; a mission's claim flag is its counter's key + CLAIM_SUFFIX.
inline constexpr const char* BUY_XXX_ITEM_SOFT = "BUY_XXX_ITEM_SOFT";
inline constexpr const char* BUY_XXX_ITEM_AD = "BUY_XXX_ITEM_AD";
inline constexpr const char* COMPLETE_XXX_MATCHES = "COMPLETE_XXX_MATCHES";
inline constexpr const char* WIN_XXX_MATCHES = "WIN_XXX_MATCHES";
inline constexpr const char* WIN_XXX_MATCHES_IN_A_ROW = "WIN_XXX_MATCHES_IN_A_ROW";
inline constexpr const char* EARN_XXX_SOFTS = "EARN_XXX_SOFTS";
inline constexpr const char* COLLECT_XXX_POINTS = "COLLECT_XXX_POINTS";
inline constexpr const char* USE_LIPSTICK_IN_XXX_MATCH = "USE_LIPSTICK_IN_XXX_MATCH";
inline constexpr const char* OPEN_XXX_CHESTS = "OPEN_XXX_CHESTS";
inline constexpr const char* SHARE_XXX_TIME = "SHARE_XXX_TIME";
inline constexpr const char* TAKE_XXX_PHOTO = "TAKE_XXX_PHOTO";
inline constexpr const char* CLAIM_SUFFIX = "_CLAIM";

}  // namespace stylora::PrefKeys
