#pragma once
// App metadata stamped in by the build (top-level CMakeLists.txt).
#include <string_view>

namespace eng {

// The version text, e.g. "0.1.0" (shown as "Version: " + version + "_" + build value).
inline constexpr std::string_view appVersion() { return STYLORA_VERSION; }
// The build value the platform layer supplies after the version.
inline constexpr int appBuildNumber() { return STYLORA_BUILD_NUMBER; }
inline constexpr std::string_view appId() { return STYLORA_APP_ID; }

}  // namespace eng
