/*
 * Turns the "house_ads" JSON text into a HouseAdsSettings value, and works out from such a value
 * which cap holds for a placement and how a creative's layer looks at a moment of the video.
 * Parsing goes from the settings to each creative to each layer, and a fault at a lower level
 * travels back up as false or nullopt with a text saying what is wrong. The settings are built in
 * a local value and handed over at the very end, so one bad creative or cap rejects the whole
 * text.
 */
#include "engine/ads/HouseAdsSettings.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/ColorText.h"
#include "engine/core/DesignCanvas.h"
#include "engine/core/Resources.h"
#include "engine/ui/Canvas.h"

namespace eng::ads {

using nlohmann::json;

namespace {

bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// A missing key gives nullopt and leaves bad alone, so the caller keeps its default; a wrong value
// gives nullopt and sets bad. The flag is not cleared here, so a caller can read several keys and
// test it once. When two are wrong, the error names the later one.
std::optional<double> number(const json& j, const char* key, std::string* error, bool& bad) {
  auto it = j.find(key);
  if (it == j.end()) return std::nullopt;
  if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0) {
    bad = true;
    fail(error, std::string("\"") + key + "\" is not a number of 0 or more");
    return std::nullopt;
  }
  return it->get<double>();
}

std::optional<LayerMotion> motionOf(std::string_view m) {
  static const std::pair<const char*, LayerMotion> names[] = {
      {"still", LayerMotion::Still}, {"zoom", LayerMotion::Zoom},   {"pan", LayerMotion::Pan},
      {"slide", LayerMotion::Slide}, {"pop", LayerMotion::Pop},     {"float", LayerMotion::Float},
      {"pulse", LayerMotion::Pulse}};
  for (auto& [n, v] : names)
    if (m == n) return v;
  return std::nullopt;
}

// Rises from 0 at t = 0 to 1 at t = 1 and overshoots on the way: at t = 0.5, u is -0.5 and the
// result is 1 - 0.338 + 0.425, about 1.088.
float easeOutBack(float t) {
  const float c1 = 1.70158f, c3 = c1 + 1.f;
  float u = t - 1.f;
  return 1.f + c3 * u * u * u + c1 * u * u;
}

float clamp01(float v) { return v < 0.f ? 0.f : v > 1.f ? 1.f : v; }

}  // namespace

// The two caps are not merged: a placement with its own entry takes nothing from "*". With "*" at
// 60 a day and "chest" giving only pacing_seconds, chest has perDay 0 and so no daily cap. The
// pointer leads into caps and holds only while that entry exists.
const PlacementCap* HouseAdsSettings::capFor(std::string_view placementId) const {
  if (auto it = caps.find(placementId); it != caps.end()) return &it->second;
  if (auto it = caps.find("*"); it != caps.end()) return &it->second;
  return nullptr;
}

std::optional<std::vector<int>> parseFillPattern(std::string_view text) {
  std::vector<int> out;
  std::string s(text);
  if (!s.empty() && s.front() == '[') {
    // With exceptions turned off, a syntax error gives a discarded value, which then fails the
    // array test.
    auto j = json::parse(s, nullptr, false);
    if (!j.is_array()) return std::nullopt;
    for (auto& v : j) {
      if (!v.is_number_integer() || (v.get<int>() != 0 && v.get<int>() != 1)) return std::nullopt;
      out.push_back(v.get<int>());
    }
  } else {
    size_t i = 0;
    // The test is <= so that a text ending in a comma still yields its empty last part and is
    // refused: "1," has size 2, the second round starts at i = 2 and part is "". An empty text is
    // refused the same way in the first round.
    while (i <= s.size()) {
      size_t comma = s.find(',', i);
      std::string part = s.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
      while (!part.empty() && part.front() == ' ') part.erase(0, 1);
      while (!part.empty() && part.back() == ' ') part.pop_back();
      if (part != "0" && part != "1") return std::nullopt;
      out.push_back(part == "1");
      if (comma == std::string::npos) break;
      i = comma + 1;
    }
  }
  // Only "[]" gets here with nothing in out. The pattern is cycled, so it needs at least one
  // entry.
  if (out.empty()) return std::nullopt;
  return out;
}

// The latest end among the layers, but not below 1: ends of 4 and 6.5 give 6.5, and a creative
// without layers gives 1.
float AdCreative::length() const {
  float l = 1.f;
  for (auto& layer : layers) l = std::max(l, layer.end);
  return l;
}

// Backdrop first, then icon, then the layers in order. A layer picture already in the list is left
// out, so one shared by several layers is named once.
std::vector<std::string> AdCreative::pictures() const {
  std::vector<std::string> out;
  if (!backdrop.empty()) out.push_back(backdrop);
  if (!icon.empty()) out.push_back(icon);
  for (auto& l : layers)
    if (std::find(out.begin(), out.end(), l.picture) == out.end()) out.push_back(l.picture);
  return out;
}

