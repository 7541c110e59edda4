// Internal drawing helpers shared by the art sources: colours, a drawing surface in design pixels,
// cropping and PNG encoding, shading and the motif fills.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <functional>

#include "assets/art/Art.h"

namespace art::detail {

struct Col { double r = 0, g = 0, b = 0, a = 1; };
Col toCol(Rgba c);
Col mix(Col a, Col b, double t);
Col lighten(Col c, double t);   // towards white
Col darken(Col c, double t);    // towards black
Col withAlpha(Col c, double a);
Col hsv(double h, double s, double v, double a = 1);
void setColor(cairo_t* cr, Col c);

// A small deterministic generator (xorshift) so variation never depends on the platform's rand().
struct Rng {
  uint32_t s;
  explicit Rng(uint32_t seed) : s(seed * 2654435761u + 0x9E3779B9u) { if (s == 0) s = 1; next(); }
  uint32_t next() { s ^= s << 13; s ^= s >> 17; s ^= s << 5; return s; }
  double uni() { return (next() >> 8) * (1.0 / 16777216.0); }           // [0, 1)
  double range(double a, double b) { return a + (b - a) * uni(); }
  int irange(int a, int b) { return a + int(next() % uint32_t(b - a)); } // [a, b)
};

// An ARGB surface that covers the design-pixel rectangle (x0, y0, w, h) at `scale` picture pixels per
// design pixel; drawing uses design coordinates.
class Surface {
 public:
  Surface(double x0, double y0, double w, double h, double scale);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  cairo_t* cr() const { return cr_; }
  cairo_surface_t* surface() const { return surf_; }
  int pixelWidth() const { return pw_; }
  int pixelHeight() const { return ph_; }
  double x0() const { return x0_; }
  double y0() const { return y0_; }
  double scale() const { return scale_; }
 private:
  cairo_surface_t* surf_;
  cairo_t* cr_;
  int pw_, ph_;
  double x0_, y0_, scale_;
};

struct PixelBox { int x = 0, y = 0, w = 0, h = 0; bool empty() const { return w <= 0 || h <= 0; } };
PixelBox opaqueBounds(cairo_surface_t* s, int minAlpha = 1, int fromX = 0);   // pixels whose alpha (0-255) reaches minAlpha
PixelBox unite(PixelBox a, PixelBox b);
void quantize(cairo_surface_t* s, bool dither = false);   // at most 256 colours, in place
Picture encode(cairo_surface_t* s, bool reduce = true, bool dither = false);
Picture encodeRegion(cairo_surface_t* s, PixelBox box);   // copy of box, then PNG
Picture encodeSurface(const Surface& s, bool reduce = true, bool dither = false);

// Thumbnail: the given surfaces (back first) composited inside box, fitted into size x size with a margin.
Picture makeThumb(const std::vector<const Surface*>& layers, PixelBox box, int size);

// Fills the current path with a soft cloth shading (lighter in the middle, darker at the sides between
// xl and xr), keeps the path.
void fillCloth(cairo_t* cr, Col base, double xl, double xr, double depth = 1.0);
// Fills the current path with a vertical gradient, keeps the path.
void fillVertical(cairo_t* cr, Col top, Col bottom, double y0, double y1);
void strokeOutline(cairo_t* cr, Col c, double width);   // keeps the path
// Clips to the current path (kept) and draws motif `m` in colour c over the box.
void drawMotif(cairo_t* cr, int m, Col c, Col c2, double x0, double y0, double x1, double y1, double cell, uint32_t seed);
// Shapes used by motifs and screen art (paths only, not filled).
// A four-pointed twinkle, filled: the sparkle of every screen picture.
void sparkle(cairo_t* cr, double x, double y, double r, Col c);
void starPath(cairo_t* cr, double cx, double cy, double r, double inner, int points, double rot);
void heartPath(cairo_t* cr, double cx, double cy, double s);
void flowerPath(cairo_t* cr, double cx, double cy, double r, int petals, double rot);
void leafPath(cairo_t* cr, double cx, double cy, double len, double rot);
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void snowflake(cairo_t* cr, double cx, double cy, double r, double lw);

}  // namespace art::detail
