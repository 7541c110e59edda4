#pragma once
// The one colour reader of every file the game reads (scene files, prefabs, particle settings,
// content sources). A colour is written as
//   [r, g, b] or [r, g, b, a]   channels 0..1, or 0..255 when any channel is above 1
//   {"r": .., "g": .., "b": .., "a": ..}   channels 0..1, a missing one is 1
//   "#RRGGBB" or "#RRGGBBAA"    hex, the '#' optional
// Anything else is not a colour: the caller reports it and keeps what it had.
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"

namespace eng {

std::optional<Color> colorFromHex(std::string_view text);
std::optional<Color> colorFromJson(const nlohmann::json& j);
// The hex form ("#RRGGBBAA"), as written back by the tree dump.
std::string colorToHex(Color c);

}  // namespace eng