LayerPose poseAt(const CreativeLayer& layer, float t) {
  LayerPose p;
  if (t < layer.start || t > layer.end) return p;
  // The floor of 0.01 keeps the divisions below away from zero, since parseCreative accepts an end
  // that is above start by however little.
  const float local = t - layer.start, span = std::max(0.01f, layer.end - layer.start);
  // At most half the span, so the two fades of a short layer meet in its middle: 0.4 s on screen
  // gives 0.2 s each way, 3 s gives the full 0.3 s.
  const float fade = std::min(0.3f, span * 0.5f);
  p.visible = true;
  p.centre = {layer.x, layer.y};
  p.alpha = std::min(clamp01(local / fade), clamp01((layer.end - t) / fade));
  switch (layer.motion) {
    case LayerMotion::Still: break;
    case LayerMotion::Zoom: p.scale = 1.f + 0.12f * (local / span); break;
    case LayerMotion::Pan: p.centre.x += -30.f + 60.f * (local / span); break;
    case LayerMotion::Slide: {
      // The layer enters from the right and leaves to the left, at full alpha because the movement
      // replaces the fade. Halfway through the entry k is 0.5, so it is still a quarter of the
      // canvas width from its place.
      const float travel = std::min(0.5f, span * 0.3f);
      p.alpha = 1.f;
      if (local < travel) {
        float k = 1.f - clamp01(local / travel);
        p.centre.x += float(design::kWidth) * k * k;
      } else if (layer.end - t < travel) {
        float k = 1.f - clamp01((layer.end - t) / travel);
        p.centre.x -= float(design::kWidth) * k * k;
      }
      break;
    }
    // The curve starts at 0, where rounding could land just below it; max keeps the scale from
    // turning negative.
    case LayerMotion::Pop: p.scale = local < 0.5f ? std::max(0.f, easeOutBack(local / 0.5f)) : 1.f; break;
    case LayerMotion::Float: p.centre.y += 14.f * std::sin(local * 3.14159265f); break;
    case LayerMotion::Pulse: p.scale = 1.f + 0.05f * std::sin(local * 2.f * 3.14159265f / 1.2f); break;
  }
  return p;
}

// A title or tint of the wrong kind is ignored, while a bad id, path, number or motion refuses the
// whole creative, even when only one layer is at fault.
std::optional<AdCreative> parseCreative(const json& j, bool fromServer, std::string* error) {
  auto bad = [&](std::string why) -> std::optional<AdCreative> {
    fail(error, std::move(why));
    return std::nullopt;
  };
  if (!j.is_object()) return bad("a creative is not an object");
  AdCreative c;
  c.fromServer = fromServer;
  if (auto it = j.find("id"); it != j.end() && it->is_string()) c.id = it->get<std::string>();
  if (c.id.empty()) return bad("a creative has no \"id\"");
  if (auto it = j.find("title"); it != j.end() && it->is_string()) c.title = it->get<std::string>();
  if (auto it = j.find("backdrop"); it != j.end()) {
    if (!it->is_string()) return bad("creative " + c.id + ": \"backdrop\" is not a text");
    c.backdrop = it->get<std::string>();
    if (!c.backdrop.empty() && !isSafeRelativePath(c.backdrop))
      return bad("creative " + c.id + ": the backdrop path is not a plain relative path");
  }
  if (auto it = j.find("icon"); it != j.end()) {
    if (!it->is_string() || (!it->get<std::string>().empty() && !isSafeRelativePath(it->get<std::string>())))
      return bad("creative " + c.id + ": the icon path is not a plain relative path");
    c.icon = it->get<std::string>();
  }
  if (auto it = j.find("tint"); it != j.end())
    if (auto tint = colorFromJson(*it)) c.tint = *tint;
  auto layers = j.find("layers");
  if (layers == j.end() || !layers->is_array() || layers->empty()) return bad("creative " + c.id + " has no layers");
  for (const json& lj : *layers) {
    if (!lj.is_object()) return bad("creative " + c.id + ": a layer is not an object");
    CreativeLayer l;
    auto pic = lj.find("picture");
    if (pic == lj.end() || !pic->is_string() || pic->get<std::string>().empty())
      return bad("creative " + c.id + ": a layer has no picture");
    l.picture = pic->get<std::string>();
    if (!isSafeRelativePath(l.picture)) return bad("creative " + c.id + ": the picture path is not a plain relative path");
    bool wrong = false;
    std::string why;
    // The reason goes into why and not straight into error, so that the creative's id can be put
    // in front of it.
    auto num = [&](const char* key, float& field) {
      if (auto v = number(lj, key, &why, wrong)) field = float(*v);
    };
    num("x", l.x);
    num("y", l.y);
    num("width", l.width);
    num("start", l.start);
    num("end", l.end);
    if (wrong) return bad("creative " + c.id + ": " + why);
    // Runs after the defaults are in place, so a layer that gives only "start" is measured against
    // the default end. Equal times are refused too.
    if (l.end <= l.start) return bad("creative " + c.id + ": a layer ends before it starts");
    if (auto m = lj.find("motion"); m != lj.end()) {
      auto motion = m->is_string() ? motionOf(m->get<std::string>()) : std::nullopt;
      if (!motion) return bad("creative " + c.id + ": unknown motion " + m->dump());
      l.motion = *motion;
    }
    c.layers.push_back(std::move(l));
  }
  return c;
}

