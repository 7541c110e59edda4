#pragma once
// Device seams: haptics, the screen's sleep timeout, the safe area (notches, rounded corners,
// the home indicator), the privacy-consent and tracking-permission steps and opening a web or
// store address. Phones plug in their own implementation; the desktop one does nothing but
// say what it was asked, so a headless run shows the calls in its log.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace eng {

enum class HapticPreset { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact, SoftImpact, RigidImpact };
enum class SleepTimeout { NeverSleep, SystemSetting };

// What the consent form reported. The boot waits for it, so every implementation must report once,
// on a later main-thread turn, even when there is nothing to ask (NotRequired) or it failed (Error).
enum class ConsentStatus { NotRequired, Obtained, Denied, Error };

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
  // Gathers the privacy consent; `done` runs exactly once, on a later main-thread turn.
  virtual void gatherConsent(std::function<void(ConsentStatus)> done) = 0;
  // Asks for the tracking authorisation (a phone step); `done` runs exactly once, on a later turn.
  virtual void requestTrackingAuthorization(std::function<void(bool authorized)> done) = 0;
  // Whether the settings screen must offer "privacy options", and showing them.
  virtual bool privacyOptionsRequired() const = 0;
  virtual void showPrivacyOptions(std::function<void()> done) = 0;
  // Opens a web page or the store page; false when nothing could open it (the call is logged).
  virtual bool openUrl(const std::string& url) = 0;
};

class DesktopDevice : public Device {
public:
  void haptic(HapticPreset preset) override;
  void setSleepTimeout(SleepTimeout timeout) override;
  SafeAreaInsets safeArea() const override { return insets_; }
  // The desktop has no consent form or tracking prompt: both report at once (on the next turn).
  void gatherConsent(std::function<void(ConsentStatus)> done) override;
  void requestTrackingAuthorization(std::function<void(bool authorized)> done) override;
  bool privacyOptionsRequired() const override { return false; }
  void showPrivacyOptions(std::function<void()> done) override;
  // Hands the address to the system's opener (SDL_OpenURL); headless runs only log it.
  bool openUrl(const std::string& url) override;
  // Tests and the window's --notch preview set insets by hand.
  void setSafeArea(SafeAreaInsets i) { insets_ = i; }

private:
  SafeAreaInsets insets_;
};

Device& device();
Device& installDevice(std::unique_ptr<Device> d);
std::string_view hapticPresetName(HapticPreset p);
std::string_view consentStatusName(ConsentStatus s);

}  // namespace eng
