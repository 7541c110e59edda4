#include "game/services/ServiceComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/data/settings/FirebaseController.h"
#include "game/data/time/WorldTime.h"
#include "game/judging/scoring/WinRateController.h"
#include "game/services/ads/Ads.h"
#include "game/services/sound/SoundController.h"
#include "game/services/tracking/AdjustManager.h"
#include "game/services/tracking/FBAnalytics.h"
#include "game/services/tracking/LogTrackingEvent.h"

namespace stylora {

namespace {
std::vector<std::string>& names() {
  static std::vector<std::string> list;
  return list;
}

template <class T>
void service(const char* name) {
  eng::registerComponentType<T>(name);
  names().push_back(name);
}
}  // namespace

void registerServiceComponents() {
  if (!names().empty()) return;
  // The settings first: the others read its values when they wake.
  service<FirebaseController>("FirebaseController");
  service<GameManager>("GameManager");
  service<WinRateController>("WinRateController");
  service<LoadData>("LoadData");
  service<WorldTime>("WorldTime");
  service<LogTrackingEvent>("LogTrackingEvent");
  service<AdjustManager>("AdjustManager");
  service<Ads>("Ads");
  service<SoundController>("SoundController");
  // Not a service: every copy a scene holds reports an app activation, as the social SDK expects.
  eng::registerComponentType<FBAnalytics>("FBAnalytics");
  registerAdsComponents();
}

const std::vector<std::string>& serviceTypeNames() { return names(); }

}  // namespace stylora