bool parseHouseAdsSettings(std::string_view text, HouseAdsSettings& out, std::string* error) {
  json j = json::parse(text, nullptr, false);
  if (!j.is_object()) return fail(error, "house_ads is not a JSON object");
  HouseAdsSettings s;
  // A missing key counts as success; only a value of the wrong type returns false.
  auto str = [&](const char* key, std::string& field) -> bool {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_string()) return fail(error, std::string("\"") + key + "\" is not a text");
    field = it->get<std::string>();
    return true;
  };
  if (!str("platform", s.platform) || !str("network", s.network) || !str("manifest", s.manifest)) return false;
  if (!s.manifest.empty() && !isSafeRelativePath(s.manifest))
    return fail(error, "\"manifest\" is not a plain relative file name");
  if (auto it = j.find("seed"); it != j.end()) {
    if (!it->is_number_integer()) return fail(error, "\"seed\" is not a whole number");
    s.seed = it->get<uint64_t>();
  }
  if (auto it = j.find("instances"); it != j.end()) {
    if (!it->is_array() || it->empty()) return fail(error, "\"instances\" is not a non-empty list");
    // A given list replaces the default instance instead of adding to it.
    s.instances.clear();
    for (const json& ij : *it) {
      if (!ij.is_object() || !ij.contains("name") || !ij["name"].is_string() || ij["name"].get<std::string>().empty())
        return fail(error, "an instance has no name");
      HouseAdInstance inst{ij["name"].get<std::string>(), std::nullopt};
      bool wrong = false;
      if (auto e = number(ij, "ecpm", error, wrong)) inst.ecpm = *e;
      if (wrong) return false;
      s.instances.push_back(std::move(inst));
    }
  }
  if (auto it = j.find("fill_pattern"); it != j.end()) {
    // An array is written back to text so that both spellings pass the same check: [1, 1, 0]
    // becomes "[1,1,0]".
    auto p = it->is_string() ? parseFillPattern(it->get<std::string>())
             : it->is_array() ? parseFillPattern(it->dump())
                              : std::nullopt;
    if (!p) return fail(error, "\"fill_pattern\" is not a list of 0 and 1");
    s.fillPattern = *p;
  }
  bool wrong = false;
  if (auto v = number(j, "load_seconds", error, wrong)) s.loadSeconds = *v;
  if (auto v = number(j, "retry_seconds", error, wrong)) s.retrySeconds = *v;
  if (auto v = number(j, "video_seconds", error, wrong)) s.videoSeconds = *v;
  if (auto v = number(j, "skip_after_seconds", error, wrong)) s.skipAfterSeconds = *v;
  if (wrong) return false;
  // A retry of 0 would load in a loop every frame while nothing fills.
  if (s.retrySeconds < 0.5) s.retrySeconds = 0.5;
  if (s.videoSeconds < 1) return fail(error, "\"video_seconds\" is below 1");
  if (auto it = j.find("caps"); it != j.end()) {
    if (!it->is_object()) return fail(error, "\"caps\" is not an object");
    for (auto& [id, cj] : it->items()) {
      if (!cj.is_object()) return fail(error, "the cap of " + id + " is not an object");
      // Starts from zeros, so a missing key means no limit of that kind. A fraction in per_day is
      // cut off: 2.9 becomes 2.
      PlacementCap cap;
      if (auto v = number(cj, "per_day", error, wrong)) cap.perDay = int(*v);
      if (auto v = number(cj, "pacing_seconds", error, wrong)) cap.pacingSeconds = *v;
      if (wrong) return false;
      s.caps[id] = cap;
    }
  }
  if (auto it = j.find("creatives"); it != j.end()) {
    if (!it->is_array()) return fail(error, "\"creatives\" is not a list");
    for (const json& cj : *it) {
      auto c = parseCreative(cj, false, error);
      if (!c) return false;
      s.creatives.push_back(std::move(*c));
    }
  }
  out = std::move(s);
  return true;
}

}  // namespace eng::ads
