#pragma once
// Start-up and shut-down of the device services as one step for the app: the preference store in
// the data folder, the content server address, the offline switch, the analytics queue; then,
// once per frame, the analytics upload; on quit, the last commit and a clean stop of the HTTP
// worker. Main thread only.
#include <filesystem>
#include <string_view>

namespace eng {

struct DeviceServicesOptions {
  std::filesystem::path dataDir;
  std::string_view serverBase;  // the app's --server URL; empty keeps the built-in addresses
  bool offline = false;         // the app's --offline flag
};

// Installs the SQLite preference store (eng::prefs()), the remote configuration client with its
// saved values (eng::remoteConfig()) and the analytics back end
// (eng::analytics(), its attribution settings from the resource "attribution_settings" when the
// build has one), points the endpoints at the server and applies the offline switch.
void startDeviceServices(const DeviceServicesOptions& options);
// Once per frame, after the main-thread tasks: starts an analytics upload when one is due.
void updateDeviceServices();
// On quit: commits the preferences and joins the HTTP worker (callbacks still queued never run).
void stopDeviceServices();

}  // namespace eng
