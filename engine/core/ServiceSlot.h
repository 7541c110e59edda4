#pragma once
// The one way an engine service that can be swapped is kept: the preference store, the device,
// the device clock, the HTTP client, analytics, remote settings. The service is made on first use
// by its default factory; install() replaces it (tests, the app's start-up) and installing nothing
// brings the default back; reset() drops it, to be made again on the next use.
//
//   using PrefsSlot = ServiceSlot<PrefStore, makeDefault<PrefStore, MemoryPrefStore>>;
//   PrefStore& prefs() { return PrefsSlot::get(); }
//
// Main thread only; a reference handed out stays valid until the next install or reset.
#include <memory>
#include <utility>

namespace eng {

template <class T, class Default = T>
std::unique_ptr<T> makeDefault() {
  return std::make_unique<Default>();
}

template <class T, std::unique_ptr<T> (*MakeDefault)()>
class ServiceSlot {
public:
  static T& get() {
    auto& p = held();
    if (!p) p = MakeDefault();
    return *p;
  }
  // The service in place, or nullptr when none has been made yet.
  static T* peek() { return held().get(); }
  static T& install(std::unique_ptr<T> next) {
    held() = next ? std::move(next) : MakeDefault();
    return *held();
  }
  static void reset() { held().reset(); }

private:
  static std::unique_ptr<T>& held() {
    static std::unique_ptr<T> service;
    return service;
  }
};

}  // namespace eng
