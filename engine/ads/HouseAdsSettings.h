#pragma once
// The house ad network's settings: the remote setting "house_ads" (a JSON text with a built-in
// default among the resources). Everything the network does is read from here, so the content
// server's operator tunes fill, revenue, caps and creatives without a new build.
//
//   { "platform": "house", "network": "StyloraHouse", "seed": 7,
//     "instances": [{"name": "cross_promo", "ecpm": 6.5}, {"name": "unpaid"}],   // no ecpm: no revenue
//     "fill_pattern": [1, 1, 0],            // or "1,1,0"; cycled, one entry per load attempt
//     "load_seconds": 1.5, "retry_seconds": 10,
//     "video_seconds": 15, "skip_after_seconds": 5,
//     "caps": {"chest": {"per_day": 10, "pacing_seconds": 30}, "*": {"per_day": 60}},
//     "manifest": "house_ads.json",         // the content server's list of extra creatives
//     "creatives": [ AdCreative, ... ] }    // see AdCreative.h
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdCreative.h"

namespace eng::ads {

struct HouseAdInstance {
  std::string name;
  std::optional<double> ecpm;  // USD per thousand impressions
};

struct PlacementCap {
  int perDay = 0;              // 0: no daily cap
  double pacingSeconds = 0;    // least time between two impressions of the placement
};

struct HouseAdsSettings {
  std::string platform = "house";
  std::string network = "StyloraHouse";
  uint64_t seed = 1;
  std::vector<HouseAdInstance> instances{{"house_default", std::nullopt}};
  std::vector<int> fillPattern{1};
  double loadSeconds = 1.0;
  double retrySeconds = 10.0;
  double videoSeconds = 15.0;
  double skipAfterSeconds = 5.0;
  std::map<std::string, PlacementCap, std::less<>> caps;  // "*" applies to placements not listed
  std::string manifest;
  std::vector<AdCreative> creatives;

  const PlacementCap* capFor(std::string_view placementId) const;
};

// Reads the setting's text. False (with `error` saying what) when it is not valid; `out` is then
// left as it was. Unknown keys are ignored; a missing key keeps its default.
bool parseHouseAdsSettings(std::string_view text, HouseAdsSettings& out, std::string* error = nullptr);
// "1,0,1" or "[1,0,1]" -> {1, 0, 1}; nullopt for anything else (an empty pattern included).
std::optional<std::vector<int>> parseFillPattern(std::string_view text);

}  // namespace eng::ads
