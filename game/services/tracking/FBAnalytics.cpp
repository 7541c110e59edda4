#include "game/services/tracking/FBAnalytics.h"

#include "engine/analytics/Analytics.h"
#include "engine/core/Log.h"

namespace stylora {

void FBAnalytics::onAwake() {
  auto& social = eng::analytics().social();
  if (social.isInitialized()) {
    social.activateApp();
    return;
  }
  // A failed start is not retried: the SDK reports nothing this run.
  social.initialize([alive = alive_](bool ok) {
    if (!*alive) return;
    if (ok)
      eng::analytics().social().activateApp();
    else
      eng::logWarning("social: the SDK failed to initialise");
  });
}

}  // namespace stylora
