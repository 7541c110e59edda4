/*
 * Keeps the one Device of the program in a ServiceSlot and gives the desktop version of it.
 * Methods that take a callback post it to the main-thread queue, so done runs on a later turn and
 * not inside the call; the others act through SDL or just log. The state of SDL's video subsystem
 * decides what may be touched: without it no browser is opened and the screen saver is left alone.
 */
#include "engine/device/Device.h"

#include <SDL2/SDL.h>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/ServiceSlot.h"

namespace eng {

using DeviceSlot = ServiceSlot<Device, makeDefault<Device, DesktopDevice>>;

Device& device() { return DeviceSlot::get(); }

// A null d brings the DesktopDevice back. The device held before is destroyed here, so a reference
// taken earlier from device() must not be used afterwards.
Device& installDevice(std::unique_ptr<Device> d) { return DeviceSlot::install(std::move(d)); }

std::string_view hapticPresetName(HapticPreset p) {
  switch (p) {
    case HapticPreset::Selection: return "Selection";
    case HapticPreset::Success: return "Success";
    case HapticPreset::Warning: return "Warning";
    case HapticPreset::Failure: return "Failure";
    case HapticPreset::LightImpact: return "LightImpact";
    case HapticPreset::MediumImpact: return "MediumImpact";
    case HapticPreset::HeavyImpact: return "HeavyImpact";
    case HapticPreset::SoftImpact: return "SoftImpact";
    case HapticPreset::RigidImpact: return "RigidImpact";
  }
  // Reached by a value outside the enumerators, such as a cast integer.
  return "?";
}

std::string_view consentStatusName(ConsentStatus s) {
  switch (s) {
    case ConsentStatus::NotRequired: return "not required";
    case ConsentStatus::Obtained: return "obtained";
    case ConsentStatus::Denied: return "denied";
    case ConsentStatus::Error: return "error";
  }
  return "?";
}

void DesktopDevice::gatherConsent(std::function<void(ConsentStatus)> done) {
  // Posted even when done is empty, so the log still shows the request.
  postToMainThread([done = std::move(done)] {
    logInfo("Consent: not required on this device");
    if (done) done(ConsentStatus::NotRequired);
  });
}

void DesktopDevice::requestTrackingAuthorization(std::function<void(bool)> done) {
  postToMainThread([done = std::move(done)] {
    if (done) done(true);
  });
}

void DesktopDevice::showPrivacyOptions(std::function<void()> done) {
  postToMainThread([done = std::move(done)] {
    logInfo("Privacy options: none on this device");
    if (done) done();
  });
}

bool DesktopDevice::openUrl(const std::string& url) {
  // A headless run (tests, scripts) must never start a browser.
  const char* driver = SDL_GetCurrentVideoDriver();
  // SDL gives a null driver name while video is not initialised, so driver is tested before a
  // string_view is built from it.
  if (!SDL_WasInit(SDL_INIT_VIDEO) || (driver && std::string_view(driver) == "dummy")) {
    logInfo("Open URL (no opener in a headless run): ", url);
    return false;
  }
  if (SDL_OpenURL(url.c_str()) != 0) {
    logWarning("Open URL failed: ", url, ": ", SDL_GetError());
    return false;
  }
  logInfo("Open URL: ", url);
  return true;
}

void DesktopDevice::haptic(HapticPreset preset) { logDebug("Haptic ", hapticPresetName(preset), " (no motor on desktop)"); }

void DesktopDevice::setSleepTimeout(SleepTimeout t) {
  // The desktop equivalent of keeping a phone awake is holding off the screen saver.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    if (t == SleepTimeout::NeverSleep) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
  }
  logDebug("Sleep timeout: ", t == SleepTimeout::NeverSleep ? "never sleep" : "system setting");
}

}  // namespace eng
