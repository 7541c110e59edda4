/*
 * Brings the global services up in a fixed order at launch, ticks analytics each frame and closes
 * down at quit.
 */
#include "engine/net/DeviceServices.h"

#include "engine/analytics/Analytics.h"
#include "engine/config/RemoteConfig.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/net/Endpoints.h"
#include "engine/net/Http.h"
#include "engine/store/SqlitePrefStore.h"

namespace eng {

void startDeviceServices(const DeviceServicesOptions& options) {
  if (!options.serverBase.empty()) setServerBase(options.serverBase);
  // Set before the services below are installed, so a request made while they start already fails
  // as offline. The client's worker thread starts only with its first request.
  http().setOffline(options.offline);
  installPrefs(openPrefStore(options.dataDir));
  AttributionSettings attribution;
  // Without the resource, the default-constructed settings are used.
  if (auto text = readResourceText("attribution_settings")) attribution = AttributionSettings::fromJson(*text);
  installAnalytics(openAnalytics(options.dataDir, std::move(attribution)));
  installRemoteConfig(std::make_unique<RemoteConfig>(options.dataDir));
  logInfo("services: content server ", endpoints().apiUrl, options.offline ? " (offline)" : "");
}

void updateDeviceServices() { updateAnalytics(); }

void stopDeviceServices() {
  prefs().commit();
  shutdownHttp();
}

}  // namespace eng
