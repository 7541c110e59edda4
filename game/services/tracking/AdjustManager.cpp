/*
 * Sends a fixed set of named events and ad revenue to the attribution back end. Waking starts the
 * back end with a callback, and that callback reports the opening events once attribution arrives.
 * The named helpers build their parameters and go through PushEvent, which turns the enum value
 * into the event's text; revenue takes a separate call. IsPushFirstOpenEvent links the callback
 * with onStart.
 */
#include "game/services/tracking/AdjustManager.h"

#include "engine/core/Log.h"

namespace stylora {

// TokenFor looks tokens up by this same text, so a spelling changed here must also change in the
// token table, or the event no longer finds its token.
std::string_view adjustEventText(AdjustEventName name) {
  switch (name) {
    case AdjustEventName::session_start: return "session_start";
    case AdjustEventName::first_open: return "first_open";
    case AdjustEventName::ad_reward_impression: return "ad_reward_impression";
    case AdjustEventName::normal_buy_item_soft: return "normal_buy_item_soft";
    case AdjustEventName::normal_buy_item_hard: return "normal_buy_item_hard";
    case AdjustEventName::normal_buy_item_ad: return "normal_buy_item_ad";
    case AdjustEventName::normal_x3_soft: return "normal_x3_soft";
    case AdjustEventName::change_topic: return "change_topic";
    case AdjustEventName::event_buy_item_hard: return "event_buy_item_hard";
    case AdjustEventName::event_buy_item_soft: return "event_buy_item_soft";
    case AdjustEventName::event_buy_item_ad: return "event_buy_item_ad";
    case AdjustEventName::event_x3_soft: return "event_x3_soft";
  }
  return "";
}

void AdjustManager::onInstanceAwake() { InitSdk(); }

void AdjustManager::InitSdk() {
  auto& attribution = eng::analytics().attribution();
  // Makes a repeated InitSdk harmless: a back end already running is not started again and gets no
  // second callback.
  if (attribution.started()) return;
  if (attribution.settings().appToken.empty())
    eng::logWarning("attribution: no app token in the deployment settings; events are tracked without one");
  // The callback may run after this object is gone. It holds its own share of the alive_ flag,
  // which the destructor sets to false, and tests it before touching `this`.
  attribution.start([alive = alive_, this](const eng::Attribution&) {
    if (*alive) onAttributionChanged();
  });
}

void AdjustManager::onStart() {
  // When attribution arrived before onStart, the callback has already sent session_start, and the
  // flag keeps it from being sent again here.
  if (!IsPushFirstOpenEvent) PushEvent_Session_Start();
}

void AdjustManager::onAttributionChanged() {
  PushEvent_First_Open();
  PushEvent_Session_Start();
  IsPushFirstOpenEvent = true;
}

std::string AdjustManager::TokenFor(AdjustEventName eventName) {
  return eng::analytics().attribution().settings().tokenFor(adjustEventText(eventName));
}

// Leaving the parameters out sends an empty list, so the event still goes out.
void AdjustManager::PushEvent(AdjustEventName eventName, const std::optional<Parameters>& parameters) {
  // The back end attaches TokenFor(eventName) when the record leaves the device.
  eng::analytics().attribution().trackEvent(adjustEventText(eventName), parameters ? *parameters : Parameters{});
}

void AdjustManager::PushEvent_Session_Start() { PushEvent(AdjustEventName::session_start); }
void AdjustManager::PushEvent_First_Open() { PushEvent(AdjustEventName::first_open); }

void AdjustManager::PushEvent_Ad_reward_impression(std::string_view placement) {
  PushEvent(AdjustEventName::ad_reward_impression, Parameters{{"placement", std::string(placement)}});
}

namespace {
// Parameters hold only strings, so the item number is written as decimal text: topic "beach" and
// item 7 give topic_value "beach", then item "7".
AdjustManager::Parameters topicAndItem(std::string_view topic_value, int item) {
  return {{"topic_value", std::string(topic_value)}, {"item", std::to_string(item)}};
}
AdjustManager::Parameters topicOnly(std::string_view topic_value) { return {{"topic_value", std::string(topic_value)}}; }
}  // namespace

void AdjustManager::PushEvent_Normal_buy_item_soft(std::string_view t, int item) {
  PushEvent(AdjustEventName::normal_buy_item_soft, topicAndItem(t, item));
}
void AdjustManager::PushEvent_Event_buy_item_soft(std::string_view t, int item) {
  PushEvent(AdjustEventName::event_buy_item_soft, topicAndItem(t, item));
}
void AdjustManager::PushEvent_Normal_buy_item_hard(std::string_view t, int item) {
  PushEvent(AdjustEventName::normal_buy_item_hard, topicAndItem(t, item));
}
void AdjustManager::PushEvent_Event_buy_item_hard(std::string_view t, int item) {
  PushEvent(AdjustEventName::event_buy_item_hard, topicAndItem(t, item));
}
void AdjustManager::PushEvent_Normal_buy_item_ad(std::string_view t, int item) {
  PushEvent(AdjustEventName::normal_buy_item_ad, topicAndItem(t, item));
}
void AdjustManager::PushEvent_Event_buy_item_ad(std::string_view t, int item) {
  PushEvent(AdjustEventName::event_buy_item_ad, topicAndItem(t, item));
}
// The x3 and change-topic events concern no single item, so they carry the topic alone.
void AdjustManager::PushEvent_Normal_x3_soft(std::string_view t) {
  PushEvent(AdjustEventName::normal_x3_soft, topicOnly(t));
}
void AdjustManager::PushEvent_Event_x3_soft(std::string_view t) {
  PushEvent(AdjustEventName::event_x3_soft, topicOnly(t));
}
void AdjustManager::PushEvent_Change_topic(std::string_view t) {
  PushEvent(AdjustEventName::change_topic, topicOnly(t));
}

// The currency is fixed and nothing is converted, so event_revenue must already be in dollars. No
// AdjustEventName is involved.
void AdjustManager::OnImpression(std::string_view network, double event_revenue, std::string_view ad_type,
                                 std::string_view placement) {
  eng::analytics().attribution().trackAdRevenue(network, event_revenue, ad_type, placement, "USD");
}

}  // namespace stylora
