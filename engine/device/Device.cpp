#include "engine/device/Device.h"

#include <SDL2/SDL.h>

#include "engine/core/Log.h"
#include "engine/core/ServiceSlot.h"

namespace eng {

using DeviceSlot = ServiceSlot<Device, makeDefault<Device, DesktopDevice>>;

Device& device() { return DeviceSlot::get(); }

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
  return "?";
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
