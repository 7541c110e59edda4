#include "game/services/ServiceComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/data/FirebaseController.h"
#include "game/data/WorldTime.h"
#include "game/services/AdjustManager.h"
#include "game/services/FBAnalytics.h"
#include "game/services/LogTrackingEvent.h"

namespace stylora {

void registerServiceComponents() {
  eng::registerComponentType<FirebaseController>("FirebaseController");
  eng::registerComponentType<WorldTime>("WorldTime");
  eng::registerComponentType<LogTrackingEvent>("LogTrackingEvent");
  eng::registerComponentType<AdjustManager>("AdjustManager");
  eng::registerComponentType<FBAnalytics>("FBAnalytics");
}

}  // namespace stylora
