#pragma once
// Our own CPU rasteriser for UI triangles: what a canvas cache paints with.
//
// A pixel is drawn when its centre lies inside a triangle (shared edges belong to exactly one of
// the two triangles, so a quad's diagonal is never blended twice) and inside the clip box.
// Textures are sampled at the pixel centre and clamped to the texels the command's coordinates
// span (an atlas neighbour never bleeds in): a 1:1 upright copy (labels, most art) texel for texel,
// a stretched or shrunk upright one bilinear (like a GPU's linear filter), turned ones nearest. Colours multiply the texel; the result is
// blended over the target with straight (not premultiplied) alpha.
//
// Every pixel is a function of the command and of its own position only, never of the area being
// painted, so painting any part again yields the very same pixels: that is what lets a cache mend
// one rectangle and still equal a full redraw.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace eng {

class Texture;

// Pixel rectangle [x0, x1) x [y0, y1).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  PixelBox intersect(const PixelBox& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  bool intersects(const PixelBox& o) const { return !intersect(o).empty(); }
  void unite(const PixelBox& o) {
    if (o.empty()) return;
    if (empty()) {
      *this = o;
      return;
    }
    x0 = std::min(x0, o.x0), y0 = std::min(y0, o.y0), x1 = std::max(x1, o.x1), y1 = std::max(y1, o.y1);
  }
  bool operator==(const PixelBox&) const = default;
};

// A vertex in target pixels (x right, y down); colour as bytes r | g << 8 | b << 16 | a << 24.
struct RasterVertex {
  float x, y, u, v;
  uint32_t rgba;
};

// Triangles of one texture (nullptr: plain colour), cut to a clip box.
struct RasterCommand {
  Texture* texture = nullptr;
  uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;  // indices count from firstVertex
  bool clipped = false;
  float cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;  // clip box, target pixels
  PixelBox box;                              // every pixel the command may touch
};

// Straight-alpha RGBA bytes, rows top to bottom (the layout of Texture::data()), of a target
// width x height. The buffer may hold only a band of it: `pixels` is then pixel (originX, originY)
// and rows are `stride` pixels apart (0: width), and nothing is painted outside the band.
struct RasterTarget {
  uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  int originX = 0, originY = 0, stride = 0;
  uint8_t* at(int x, int y) const {
    return pixels + (size_t(y - originY) * size_t(stride ? stride : width) + size_t(x - originX)) * 4;
  }
};

// The pixels a command touches, for RasterCommand::box: the triangles' extent, cut to the clip
// box and the target.
PixelBox commandBox(const RasterCommand& c, const RasterVertex* vertices, const int* indices, int targetW, int targetH);

// True when the command alone paints every pixel of `area` opaque (an upright quad of opaque
// texels and colour covering it): whatever was drawn there before cannot show.
bool coversOpaquely(const RasterCommand& c, const RasterVertex* vertices, const int* indices, const PixelBox& area);

// Paints the part of a command that lies inside `limit`.
void rasterize(const RasterTarget& target, const RasterCommand& c, const RasterVertex* vertices, const int* indices,
               PixelBox limit);

}  // namespace eng
