// Rules of the content layout that both the generator and the content check rely on.
#pragma once
#include <string>

#include "engine/core/DesignCanvas.h"

namespace content {

// Item type ids with a fixed role in the game.
enum TypeId : int {
  kDressSet = 1, kTop = 2, kBottom = 3, kShoes = 4, kEarrings = 5, kAccessory = 6, kBag = 7, kNecklace = 15,
  kBlush = 16, kEyebrows = 17, kEyeshadow = 18, kHair = 19, kLens = 20, kLips = 21, kMascara = 22, kFlowers = 23,
  kFacemask = 24, kGlass = 25, kSocks = 26, kTattoo = 27, kJacket = 28, kHat = 32, kSkin = 41,
};

// thumb_top values the game reads as flags, never as pictures.
inline const std::string kBlackMarker = "uploads/item/black.png.bytes";
inline const std::string kHeadMarker = "uploads/item/item_head.png.bytes";

constexpr float kCanvasWidth = float(eng::design::kWidth), kCanvasHeight = float(eng::design::kHeight);

inline bool isMarker(const std::string& path) { return path == kBlackMarker || path == kHeadMarker; }

// The game multiplies pos_x/pos_y by 0.25 for make-up types and for these three face-placed types.
inline bool positionOnFourTimesCanvas(int type, const std::string& category) {
  return category == "make_up" || type == kEarrings || type == kNecklace || type == kFacemask;
}

// Face-detail pictures are drawn at four times the design resolution and shown at a quarter of their
// pixel size; everything else (Hair included) is one picture pixel per design pixel.
inline int picturePixelsPerDesignPixel(int type, const std::string& category) {
  if (type == kHair) return 1;
  return positionOnFourTimesCanvas(type, category) ? 4 : 1;
}

// Built-in resource / server file name of a picture's content path ("x.png.bytes" -> "x.png").
inline std::string pictureFileOf(const std::string& contentPath) {
  const std::string suffix = ".bytes";
  if (contentPath.size() > suffix.size() && contentPath.compare(contentPath.size() - suffix.size(), suffix.size(), suffix) == 0)
    return contentPath.substr(0, contentPath.size() - suffix.size());
  return contentPath;
}

// A content path is safe to join under a root: relative, forward slashes, no "." or ".." parts.
inline bool isSafeRelativePath(const std::string& p) {
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos || p.find(':') != std::string::npos) return false;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string part = p.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace content
