/*
 * Rasterises textured or plain triangle commands on the CPU into a target of four bytes per pixel
 * with straight alpha. commandBox works out which pixels a command can touch, and rasterize paints
 * only where the command's box and the caller's limit overlap. Triangle pairs that form an upright
 * rectangle go to paintRect, which copies texels at 1:1 and hands scaled pictures to
 * paintFiltered; other triangles take the per-pixel edge tests of paintTriangle. coversOpaquely
 * repeats the rectangle mapping without painting, so a change to how texels are picked must be
 * made in both places.
 */
#include "engine/ui/UiRaster.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/render/Texture.h"

namespace eng {

namespace {

// Divides by 255 with rounding and no division, for products of two bytes: 255 * 128 = 32640
// becomes 32768, then (32768 + 128) >> 8 = 128.
inline uint32_t div255(uint32_t v) {
  v += 128;
  return (v + (v >> 8)) >> 8;
}

// Straight-alpha "over".
inline void blend(uint8_t* d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  if (a == 0) return;
  // An opaque pixel is written without reading what lies beneath: the first paint of a canvas
  // then streams into memory instead of waiting on every line of it.
  if (a == 255) {
    d[0] = uint8_t(r), d[1] = uint8_t(g), d[2] = uint8_t(b), d[3] = 255;
    return;
  }
  const uint32_t da = d[3];
  if (da == 0) {
    d[0] = uint8_t(r), d[1] = uint8_t(g), d[2] = uint8_t(b), d[3] = uint8_t(a);
    return;
  }
  const uint32_t ia = 255 - a;
  if (da == 255) {
    d[0] = uint8_t(div255(r * a + d[0] * ia));
    d[1] = uint8_t(div255(g * a + d[1] * ia));
    d[2] = uint8_t(div255(b * a + d[2] * ia));
    return;
  }
  // Colours are weighted by what each layer contributes to the final alpha. With a = 128 over da =
  // 128, dw is 64 and oa is 192, so the new colour counts for two thirds. oa cannot be zero
  // because a is at least 1 here.
  const uint32_t dw = div255(da * ia);  // what is left of the pixel beneath
  const uint32_t oa = a + dw;
  d[0] = uint8_t((r * a + d[0] * dw + oa / 2) / oa);
  d[1] = uint8_t((g * a + d[1] * dw + oa / 2) / oa);
  d[2] = uint8_t((b * a + d[2] * dw + oa / 2) / oa);
  d[3] = uint8_t(oa);
}

// Multiplies the texel, or white when t is null, by the tint and blends it. The tint holds red in
// its lowest byte and alpha in its highest; full white skips the multiplication.
inline void put(uint8_t* d, const uint8_t* t, uint32_t rgba) {
  uint32_t r = 255, g = 255, b = 255, a = 255;
  if (t) r = t[0], g = t[1], b = t[2], a = t[3];
  if (rgba != 0xFFFFFFFFu) {
    r = div255(r * (rgba & 255));
    g = div255(g * (rgba >> 8 & 255));
    b = div255(b * (rgba >> 16 & 255));
    a = div255(a * (rgba >> 24));
  }
  blend(d, r, g, b, a);
}

// Maps texture coordinates to texels. Results are clamped to the command's own texel range, so
// rounding cannot pick up a neighbouring picture in a shared texture.
struct Sampler {
  const uint8_t* px = nullptr;  // nullptr: plain colour
  int w = 1, h = 1;
  int tx0 = 0, tx1 = 0, ty0 = 0, ty1 = 0;  // texels the command may read, inclusive
  const uint8_t* at(int tx, int ty) const { return px + (size_t(ty) * w + tx) * 4; }
  int column(double u) const { return std::clamp(int(std::floor(u * w)), tx0, tx1); }
  int row(double v) const { return std::clamp(int(std::floor(v * h)), ty0, ty1); }
};

Sampler samplerFor(const RasterCommand& c, const RasterVertex* v) {
  Sampler s;
  if (!c.texture) return s;
  s.px = c.texture->data();
  s.w = c.texture->width();
  s.h = c.texture->height();
  // The range spans the vertices of the whole command, not of a single quad, so quads batched
  // together share one clamp range.
  float u0 = 1e30f, u1 = -1e30f, v0 = 1e30f, v1 = -1e30f;
  for (uint32_t i = 0; i < c.vertexCount; ++i) {
    const RasterVertex& p = v[c.firstVertex + i];
    u0 = std::min(u0, p.u), u1 = std::max(u1, p.u), v0 = std::min(v0, p.v), v1 = std::max(v1, p.v);
  }
  // The 1e-3 tolerance absorbs float error at texel borders. With 64 texels, u from 0.25 to 0.5
  // gives texels 16 to 31: a start computed as 15.9995 still floors to 16, and an end of 32.0005
  // does not let in texel 32.
  auto lo = [](float t, int n) { return std::clamp(int(std::floor(double(t) * n + 1e-3)), 0, n - 1); };
  auto hi = [](float t, int n, int low) { return std::clamp(int(std::ceil(double(t) * n - 1e-3)) - 1, low, n - 1); };
  s.tx0 = lo(u0, s.w);
  s.tx1 = hi(u1, s.w, s.tx0);
  s.ty0 = lo(v0, s.h);
  s.ty1 = hi(v1, s.h, s.ty0);
  return s;
}

// First pixel whose centre is at or right of t.
inline int firstCentre(double t) { return int(std::ceil(t - 0.5)); }

// An upright rectangle with an upright texture mapping: the quads of images and labels.
struct UprightRect {
  double xa, xb, ua, ub;  // the two vertical edges and their u
  double ya, yb, va, vb;  // the two horizontal edges and their v
  uint32_t rgba;
};

// Takes the corners in order around the outline and fills q only when it returns true. The first
// test handles A to B running vertically, the second horizontally. Comparisons are exact, so a
// slight rotation, a skew or differing corner colours send the shape to the triangle path.
bool upright(const RasterVertex& A, const RasterVertex& B, const RasterVertex& C, const RasterVertex& D, UprightRect& q) {
  if (A.rgba != B.rgba || A.rgba != C.rgba || A.rgba != D.rgba) return false;
  if (A.x == B.x && C.x == D.x && B.y == C.y && D.y == A.y && A.u == B.u && C.u == D.u && B.v == C.v && D.v == A.v) {
    q = {A.x, C.x, A.u, C.u, A.y, B.y, A.v, B.v, A.rgba};
    return true;
  }
  if (A.y == B.y && C.y == D.y && B.x == C.x && D.x == A.x && A.v == B.v && C.v == D.v && B.u == C.u && D.u == A.u) {
    q = {A.x, B.x, A.u, B.u, A.y, C.y, A.v, C.v, A.rgba};
    return true;
  }
  return false;
}

// A stretched or shrunk picture: bilinear, like a GPU's linear sampling, so scaled art keeps smooth
// edges (a 1:1 copy stays texel for texel).
bool filteredScale(const Sampler& s, double du, double dv) {
  // du * w is the number of texels stepped per pixel: 64 texels across 64 pixels give 1 and are
  // copied, across 128 pixels 0.5 and are filtered. The absolute value lets a mirrored 1:1 picture
  // count as unscaled.
  return std::abs(std::abs(du * s.w) - 1.0) > 1e-3 || std::abs(std::abs(dv * s.h) - 1.0) > 1e-3;
}

struct Tap {
  int i0, i1;
  uint32_t f;  // weight of i1, 0..256
};

// Texel centres lie at half positions, hence the 0.5: position 10.75 gives x = 10.25, so texel 10
// is mixed with texel 11 at f = 64. At the border both indices clamp to the same texel, which
// repeats the edge colour.
Tap tapAt(double texel, int lo, int hi) {
  const double x = texel - 0.5;
  const int i = int(std::floor(x));
  const uint32_t f = uint32_t(std::clamp(int(std::lround((x - i) * 256.0)), 0, 256));
  return {std::clamp(i, lo, hi), std::clamp(i + 1, lo, hi), f};
}

// Needs a non-empty area, since the first and last column taps are read. lut is null for an
// untinted picture; otherwise the tint is applied after filtering, just before the blend.
void paintFiltered(const RasterTarget& t, const Sampler& s, const UprightRect& q, const PixelBox& area, double du,
                   double dv, const uint8_t (*lut)[256]) {
  const int w = area.x1 - area.x0;
  thread_local std::vector<Tap> cols;
  cols.resize(size_t(w));
  for (int i = 0; i < w; ++i) cols[size_t(i)] = tapAt((q.ua + (area.x0 + i + 0.5 - q.xa) * du) * s.w, s.tx0, s.tx1);
  // One colour under the whole area (the stretched middle of a sliced panel): the filter gives that
  // colour exactly, so fill it.
  {
    // The mapping runs in one direction along each axis, so the taps of the first and last row and
    // column bound every texel the area reads, mirrored or not. The scan stops at the first texel
    // that differs.
    const Tap r0 = tapAt((q.va + (area.y0 + 0.5 - q.ya) * dv) * s.h, s.ty0, s.ty1);
    const Tap r1 = tapAt((q.va + (area.y1 - 0.5 - q.ya) * dv) * s.h, s.ty0, s.ty1);
    const int x0 = std::min({cols.front().i0, cols.back().i0}), x1 = std::max({cols.front().i1, cols.back().i1});
    const int y0 = std::min(r0.i0, r1.i0), y1 = std::max(r0.i1, r1.i1);
    uint32_t first;
    std::memcpy(&first, s.at(x0, y0), 4);
    bool uniform = true;
    for (int ty = y0; ty <= y1 && uniform; ++ty)
      for (int tx = x0; tx <= x1; ++tx)
        if (std::memcmp(s.at(tx, ty), &first, 4) != 0) {
          uniform = false;
          break;
        }
    if (uniform) {
      const uint8_t* p = s.at(x0, y0);
      uint32_t c[4] = {p[0], p[1], p[2], p[3]};
      if (lut)
        for (int k = 0; k < 4; ++k) c[k] = lut[k][c[k]];
      // The tint is already in c, so an opaque result can overwrite the target without blending.
      if (c[3] == 255) {
        const uint8_t px[4] = {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), 255};
        for (int y = area.y0; y < area.y1; ++y) {
          uint8_t* d = t.at(area.x0, y);
          for (int i = 0; i < w; ++i, d += 4) std::memcpy(d, px, 4);
        }
        return;
      }
      for (int y = area.y0; y < area.y1; ++y) {
        uint8_t* d = t.at(area.x0, y);
        for (int i = 0; i < w; ++i, d += 4) blend(d, c[0], c[1], c[2], c[3]);
      }
      return;
    }
  }
  for (int y = area.y0; y < area.y1; ++y) {
    const Tap r = tapAt((q.va + (y + 0.5 - q.ya) * dv) * s.h, s.ty0, s.ty1);
    const uint8_t* row0 = s.at(0, r.i0);
    const uint8_t* row1 = s.at(0, r.i1);
    uint8_t* d = t.at(area.x0, y);
    for (int i = 0; i < w; ++i, d += 4) {
      const Tap& c = cols[size_t(i)];
      const uint8_t *a = row0 + size_t(c.i0) * 4, *b = row0 + size_t(c.i1) * 4;
      const uint8_t *e = row1 + size_t(c.i0) * 4, *g = row1 + size_t(c.i1) * 4;
      uint32_t px[4];
      for (int k = 0; k < 4; ++k) {
        // Horizontal weights add up to 256 and so do vertical ones, so the total weight is 65536
        // and 32768 rounds the shift. The largest sum, 255 * 65536 plus the rounding, fits in 32
        // bits.
        const uint32_t top = a[k] * (256 - c.f) + b[k] * c.f, bottom = e[k] * (256 - c.f) + g[k] * c.f;
        px[k] = (top * (256 - r.f) + bottom * r.f + 32768) >> 16;
      }
      if (lut) blend(d, lut[0][px[0]], lut[1][px[1]], lut[2][px[2]], lut[3][px[3]]);
      else blend(d, px[0], px[1], px[2], px[3]);
    }
  }
}

void paintRect(const RasterTarget& t, const Sampler& s, const UprightRect& q, PixelBox limit) {
  // Also keeps the divisions for du and dv below from dividing by zero.
  if (q.xa == q.xb || q.ya == q.yb) return;
  PixelBox area{firstCentre(std::min(q.xa, q.xb)), firstCentre(std::min(q.ya, q.yb)), firstCentre(std::max(q.xa, q.xb)),
                firstCentre(std::max(q.ya, q.yb))};
  area = area.intersect(limit);
  if (area.empty()) return;
  const int w = area.x1 - area.x0;
  thread_local std::vector<int> cols;
  cols.resize(size_t(w));
  // Change of u and v per pixel, negative when the picture is mirrored. Sampling at pixel centres:
  // for xa = 10, xb = 20 and u from 0 to 0.5, du is 0.05 and pixel 10 reads u = 0.025.
  const double du = (q.ub - q.ua) / (q.xb - q.xa), dv = (q.vb - q.va) / (q.yb - q.ya);
  // In an upright mapping u depends on x alone, so one column table serves every row.
  if (s.px)
    for (int i = 0; i < w; ++i) cols[size_t(i)] = s.column(q.ua + (area.x0 + i + 0.5 - q.xa) * du);
  if (!s.px) {
    const uint32_t r = q.rgba & 255, g = q.rgba >> 8 & 255, b = q.rgba >> 16 & 255, a = q.rgba >> 24;
    for (int y = area.y0; y < area.y1; ++y) {
      uint8_t* d = t.at(area.x0, y);
      if (a == 255) {
        // Copies the packed colour as it lies in memory, which gives the r, g, b, a byte order on
        // a little-endian machine.
        for (int i = 0; i < w; ++i, d += 4) std::memcpy(d, &q.rgba, 4);
      } else {
        for (int i = 0; i < w; ++i, d += 4) blend(d, r, g, b, a);
      }
    }
    return;
  }
  // A tint multiplies each channel by a constant: one table per channel, made once per rectangle.
  const bool tinted = q.rgba != 0xFFFFFFFFu;
  // Filled only when there is a tint, so it must not be read otherwise.
  uint8_t lut[4][256];
  if (tinted)
    for (int k = 0; k < 4; ++k) {
      const uint32_t m = q.rgba >> (8 * k) & 255;
      if (m == 255)
        for (uint32_t v = 0; v < 256; ++v) lut[k][v] = uint8_t(v);
      else
        for (uint32_t v = 0; v < 256; ++v) lut[k][v] = uint8_t(div255(v * m));
    }
  if (filteredScale(s, du, dv)) {
    paintFiltered(t, s, q, area, du, dv, tinted ? lut : nullptr);
    return;
  }
  for (int y = area.y0; y < area.y1; ++y) {
    uint8_t* d = t.at(area.x0, y);
    // v depends on y alone, so the texel row is chosen once per line; cols then gives the offset
    // within it.
    const uint8_t* row = s.at(0, s.row(q.va + (y + 0.5 - q.ya) * dv));
    if (!tinted) {
      for (int i = 0; i < w; ++i, d += 4) {
        const uint8_t* p = row + size_t(cols[size_t(i)]) * 4;
        blend(d, p[0], p[1], p[2], p[3]);
      }
    } else {
      for (int i = 0; i < w; ++i, d += 4) {
        const uint8_t* p = row + size_t(cols[size_t(i)]) * 4;
        blend(d, lut[0][p[0]], lut[1][p[1]], lut[2][p[2]], lut[3][p[3]]);
      }
    }
  }
}

// A line through p and q whose value changes sign across it. Two triangles with the same winding
// run along a shared edge in opposite directions, which negates a and b, so exactly one of them
// has ownsZero. A pixel centre on the seam is then painted once, which matters for translucent
// colours that would otherwise blend twice.
struct Edge {
  double a, b, c;  // value a x + b y + c: positive inside
  bool ownsZero;   // a pixel centre exactly on the edge belongs to this side
  Edge(const RasterVertex& p, const RasterVertex& q)
      : a(double(p.y) - q.y), b(double(q.x) - p.x), c(double(p.x) * q.y - double(p.y) * q.x),
        ownsZero(a > 0 || (a == 0 && b > 0)) {}
  double at(double x, double y) const { return a * x + b * y + c; }
  bool inside(double e) const { return e > 0 || (e == 0 && ownsZero); }
};

void paintTriangle(const RasterTarget& t, const Sampler& s, RasterVertex a, RasterVertex b, RasterVertex c, PixelBox limit) {
  double area = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
  // Written as a negated comparison so that NaN is rejected along with zero area.
  if (!(std::abs(area) > 0) || !std::isfinite(area)) return;
  // Swapping two corners makes the winding uniform, so the inside is positive for all three edges
  // and the ownership rule for shared edges holds.
  if (area < 0) {
    std::swap(b, c);
    area = -area;
  }
  const Edge e0(b, c), e1(c, a), e2(a, b);
  PixelBox box{int(std::floor(std::min({a.x, b.x, c.x}))), int(std::floor(std::min({a.y, b.y, c.y}))),
               int(std::ceil(std::max({a.x, b.x, c.x}))) + 1, int(std::ceil(std::max({a.y, b.y, c.y}))) + 1};
  box = box.intersect(limit);
  if (box.empty()) return;
  const bool flat = a.rgba == b.rgba && a.rgba == c.rgba;
  auto channel = [](uint32_t v, int k) { return double(v >> (8 * k) & 255); };
  for (int y = box.y0; y < box.y1; ++y) {
    const double cy = y + 0.5;
    uint8_t* d = t.at(box.x0, y);
    for (int x = box.x0; x < box.x1; ++x, d += 4) {
      const double cx = x + 0.5;
      const double w0 = e0.at(cx, cy), w1 = e1.at(cx, cy), w2 = e2.at(cx, cy);
      if (!e0.inside(w0) || !e1.inside(w1) || !e2.inside(w2)) continue;
      // Each edge lies opposite the corner it weights: e0 runs from b to c, so w0 equals the full
      // area at a and zero along that edge. The three weights add up to 1 and interpolate colour
      // and texture coordinates.
      const double l0 = w0 / area, l1 = w1 / area, l2 = w2 / area;
      uint32_t rgba = a.rgba;
      if (!flat) {
        rgba = 0;
        for (int k = 0; k < 4; ++k) {
          double ch = l0 * channel(a.rgba, k) + l1 * channel(b.rgba, k) + l2 * channel(c.rgba, k);
          rgba |= uint32_t(std::clamp(int(ch + 0.5), 0, 255)) << (8 * k);
        }
      }
      const uint8_t* texel = nullptr;
      // Takes the nearest texel at any scale; the bilinear filter applies only to upright
      // rectangles.
      if (s.px) texel = s.at(s.column(l0 * a.u + l1 * b.u + l2 * c.u), s.row(l0 * a.v + l1 * b.v + l2 * c.v));
      put(d, texel, rgba);
    }
  }
}

}  // namespace

