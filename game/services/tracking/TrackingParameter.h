#pragma once
// One named value of an analytics event: its text form for reading and debugging, and the typed
// parameter the analytics service receives.
#include <concepts>
#include <cstdint>
#include <string>

#include "engine/analytics/Analytics.h"

namespace stylora {

struct TrackingParameter {
  std::string key;
  std::string value;
  eng::AnalyticsParam parameter;

  TrackingParameter(std::string _key, std::string _value);
  TrackingParameter(std::string _key, const char* _value) : TrackingParameter(std::move(_key), std::string(_value)) {}
  TrackingParameter(std::string _key, double _value);
  TrackingParameter(std::string _key, std::int64_t _value);
  // Any other whole number (an int win count, an item id) is an integer parameter, never a double.
  template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, std::int64_t>)
  TrackingParameter(std::string _key, I _value) : TrackingParameter(std::move(_key), std::int64_t(_value)) {}
};

}  // namespace stylora
