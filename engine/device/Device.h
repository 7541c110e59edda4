#pragma once
// Device seams: haptics, the screen's sleep timeout and the safe area (notches, rounded corners,
// the home indicator). Phones plug in their own implementation; the desktop one does nothing but
// say what it was asked, so a headless run shows the calls in its log.
#include <memory>
#include <string_view>

namespace eng {

enum class HapticPreset { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact, SoftImpact, RigidImpact };
enum class SleepTimeout { NeverSleep, SystemSetting };

// Insets of the safe area from each edge of the design canvas, in design pixels.
struct SafeAreaInsets {
  float top = 0, bottom = 0, left = 0, right = 0;
  bool operator==(const SafeAreaInsets&) const = default;
};

class Device {
public:
  virtual ~Device() = default;
  virtual void haptic(HapticPreset preset) = 0;
  virtual void setSleepTimeout(SleepTimeout timeout) = 0;
  virtual SafeAreaInsets safeArea() const = 0;
};

class DesktopDevice : public Device {
public:
  void haptic(HapticPreset preset) override;
  void setSleepTimeout(SleepTimeout timeout) override;
  SafeAreaInsets safeArea() const override { return insets_; }
  // Tests and the window's --notch preview set insets by hand.
  void setSafeArea(SafeAreaInsets i) { insets_ = i; }

private:
  SafeAreaInsets insets_;
};

Device& device();
Device& installDevice(std::unique_ptr<Device> d);
std::string_view hapticPresetName(HapticPreset p);

}  // namespace eng
