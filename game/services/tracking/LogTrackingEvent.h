#pragma once
// The one entry point every feature reports through. Plain events go to the analytics service at
// once (and, when asked, to the social-network SDK first); events with parameters go only to the
// analytics service, and only while the settings service reported itself available: before that
// they are dropped, not queued. The object itself only makes sure the player has an analytics id.
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/SingleInstance.h"
#include "game/data/profile/PrefKeys.h"
#include "game/services/tracking/TrackingParameter.h"

namespace stylora {

class GameManager;

class LogTrackingEvent : public eng::SingleInstance<LogTrackingEvent, true> {
public:
  // Preference holding the player's analytics id: a random GUID, written once.
  static constexpr const char* UUID_KEY = PrefKeys::UUID_KEY;

  static void LogEvent(std::string_view eventName, bool pushFB = false);
  static void LogEvent(std::string_view eventName, const std::vector<TrackingParameter>& parameters);
  // Writes the event to the debug log instead of sending it.
  static void DebugEvent(std::string_view eventName, const std::vector<TrackingParameter>& trackingParameters);
  static void DebugEvent(std::string_view eventName);
  // The text DebugEvent logs.
  static std::string DebugText(std::string_view eventName, const std::vector<TrackingParameter>& trackingParameters);

  // The stored id, made now when there is none yet.
  static std::string EnsureUserId();
  // A new random id: 36 lowercase characters, 8-4-4-4-12 hex digits.
  static std::string NewGuid();
  // Parameter events pass the gate only while this holds.
  static bool AnalyticsAvailable();
  // Forwards the profile's "cur_soft", "cur_ticket" and "cur_trophy" to the analytics service
  // (once per profile; harmless to call again).
  static void AttachUserProperties(GameManager& profile);

  void onInstanceAwake() override;
  ~LogTrackingEvent() override;

private:
  int settingsListener_ = 0;
};

}  // namespace stylora
