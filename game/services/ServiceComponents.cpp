#include "game/services/ServiceComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/data/settings/FirebaseController.h"
#include "game/data/time/WorldTime.h"
#include "game/services/ads/Ads.h"
#include "game/services/tracking/AdjustManager.h"
#include "game/services/tracking/FBAnalytics.h"
#include "game/services/tracking/LogTrackingEvent.h"

namespace stylora {

void registerServiceComponents() {
  eng::registerComponentType<FirebaseController>("FirebaseController");
  eng::registerComponentType<WorldTime>("WorldTime");
  eng::registerComponentType<LogTrackingEvent>("LogTrackingEvent");
  eng::registerComponentType<AdjustManager>("AdjustManager");
  eng::registerComponentType<FBAnalytics>("FBAnalytics");
  registerAdsComponents();
}

}  // namespace stylora
