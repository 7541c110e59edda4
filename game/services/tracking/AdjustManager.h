#pragma once
// Reports the attribution service's small fixed set of events and the ad revenue of rewarded-ad
// impressions. The app token and the per-event tokens are deployment settings held by the
// attribution back end (they join a record only on its way out), so nothing here ever holds or
// logs them.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/analytics/Analytics.h"
#include "engine/scene/SingleInstance.h"

namespace stylora {

enum class AdjustEventName {
  session_start,
  first_open,
  ad_reward_impression,
  normal_buy_item_soft,
  normal_buy_item_hard,
  normal_buy_item_ad,
  normal_x3_soft,
  change_topic,
  event_buy_item_hard,
  event_buy_item_soft,
  event_buy_item_ad,
  event_x3_soft,
};

// The event's name as the attribution service knows it ("session_start", ...).
std::string_view adjustEventText(AdjustEventName name);

class AdjustManager : public eng::SingleInstance<AdjustManager, true> {
public:
  // Partner parameters in the order they were added.
  using Parameters = std::vector<std::pair<std::string, std::string>>;

  bool IsPushFirstOpenEvent = false;

  void InitSdk();
  void PushEvent(AdjustEventName eventName, const std::optional<Parameters>& parameters = std::nullopt);
  // The token the event will carry: the last matching row of the token table, "" without one.
  static std::string TokenFor(AdjustEventName eventName);

  void PushEvent_Session_Start();
  void PushEvent_First_Open();
  void PushEvent_Ad_reward_impression(std::string_view placement);
  void PushEvent_Normal_buy_item_soft(std::string_view topic_value, int item);
  void PushEvent_Event_buy_item_soft(std::string_view topic_value, int item);
  void PushEvent_Normal_buy_item_hard(std::string_view topic_value, int item);
  void PushEvent_Event_buy_item_hard(std::string_view topic_value, int item);
  void PushEvent_Normal_buy_item_ad(std::string_view topic_value, int item);
  void PushEvent_Event_buy_item_ad(std::string_view topic_value, int item);
  void PushEvent_Normal_x3_soft(std::string_view topic_value);
  void PushEvent_Event_x3_soft(std::string_view topic_value);
  void PushEvent_Change_topic(std::string_view topic_value);

  // The revenue of one ad impression, in US dollars.
  void OnImpression(std::string_view network, double event_revenue, std::string_view ad_type,
                    std::string_view placement);

  void onInstanceAwake() override;
  void onStart() override;
  ~AdjustManager() override { *alive_ = false; }

private:
  void onAttributionChanged();
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace stylora
