#pragma once
// The names every sender shares: event names, the common parameter names and their fixed values,
// and the two currency events with their parameter order. A feature's own events use these names
// so the reports of different screens line up.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/services/tracking/TrackingParameter.h"

namespace stylora::tracking {

// Common parameters.
inline constexpr const char* kType = "type";
inline constexpr const char* kAmount = "amount";
inline constexpr const char* kLevel = "level";
inline constexpr const char* kPlacement = "placement";
inline constexpr const char* kTopicValue = "topic_value";
inline constexpr const char* kItem = "item";
inline constexpr const char* kTime = "time";
inline constexpr const char* kAction = "action";
inline constexpr const char* kDay = "day";
inline constexpr const char* kRank = "rank";
inline constexpr const char* kRewardType = "reward_type";
inline constexpr const char* kLoadTime = "load_time";

// Values of "type" and "reward_type".
inline constexpr const char* kCoin = "coin";
inline constexpr const char* kCash = "cash";
inline constexpr const char* kRewardItem = "item";

// Currency events and the other shared events.
inline constexpr const char* kSource = "source";
inline constexpr const char* kSinks = "sinks";
inline constexpr const char* kAdRewardPrompt = "ad_reward_prompt";
inline constexpr const char* kAdRewardCompleted = "ad_reward_completed";
inline constexpr const char* kAdImpression = "ad_impression";
inline constexpr const char* kImpressionAdsRevenue = "Impression_Ads_Revenue";
// "d0_ad_reward_<n>imps" for n = 1..20.
std::string d0AdRewardImpressions(int n);

// "placement" values of the currency events.
namespace placement {
inline constexpr const char* kDailyMission = "daily_mission";
inline constexpr const char* kSpin = "spin";
inline constexpr const char* kChest = "chest";
inline constexpr const char* kOpenChest = "open_chest";
inline constexpr const char* kRoadmapReward = "roadmap_reward";
inline constexpr const char* kNormalResult = "normal_result";
inline constexpr const char* kEventResult = "event_result";
inline constexpr const char* kEventRankingReward = "event_ranking_reward";
inline constexpr const char* kNormalBuyItem = "normal_buy_item";
inline constexpr const char* kEventBuyItem = "event_buy_item";
inline constexpr const char* kEventJoin = "event_join";
inline constexpr const char* kEventPlay = "event_play";
inline constexpr const char* kVipMember = "vip_member";
}  // namespace placement

// Every event of the index, by sender.
namespace event {
inline constexpr const char* kMainMenuFirstTimeLoaded = "main_menu_first_time_loaded";
inline constexpr const char* kItemsSubmitted = "items_submitted";
inline constexpr const char* kPassLv1 = "pass_lv1";
inline constexpr const char* kPassLv2 = "pass_lv2";
inline constexpr const char* kPassLv3 = "pass_lv3";
inline constexpr const char* kPassLv5 = "pass_lv5";
inline constexpr const char* kPassLv10 = "pass_lv10";
inline constexpr const char* kPassLv20 = "pass_lv20";
inline constexpr const char* kNormalStartMatch = "normal_start_match";
inline constexpr const char* kChestShow = "chest_show";
inline constexpr const char* kChestOutOfKeys = "chest_out_of_keys";
inline constexpr const char* kRoadmapClaim = "roadmap_claim";
inline constexpr const char* kEventClaimReward = "event_claim_reward";
inline constexpr const char* kDailytaskOpen = "dailytask_open";
inline constexpr const char* kDailytaskUnlockedSecretMode = "dailytask_unlocked_secret_mode";
inline constexpr const char* kDailytaskPlaySecretMode = "dailytask_play_secret_mode";
inline constexpr const char* kDailytaskClaimTask = "dailytask_claim_task";
inline constexpr const char* kSpinOpen = "spin_open";
inline constexpr const char* kSpinOutOfTurn = "spin_out_of_turn";
inline constexpr const char* kD1Retention = "d1_retention";
inline constexpr const char* kD3Retention = "d3_retention";
inline constexpr const char* kD7Retention = "d7_retention";
inline constexpr const char* kD14Retention = "d14_retention";
inline constexpr const char* kClickShare = "click_share";
inline constexpr const char* kClickCamera = "click_camera";
inline constexpr const char* kRate5Star = "rate_5star";
inline constexpr const char* kRateNoLike = "rate_no_like";
inline constexpr const char* kRateYesLike = "rate_yes_like";
inline constexpr const char* kRateSendFeedback = "rate_send_feedback";
inline constexpr const char* kRateOpenStore = "rate_open_store";
}  // namespace event

// The "pass_lvN" milestone for a win count, when that count is one (1, 2, 3, 5, 10, 20).
std::optional<std::string> passLevelEvent(int winCount);

// "source": currency earned. Order: type, amount, level, placement, then topic_value and item
// when the sender has them.
std::vector<TrackingParameter> sourceParameters(std::string_view type, std::int64_t amount, std::int64_t level,
                                                std::string_view placement,
                                                std::optional<std::string_view> topicValue = std::nullopt,
                                                std::optional<std::int64_t> item = std::nullopt);
// "sinks": currency spent. Order: type, placement, amount, level, topic_value, then item for buys.
std::vector<TrackingParameter> sinksParameters(std::string_view type, std::string_view placement, std::int64_t amount,
                                               std::int64_t level, std::string_view topicValue,
                                               std::optional<std::int64_t> item = std::nullopt);

// Logs them through LogTrackingEvent (dropped while analytics is unavailable).
void logSource(std::string_view type, std::int64_t amount, std::int64_t level, std::string_view placement,
               std::optional<std::string_view> topicValue = std::nullopt,
               std::optional<std::int64_t> item = std::nullopt);
void logSinks(std::string_view type, std::string_view placement, std::int64_t amount, std::int64_t level,
              std::string_view topicValue, std::optional<std::int64_t> item = std::nullopt);

}  // namespace stylora::tracking
