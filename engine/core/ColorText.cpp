/*
 * Turns colour text and JSON values into Color and back to hex. colorFromJson picks the reader by
 * JSON type and hands strings to colorFromHex; malformed input gives nullopt, never a partly read
 * colour.
 */
#include "engine/core/ColorText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace eng {

std::optional<Color> colorFromHex(std::string_view s) {
  if (!s.empty() && s[0] == '#') s.remove_prefix(1);
  if (s.size() != 6 && s.size() != 8) return std::nullopt;
  uint32_t v = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + uint32_t(d);
  }
  // Six digits get an opaque alpha byte below them: FF8000 becomes 0xFF8000FF, so both lengths
  // unpack the same way.
  if (s.size() == 6) v = (v << 8) | 0xFF;
  return Color::rgba8(uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
}

std::optional<Color> colorFromJson(const nlohmann::json& j) {
  if (j.is_string()) return colorFromHex(j.get_ref<const std::string&>());
  if (j.is_array()) {
    if (j.size() != 3 && j.size() != 4) return std::nullopt;
    float v[4] = {1, 1, 1, 1};
    bool bytes = false;
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return std::nullopt;
      v[i] = j[i].get<float>();
      if (v[i] > 1.f) bytes = true;
    }
    // A 0..255 colour writes its alpha in bytes too, unless it is left out.
    float k = bytes ? 1.f / 255.f : 1.f;
    // [255, 0, 0, 1] has a channel above 1, so its alpha is 1/255, nearly transparent; [255, 0, 0]
    // stays opaque.
    return Color{v[0] * k, v[1] * k, v[2] * k, j.size() == 4 ? v[3] * k : 1.f};
  }
  if (j.is_object()) {
    Color c = Color::white();
    float* channel[4] = {&c.r, &c.g, &c.b, &c.a};
    const char* names[4] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; ++i)
      if (auto it = j.find(names[i]); it != j.end()) {
        if (!it->is_number()) return std::nullopt;
        *channel[i] = it->get<float>();
      }
    // One unknown key rejects the whole object, so a misspelt channel is not silently read as 1.
    for (auto& [key, value] : j.items())
      if (key != "r" && key != "g" && key != "b" && key != "a") return std::nullopt;
    return c;
  }
  return std::nullopt;
}

std::string colorToHex(Color c) {
  // Clamping keeps each channel to two hex digits; 0.5 gives 127.5, which rounds to 128 and prints
  // as 80.
  auto byte = [](float v) { return unsigned(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  return buf;
}

}  // namespace eng
