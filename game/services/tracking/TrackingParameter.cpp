#include "game/services/tracking/TrackingParameter.h"

#include <charconv>

namespace stylora {

TrackingParameter::TrackingParameter(std::string _key, std::string _value)
    : key(_key), value(_value), parameter(eng::AnalyticsParam::ofText(std::move(_key), std::move(_value))) {}

TrackingParameter::TrackingParameter(std::string _key, double _value)
    : key(_key), parameter(eng::AnalyticsParam::ofDouble(std::move(_key), _value)) {
  // The shortest text that reads back to the same number ("0.25", "1234567"), not a rounded one.
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, _value);
  value.assign(buf, res.ptr);
}

TrackingParameter::TrackingParameter(std::string _key, std::int64_t _value)
    : key(_key), value(std::to_string(_value)), parameter(eng::AnalyticsParam::ofInt(std::move(_key), _value)) {}

}  // namespace stylora