// Returns the half-open pixel box the command may touch, or an empty one when it has no indices,
// lies outside the target or clip, or uses a vertex position that is not finite.
PixelBox commandBox(const RasterCommand& c, const RasterVertex* v, const int* idx, int targetW, int targetH) {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (uint32_t i = 0; i < c.indexCount; ++i) {
    const RasterVertex& p = v[c.firstVertex + uint32_t(idx[c.firstIndex + i])];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  if (x1 < x0) return {};
  // Rounds outwards with a pixel to spare: x from 10.2 to 20.7 gives 9 to 22.
  auto lo = [](float f) { return int(std::max(-1e6f, std::floor(f))) - 1; };
  auto hi = [](float f) { return int(std::min(1e6f, std::ceil(f))) + 1; };
  PixelBox box{lo(x0), lo(y0), hi(x1), hi(y1)};
  // The clip gets no slack: its edges follow the pixel-centre rule of painted rectangles.
  // rasterize reads only c.box and not the clip fields, so masking depends on the box being up to
  // date.
  if (c.clipped)
    box = box.intersect({firstCentre(std::max(-1e6f, c.cx0)), firstCentre(std::max(-1e6f, c.cy0)),
                         firstCentre(std::min(1e6f, c.cx1)), firstCentre(std::min(1e6f, c.cy1))});
  box = box.intersect({0, 0, targetW, targetH});
  return box.empty() ? PixelBox{} : box;
}

// True only when a single quad is shown to fill the area with opaque pixels. False means not
// proven: two quads that each cover half the area are not combined, and any shape that is not an
// upright quad ends the search.
bool coversOpaquely(const RasterCommand& c, const RasterVertex* v, const int* idx, const PixelBox& area) {
  if (area.empty() || c.box.intersect(area) != area || c.indexCount < 6) return false;
  const RasterVertex* base = v + c.firstVertex;
  const int* ix = idx + c.firstIndex;
  const uint32_t n = c.indexCount - c.indexCount % 3;
  for (uint32_t i = 0; i + 6 <= n; i += 6) {
    if (ix[i + 3] != ix[i] || ix[i + 4] != ix[i + 2]) return false;  // not quads: never mind
    UprightRect q;
    if (!upright(base[ix[i]], base[ix[i + 1]], base[ix[i + 2]], base[ix[i + 5]], q)) return false;
    if ((q.rgba >> 24) != 255 || q.xa == q.xb || q.ya == q.yb) continue;
    PixelBox rect{firstCentre(std::min(q.xa, q.xb)), firstCentre(std::min(q.ya, q.yb)), firstCentre(std::max(q.xa, q.xb)),
                  firstCentre(std::max(q.ya, q.yb))};
    if (rect.intersect(area) != area) continue;
    if (!c.texture) return true;
    if (c.texture->opaque()) return true;
    // The texels this area samples, exactly as painting would pick them.
    const Sampler s = samplerFor(c, v);
    const double du = (q.ub - q.ua) / (q.xb - q.xa), dv = (q.vb - q.va) / (q.yb - q.ya);
    // Sampling the first and last pixel centres gives the outermost texels; a mirrored picture
    // returns them in reverse, hence the swaps.
    int tx0 = s.column(q.ua + (area.x0 + 0.5 - q.xa) * du), tx1 = s.column(q.ua + (area.x1 - 0.5 - q.xa) * du);
    int ty0 = s.row(q.va + (area.y0 + 0.5 - q.ya) * dv), ty1 = s.row(q.va + (area.y1 - 0.5 - q.ya) * dv);
    if (tx0 > tx1) std::swap(tx0, tx1);
    if (ty0 > ty1) std::swap(ty0, ty1);
    if (filteredScale(s, du, dv)) {  // the filter also reads the next texel on each side
      tx0 = std::max(s.tx0, tx0 - 1), tx1 = std::min(s.tx1, tx1 + 1);
      ty0 = std::max(s.ty0, ty0 - 1), ty1 = std::min(s.ty1, ty1 + 1);
    }
    // Limits the cost of the alpha scan: 64 x 64 texels are still checked, while 65 x 64 = 4160
    // counts as not proven.
    if (int64_t(tx1 - tx0 + 1) * (ty1 - ty0 + 1) > 4096) return false;
    for (int ty = ty0; ty <= ty1; ++ty)
      for (int tx = tx0; tx <= tx1; ++tx)
        if (s.at(tx, ty)[3] != 255) return false;
    return true;
  }
  return false;
}

// Paints in index order, so later triangles blend over earlier ones. Indices are relative to
// firstVertex, and one or two left over after the last whole triangle are ignored.
void rasterize(const RasterTarget& t, const RasterCommand& c, const RasterVertex* v, const int* idx, PixelBox limit) {
  limit = limit.intersect(c.box).intersect({0, 0, t.width, t.height});
  if (limit.empty() || c.indexCount < 3) return;
  const Sampler s = samplerFor(c, v);
  const RasterVertex* base = v + c.firstVertex;
  const int* ix = idx + c.firstIndex;
  const uint32_t n = c.indexCount - c.indexCount % 3;
  for (uint32_t i = 0; i < n;) {
    // Two triangles (a, b, c), (a, c, d) making an upright rectangle: the common case, filled row
    // by row without edge tests.
    if (i + 6 <= n && ix[i + 3] == ix[i] && ix[i + 4] == ix[i + 2]) {
      UprightRect q;
      if (upright(base[ix[i]], base[ix[i + 1]], base[ix[i + 2]], base[ix[i + 5]], q)) {
        paintRect(t, s, q, limit);
        i += 6;
        continue;
      }
    }
    // Only one triangle is consumed here, so the next round can still find a rectangle starting at
    // the following triangle.
    paintTriangle(t, s, base[ix[i]], base[ix[i + 1]], base[ix[i + 2]], limit);
    i += 3;
  }
}

}  // namespace eng
