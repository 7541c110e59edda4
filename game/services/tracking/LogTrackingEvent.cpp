/*
 * Passes the game's events to the analytics back end and ties them to a stored random player id.
 * On waking, the object makes sure that id exists and then hooks a forwarder onto the profile, at
 * once if there is one and again when the settings are read. The logging functions are static and
 * need no instance, but events with parameters depend on the settings service's status.
 */
#include "game/services/tracking/LogTrackingEvent.h"

#include <algorithm>
#include <cstdint>
#include <random>

#include "engine/analytics/Analytics.h"
#include "engine/core/Log.h"
#include "engine/store/PrefStore.h"
#include "game/data/settings/FirebaseController.h"
#include "game/data/profile/GameManager.h"

namespace stylora {

namespace {

class UserPropertyForwarder : public ProfileObserver {
public:
  void onUserProperty(const std::string& name, const std::string& value) override {
    auto& service = eng::analytics().analytics();
    // The id is set before the property, so the value is recorded under this player even if no
    // event has set the id yet.
    service.setUserId(eng::prefs().getString(LogTrackingEvent::UUID_KEY));
    service.setUserProperty(name, value);
  }
};

UserPropertyForwarder& forwarder() {
  // One static object gives each call the same address, which lets the profile recognise a
  // repeated attach, and it outlives any LogTrackingEvent.
  static UserPropertyForwarder f;
  return f;
}

}  // namespace

bool LogTrackingEvent::AnalyticsAvailable() {
  auto* settings = FirebaseController::instance();
  // No settings controller counts as not available.
  return settings && settings->dependencyStatus == eng::RemoteConfig::kAvailable;
}

// This overload does not test AnalyticsAvailable and does not set the user id.
void LogTrackingEvent::LogEvent(std::string_view eventName, bool pushFB) {
  auto& backend = eng::analytics();
  if (pushFB) backend.social().logAppEvent(eventName);
  backend.analytics().logEvent(eventName);
}

void LogTrackingEvent::LogEvent(std::string_view eventName, const std::vector<TrackingParameter>& parameters) {
  if (!AnalyticsAvailable()) return;
  auto& service = eng::analytics().analytics();
  service.setUserId(eng::prefs().getString(UUID_KEY));
  std::vector<eng::AnalyticsParam> typed;
  typed.reserve(parameters.size());
  // Only the typed parameter is sent; the key and value text serve DebugText.
  for (const auto& p : parameters) typed.push_back(p.parameter);
  service.logEvent(eventName, typed);
}

std::string LogTrackingEvent::DebugText(std::string_view eventName,
                                        const std::vector<TrackingParameter>& trackingParameters) {
  std::string text = eng::concat("XXXEVENT: ", eventName, ":");
  for (const auto& p : trackingParameters) text += eng::concat("\n", p.key, ": ", p.value);
  text += "\n";
  return text;
}

void LogTrackingEvent::DebugEvent(std::string_view eventName,
                                  const std::vector<TrackingParameter>& trackingParameters) {
  eng::logDebug(DebugText(eventName, trackingParameters));
}

void LogTrackingEvent::DebugEvent(std::string_view eventName) { eng::logDebug("XXXEVENT: ", eventName, ":"); }

std::string LogTrackingEvent::NewGuid() {
  // The id must differ between installs, so it comes from the system's entropy, not from the
  // game's seeded generator (seeded runs would all share one id).
  std::random_device device;
  // The standard does not allow uint8_t as the distribution's type, so it draws unsigned values
  // and narrows them.
  std::uniform_int_distribution<unsigned> byte(0, 255);
  uint8_t b[16];
  for (auto& x : b) x = uint8_t(byte(device));
  // Keeps the low four bits and forces the high ones to 4: 0xAB becomes 0x4B.
  b[6] = uint8_t((b[6] & 0x0F) | 0x40);  // version 4
  // Forces the top two bits to 10: 0xFF becomes 0xBF, so this group starts with 8, 9, a or b.
  b[8] = uint8_t((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // A dash before bytes 4, 6, 8 and 10 gives the 8-4-4-4-12 grouping: 32 digits and 4 dashes
    // fill the 36 reserved characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[b[i] >> 4]);
    out.push_back(hex[b[i] & 0x0F]);
  }
  return out;
}

std::string LogTrackingEvent::EnsureUserId() {
  std::string id = eng::prefs().getString(UUID_KEY);
  // An id already stored is returned untouched; replacing it would make the player look like a new
  // one.
  if (!id.empty()) return id;
  id = NewGuid();
  eng::prefs().setString(UUID_KEY, id);
  return id;
}

void LogTrackingEvent::AttachUserProperties(GameManager& profile) {
  profile.addObserver(&forwarder());  // the profile keeps one copy of an observer
}

void LogTrackingEvent::onInstanceAwake() {
  EnsureUserId();
  if (GameManager::instance()) AttachUserProperties(*GameManager::instance());
  // The profile may be made after this object; the properties are sent only once the settings are
  // read, so attaching then is in time.
  settingsListener_ = FirebaseController::settingsRead().add([](const FirebaseController&) {
    if (GameManager::instance()) AttachUserProperties(*GameManager::instance());
  });
}

// Takes the listener off the shared signal, so it does not outlive the object that added it.
LogTrackingEvent::~LogTrackingEvent() { FirebaseController::settingsRead().remove(settingsListener_); }

}  // namespace stylora
