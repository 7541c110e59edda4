#pragma once
// A full-screen video creative: a backdrop and layers of pictures that move on a timeline. The
// overlay samples the timeline on real time (the game clock stands still during an ad), so a
// creative needs no tween, animator or particle of the paused game.
//
//   { "id": "more_games_bakery", "title": "Sweet Bakery", "icon": "uploads/moregames/icon_bakery.png.bytes", "backdrop": "uploads/task/bg_3.png.bytes", "tint": "#F6BD60",
//     "source": "builtin" | "server",
//     "layers": [ {"picture": "uploads/moregames/banner_bakery.png.bytes",
//                  "x": 375, "y": 420, "width": 690,          // centre and width, design pixels (y down)
//                  "start": 0, "end": 15, "motion": "zoom"} ] }
//
// Motions: "still", "zoom" (slow push in), "pan" (drifts sideways), "slide" (in from the right,
// out to the left), "pop" (springs up from nothing), "float" (bobs), "pulse" (breathes). Every
// layer fades in and out over its first and last 0.3 s, except a slide, which travels instead.
// The timeline repeats when the video is longer than the creative.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"

namespace eng::ads {

enum class LayerMotion { Still, Zoom, Pan, Slide, Pop, Float, Pulse };

struct CreativeLayer {
  std::string picture;  // content path ("....png.bytes")
  float x = 375, y = 667, width = 300;
  float start = 0, end = 15;
  LayerMotion motion = LayerMotion::Still;
};

struct AdCreative {
  std::string id;
  std::string title;     // the advertised game's or event's name, shown on the card
  std::string backdrop;  // content path, or "" for the tint alone
  std::string icon;      // the card's picture (content path); "" uses the last layer's
  Color tint{0.1f, 0.08f, 0.12f, 1.f};
  bool fromServer = false;
  std::vector<CreativeLayer> layers;

  // The timeline's length: the latest layer end (at least 1 s).
  float length() const;
  // Every picture the creative draws, backdrop first.
  std::vector<std::string> pictures() const;
};

// Where and how a layer shows at a moment of the timeline.
struct LayerPose {
  bool visible = false;
  Vec2 centre;        // design pixels, y down
  float scale = 1.f;
  float alpha = 0.f;
};
LayerPose poseAt(const CreativeLayer& layer, float t);

// Reads one creative; nullopt (with `error`) when it has no id, no layer, a layer without a picture,
// or a picture path that could leave a content folder ("..", absolute, backslash).
std::optional<AdCreative> parseCreative(const nlohmann::json& j, bool fromServer, std::string* error = nullptr);

}  // namespace eng::ads
