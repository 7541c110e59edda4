/*
 * Draws vector art with cairo on image surfaces and turns the finished pixels into PNG bytes held
 * in a Picture. Drawing code works in user units on a Surface; the path helpers append an outline
 * to the current path, and the fill and outline helpers paint it while keeping it, so calls can be
 * stacked on one shape. Pixel code then measures boxes with opaqueBounds and unite, crops or
 * scales through encodeRegion and makeThumb, and ends in encode, which can first cut the colours
 * down in place. Direct pixel access is bracketed by a flush before reading and a dirty mark after
 * writing, because cairo may hold pending drawing or cached copies.
 */
#include "assets/art/Draw.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace art::detail {

Col toCol(Rgba c) { return {c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0}; }
// Linear blend that includes alpha: t = 0 gives a and t = 1 gives b. t is not clamped, so values
// outside 0..1 extrapolate.
Col mix(Col a, Col b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// The white target carries c's own alpha, so blending towards it changes the colour but not the
// opacity; darken does the same with black.
Col lighten(Col c, double t) { return mix(c, {1, 1, 1, c.a}, t); }
Col darken(Col c, double t) { return mix(c, {0, 0, 0, c.a}, t); }
Col withAlpha(Col c, double a) { c.a = a; return c; }
Col hsv(double h, double s, double v, double a) {
  // The inner fmod keeps the sign of h, so 360 is added and the outer fmod wraps again. For h =
  // -30 this gives 330, then 5.5: sector 5 with fraction 0.5.
  h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0) / 60.0;
  int i = int(h);
  double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p, a};
    case 1: return {q, v, p, a};
    case 2: return {p, v, t, a};
    case 3: return {p, q, v, a};
    case 4: return {t, p, v, a};
    default: return {v, p, q, a};
  }
}
void setColor(cairo_t* cr, Col c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Maps user coordinates to pixels as (user - origin) * scale: with x0 = -10 and scale 2, user x =
// -10 lands on pixel 0 and x = 0 on pixel 20. The cairo context and the surface are both owned
// here and released in the destructor.
Surface::Surface(double x0, double y0, double w, double h, double scale)
    : x0_(x0), y0_(y0), scale_(scale) {
  // Rounding up keeps a fractional last column or row, and the minimum of 1 keeps a zero or
  // negative extent from producing an unusable image.
  pw_ = std::max(1, int(std::ceil(w * scale)));
  ph_ = std::max(1, int(std::ceil(h * scale)));
  surf_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw_, ph_);
  cr_ = cairo_create(surf_);
  // Scale comes before translate because cairo applies the latest transform to points first: the
  // origin is subtracted in user units and the result is then scaled.
  cairo_scale(cr_, scale, scale);
  cairo_translate(cr_, -x0, -y0);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}
Surface::~Surface() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surf_);
}

// Finds the smallest box holding the pixels whose alpha is at least minAlpha, skipping columns
// left of fromX. The result stays in full-surface pixel coordinates, not relative to fromX.
PixelBox opaqueBounds(cairo_surface_t* s, int minAlpha, int fromX) {
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  int minx = w, miny = h, maxx = -1, maxy = -1;
  for (int y = 0; y < h; ++y) {
    // The stride is in bytes and may exceed w * 4, so the row address is computed on the byte
    // pointer before the cast. ARGB32 pixels are native-endian words with alpha in the top 8 bits.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(d + size_t(y) * stride);
    for (int x = std::max(0, fromX); x < w; ++x) {
      if (int(row[x] >> 24) >= minAlpha) {
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
      }
    }
  }
  // maxx is still -1 when no pixel passed the test, and the min values would then describe a
  // nonsense box.
  if (maxx < 0) return {};
  // The maxima are inclusive, hence the + 1: columns 3 to 7 give a width of 5.
  return {minx, miny, maxx - minx + 1, maxy - miny + 1};
}

// An empty box is the neutral element; merging its coordinates would drag the result towards a
// meaningless origin. Otherwise {2, 3, 4, 5} and {10, 0, 2, 2} give {2, 0, 10, 8}.
PixelBox unite(PixelBox a, PixelBox b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Cairo delivers a PNG stream in several chunks, so the bytes are appended to the vector passed as
// closure rather than assigned.
static cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int len) {
  auto* v = static_cast<std::vector<uint8_t>*>(closure);
  v->insert(v->end(), data, data + len);
  return CAIRO_STATUS_SUCCESS;
}

// Reduces a picture to at most 256 colours (median cut over 5-bit-per-channel buckets, premultiplied),
// still stored as RGBA: the built-in content has to stay small and flat vector art loses nothing visible.
// Nearly transparent pixels keep their exact alpha: the game's masks read alpha above 0.002.
void quantize(cairo_surface_t* s, bool dither) {
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  unsigned char* d = cairo_image_surface_get_data(s);
  // One occupied bucket: its key, its pixel count n, and the sums of the full 8-bit channels, so
  // that averages are taken from real values and not from the 5-bit key.
  struct Entry { uint32_t key; uint64_t n, a, r, g, b; };
  // Maps a 20-bit key to an index in entries, with -1 for unused. The table outlives the call to
  // avoid refilling a million slots each time, so every slot touched must be back at -1 before
  // returning.
  static thread_local std::vector<int32_t> slot(1 << 20, -1);
  std::vector<Entry> entries;
  auto keyOf = [](uint32_t p) {
    // Keeps the top 5 bits of each channel, ordered alpha, red, green, blue from the high end.
    // 0xFF804020 becomes the fields 31, 16, 8 and 4.
    return ((p >> 27) & 31u) << 15 | ((p >> 19) & 31u) << 10 | ((p >> 11) & 31u) << 5 | ((p >> 3) & 31u);
  };
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(d + size_t(y) * stride);
    for (int x = 0; x < w; ++x) {
      uint32_t p = row[x];
      // Pixels with alpha 0 to 7 take no part in the colour reduction; the final pass handles them
      // separately.
      if ((p >> 24) < 8) continue;
      uint32_t k = keyOf(p);
      int32_t& sl = slot[k];
      if (sl < 0) {
        sl = int32_t(entries.size());
        entries.push_back({k, 0, 0, 0, 0, 0});
      }
      Entry& e = entries[size_t(sl)];
      e.n++;
      e.a += p >> 24;
      e.r += (p >> 16) & 255u;
      e.g += (p >> 8) & 255u;
      e.b += p & 255u;
    }
  }
  // Leaving early is fine for the shared table: no entry means no slot was changed. The pixels
  // also stay as they were.
  if (entries.empty()) return;
  // Sorting makes the result independent of the order in which pixels were scanned. It also makes
  // the indices in slot stale, so they are rebuilt after the boxes are final.
  std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) { return x.key < y.key; });
  // A box is a half-open range [lo, hi) of entries. The boxes partition the array, so reordering
  // inside one does not disturb the others.
  struct BoxR { size_t lo, hi; };
  auto chan = [](const Entry& e, int c) { return int(e.key >> (15 - 5 * c)) & 31; };
  std::vector<BoxR> boxes{{0, entries.size()}};
  // Returns the widest key range among the four channels and stores that channel in best. The
  // strict comparison lets the earlier channel win a tie, alpha first.
  auto spread = [&](const BoxR& b, int& best) {
    int bestRange = -1;
    for (int c = 0; c < 4; ++c) {
      int lo = 31, hi = 0;
      for (size_t i = b.lo; i < b.hi; ++i) lo = std::min(lo, chan(entries[i], c)), hi = std::max(hi, chan(entries[i], c));
      if (hi - lo > bestRange) bestRange = hi - lo, best = c;
    }
    return bestRange;
  };
  // 248 averaged colours plus the 8 possible black pixels of alpha 0 to 7 make at most 256, which
  // is the limit encodeIndexed accepts.
  while (boxes.size() < 248) {
    size_t pick = boxes.size();
    double pickScore = 0;
    int pickChan = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].hi - boxes[i].lo < 2) continue;
      int c = 0;
      int r = spread(boxes[i], c);
      uint64_t n = 0;
      for (size_t j = boxes[i].lo; j < boxes[i].hi; ++j) n += entries[j].n;
      // Weighs colour range against population, with the square root damping large flat areas. A
      // range of 10 over 100 pixels scores 100, while a range of 4 over 2500 pixels scores 200 and
      // is split first.
      double score = double(r) * std::sqrt(double(n));
      if (r > 0 && score > pickScore) pickScore = score, pick = i, pickChan = c;
    }
    // pick keeps its out-of-range start value when each box is down to one entry, so the picture
    // needs fewer than 248 colours.
    if (pick == boxes.size()) break;
    // Taken as a copy because the slot is overwritten and push_back may move the array.
    BoxR b = boxes[pick];
    std::stable_sort(entries.begin() + long(b.lo), entries.begin() + long(b.hi),
                     [&](const Entry& x, const Entry& y) { return chan(x, pickChan) < chan(y, pickChan); });
    uint64_t total = 0, acc = 0;
    for (size_t j = b.lo; j < b.hi; ++j) total += entries[j].n;
    // Cuts just after the entry where the running count reaches half the pixels. Stopping at hi -
    // 1 leaves the right part at least one entry: counts 1, 1, 6 never reach half in the loop and
    // split as 1, 1 and 6.
    size_t cut = b.lo + 1;
    for (size_t j = b.lo; j < b.hi - 1; ++j) {
      acc += entries[j].n;
      cut = j + 1;
      if (acc * 2 >= total) break;
    }
    boxes[pick] = {b.lo, cut};
    boxes.push_back({cut, b.hi});
  }
  std::vector<uint32_t> colourOf(entries.size());
  for (const BoxR& b : boxes) {
    uint64_t n = 0, a = 0, r = 0, g = 0, bl = 0;
    for (size_t j = b.lo; j < b.hi; ++j) n += entries[j].n, a += entries[j].a, r += entries[j].r, g += entries[j].g, bl += entries[j].b;
    // Adding n / 2 rounds the mean to nearest. n cannot be zero, since each box holds at least one
    // entry and each entry counted at least one pixel.
    uint32_t A = uint32_t((a + n / 2) / n), R = uint32_t((r + n / 2) / n), G = uint32_t((g + n / 2) / n),
             B = uint32_t((bl + n / 2) / n);
    // Premultiplied ARGB32 requires that no colour channel exceeds alpha.
    R = std::min(R, A), G = std::min(G, A), B = std::min(B, A);
    uint32_t c = A << 24 | R << 16 | G << 8 | B;
    for (size_t j = b.lo; j < b.hi; ++j) colourOf[j] = c;
  }
  // From here on slot gives positions in the reordered array, matching colourOf.
  for (size_t j = 0; j < entries.size(); ++j) slot[entries[j].key] = int32_t(j);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(d + size_t(y) * stride);
    for (int x = 0; x < w; ++x) {
      uint32_t p = row[x];
      if ((p >> 24) < 8) {
        // Keeps the alpha and drops the colour, so these pixels add at most eight distinct values.
        row[x] = p & 0xFF000000u;
        continue;
      }
      uint32_t k = keyOf(p);
      if (dither) {
        // 4x4 ordered dither of one bucket step keeps wide gradients free of bands
        static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        // Integer division truncates towards zero, so offsets run from -4 to 3, about half a
        // bucket of 8 either way. A channel at 102 with offset 3 becomes 105 and moves from bucket
        // 12 to 13.
        int off = (bayer[y & 3][x & 3] - 8) / 2;
        uint32_t a = p >> 24;
        // The upper limit is the pixel's own alpha, not 255, to keep the shifted colour validly
        // premultiplied. Alpha itself is not dithered.
        auto ch = [&](int sh) { return uint32_t(std::clamp(int((p >> sh) & 255u) + off, 0, int(a))); };
        uint32_t q = a << 24 | ch(16) << 16 | ch(8) << 8 | ch(0);
        uint32_t kq = keyOf(q);
        // The shifted colour may fall in a bucket that no pixel occupied and that has no palette
        // colour. The undithered key is then kept; it was registered in the counting pass.
        if (slot[kq] >= 0) k = kq;
      }
      row[x] = colourOf[size_t(slot[k])];
    }
  }
  // Resets just the touched slots, restoring the all -1 state the next call on this thread relies
  // on.
  for (const Entry& e : entries) slot[e.key] = -1;
  cairo_surface_mark_dirty(s);
}

namespace {
// Writes an indexed PNG (palette plus per-entry alpha) when the picture has at most 256 colours:
// it decodes to the same RGBA pixels at well under half the bytes.
bool encodeIndexed(cairo_surface_t* s, std::vector<uint8_t>& out) {
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  std::vector<uint32_t> colours;
  // One byte per pixel, matching the bit depth of 8 set in the header below.
  std::vector<uint8_t> index(size_t(w) * size_t(h));
  std::vector<std::pair<uint32_t, uint8_t>> seen;  // small sorted map colour -> index
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(d + size_t(y) * stride);
    for (int x = 0; x < w; ++x) {
      uint32_t p = row[x];
      auto it = std::lower_bound(seen.begin(), seen.end(), p,
                                 [](const std::pair<uint32_t, uint8_t>& a, uint32_t v) { return a.first < v; });
      if (it == seen.end() || it->first != p) {
        // The 257th distinct colour ends the attempt before libpng has written anything to out.
        if (colours.size() == 256) return false;
        // The map is ordered by colour for the binary search, while the stored number is the order
        // of first appearance, which is also the position in colours and later in the palette.
        it = seen.insert(it, {p, uint8_t(colours.size())});
        colours.push_back(p);
      }
      index[size_t(y) * size_t(w) + size_t(x)] = it->second;
    }
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, &out, [](png_structp p, png_bytep data, png_size_t len) {
    auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
    v->insert(v->end(), data, data + len);
  }, nullptr);
  png_set_IHDR(png, info, uint32_t(w), uint32_t(h), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> pal(colours.size());
  std::vector<png_byte> alpha(colours.size());
  for (size_t i = 0; i < colours.size(); ++i) {
    uint32_t p = colours[i], a = p >> 24;
    // PNG stores straight colour, so the premultiplication is undone with rounding: c = 64 at a =
    // 128 gives (16320 + 64) / 128 = 128. Alpha 0 yields 0 and avoids the division.
    auto un = [a](uint32_t c) { return png_byte(a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0); };
    pal[i] = {un((p >> 16) & 255u), un((p >> 8) & 255u), un(p & 255u)};
    alpha[i] = png_byte(a);
  }
  png_set_PLTE(png, info, pal.data(), int(pal.size()));
  // The tRNS chunk supplies one alpha per palette entry in the same order as PLTE, which is how an
  // indexed image carries partial transparency.
  png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
  png_set_compression_level(png, 9);
  // Neighbouring palette indices have no numeric relation, so the difference filters would tend to
  // hurt compression.
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, index.data() + size_t(y) * size_t(w));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}
}  // namespace

// With reduce set, the caller's surface is itself rewritten by quantize, so later use of it sees
// the reduced colours. If the indexed form fails, a fresh Picture is filled by cairo's own PNG
// writer, leaving behind whatever the first attempt had appended.
Picture encode(cairo_surface_t* s, bool reduce, bool dither) {
  if (reduce) {
    quantize(s, dither);
    cairo_surface_flush(s);
    Picture p;
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    if (encodeIndexed(s, p.png)) return p;
  }
  cairo_surface_flush(s);
  Picture p;
  p.width = cairo_image_surface_get_width(s);
  p.height = cairo_image_surface_get_height(s);
  cairo_surface_write_to_png_stream(s, appendBytes, &p.png);
  return p;
}

// Copies the box to a surface of its own before encoding, so the source pixels are left untouched.
// An empty box turns into the single pixel at 0, 0, which still yields a valid image size.
Picture encodeRegion(cairo_surface_t* s, PixelBox box) {
  if (box.empty()) box = {0, 0, 1, 1};
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.w, box.h);
  cairo_t* cr = cairo_create(out);
  // SOURCE replaces the destination, alpha included, instead of blending; parts of the box outside
  // s come out transparent.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, s, -box.x, -box.y);
  cairo_paint(cr);
  cairo_destroy(cr);
  Picture p = encode(out);
  cairo_surface_destroy(out);
  return p;
}

// The Surface is const, but its pixels still change when reduce is set, because encode works on
// the cairo surface in place.
Picture encodeSurface(const Surface& s, bool reduce, bool dither) { return encode(s.surface(), reduce, dither); }

// Stacks the layers in vector order, first at the bottom, with one shared transform, so they must
// use the same pixel grid as box. An empty box produces a fully transparent square.
Picture makeThumb(const std::vector<const Surface*>& layers, PixelBox box, int size) {
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(out);
  if (!box.empty()) {
    double margin = size * 0.06;
    // The smaller ratio fits both sides inside a 6 percent margin. For size 100 and a 44 by 88
    // box, the ratios are 2 and 1, so k = 1.
    double k = std::min((size - 2 * margin) / box.w, (size - 2 * margin) / box.h);
    // Read from last to first: the centre of the box moves to the origin, is scaled there, and
    // then goes to the centre of the thumbnail.
    cairo_translate(cr, size / 2.0, size / 2.0);
    cairo_scale(cr, k, k);
    cairo_translate(cr, -(box.x + box.w / 2.0), -(box.y + box.h / 2.0));
    for (const Surface* l : layers) {
      cairo_set_source_surface(cr, l->surface(), 0, 0);
      // The filter belongs to the pattern that the previous call just created, so it has to be set
      // again for each layer.
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
    }
  }
  cairo_destroy(cr);
  // Invisible helper pixels (mask areas) would show as specks in a thumbnail: drop near-zero alpha.
  cairo_surface_flush(out);
  unsigned char* d = cairo_image_surface_get_data(out);
  int stride = cairo_image_surface_get_stride(out);
  for (int y = 0; y < size; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(d + size_t(y) * stride);
    for (int x = 0; x < size; ++x)
      if ((row[x] >> 24) < 6) row[x] = 0;
  }
  cairo_surface_mark_dirty(out);
  Picture p = encode(out);
  cairo_surface_destroy(out);
  return p;
}

// Shades the current path from side to side between xl and xr, dark at both edges with the
// highlight left of centre. depth scales the contrast: 1 darkens the edges by 28 percent and 0
// gives a flat base colour. The path is kept for a following outline or motif.
void fillCloth(cairo_t* cr, Col base, double xl, double xr, double depth) {
  cairo_pattern_t* g = cairo_pattern_create_linear(xl, 0, xr, 0);
  Col dark = darken(base, 0.28 * depth), mid = base, light = lighten(base, 0.16 * depth);
  cairo_pattern_add_color_stop_rgba(g, 0.0, dark.r, dark.g, dark.b, dark.a);
  cairo_pattern_add_color_stop_rgba(g, 0.22, mid.r, mid.g, mid.b, mid.a);
  cairo_pattern_add_color_stop_rgba(g, 0.45, light.r, light.g, light.b, light.a);
  cairo_pattern_add_color_stop_rgba(g, 0.7, mid.r, mid.g, mid.b, mid.a);
  cairo_pattern_add_color_stop_rgba(g, 1.0, dark.r, dark.g, dark.b, dark.a);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
}

// Outside y0..y1 the gradient continues with the nearer end colour. The path survives the fill.
void fillVertical(cairo_t* cr, Col top, Col bottom, double y0, double y1) {
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
}

void strokeOutline(cairo_t* cr, Col c, double width) {
  setColor(cr, c);
  cairo_set_line_width(cr, width);
  cairo_stroke_preserve(cr);
}

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Limits the radius to half the shorter side so that opposite corners cannot overlap: a 20 by 10
  // box with r = 8 uses 5.
  r = std::min(r, std::min(w, h) / 2);
  cairo_new_sub_path(cr);
  // cairo_arc joins each arc to the previous point with a line, which forms the straight sides.
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Alternates outer and inner vertices, where inner is a fraction of r. Because y points down, the
// -M_PI / 2 puts the first tip at the top when rot is 0; five points step by 36 degrees.
void starPath(cairo_t* cr, double cx, double cy, double r, double inner, int points, double rot) {
  cairo_new_sub_path(cr);
  for (int i = 0; i < points * 2; ++i) {
    double a = rot - M_PI / 2 + i * M_PI / points;
    double rr = (i % 2) ? r * inner : r;
    double x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
    if (i == 0) cairo_move_to(cr, x, y); else cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
}

// Two mirrored curves run from the bottom tip at cy + 0.9 s to the notch at cy - 0.35 s and back.
void heartPath(cairo_t* cr, double cx, double cy, double s) {
  cairo_new_sub_path(cr);
  cairo_move_to(cr, cx, cy + s * 0.9);
  cairo_curve_to(cr, cx - s * 1.3, cy + s * 0.1, cx - s * 0.9, cy - s * 0.95, cx, cy - s * 0.35);
  cairo_curve_to(cr, cx + s * 0.9, cy - s * 0.95, cx + s * 1.3, cy + s * 0.1, cx, cy + s * 0.9);
  cairo_close_path(cr);
}

void flowerPath(cairo_t* cr, double cx, double cy, double r, int petals, double rot) {
  for (int i = 0; i < petals; ++i) {
    double a = rot + i * 2 * M_PI / petals;
    double px = cx + std::cos(a) * r * 0.55, py = cy + std::sin(a) * r * 0.55;
    cairo_new_sub_path(cr);
    // The ellipse is a unit circle under a temporary transform. Cairo transforms points as they
    // are added, so restoring afterwards leaves the petal in place and keeps the scaling away from
    // later strokes.
    cairo_save(cr);
    cairo_translate(cr, px, py);
    cairo_rotate(cr, a);
    cairo_scale(cr, r * 0.48, r * 0.34);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
  }
}

void leafPath(cairo_t* cr, double cx, double cy, double len, double rot) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, rot);
  cairo_new_sub_path(cr);
  cairo_move_to(cr, -len / 2, 0);
  cairo_curve_to(cr, -len / 4, -len * 0.35, len / 4, -len * 0.35, len / 2, 0);
  cairo_curve_to(cr, len / 4, len * 0.35, -len / 4, len * 0.35, -len / 2, 0);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// Strokes immediately, unlike the path helpers, and does not clear the path first, so leftover
// segments would be stroked too. It also leaves the line width set to lw.
void snowflake(cairo_t* cr, double cx, double cy, double r, double lw) {
  cairo_set_line_width(cr, lw);
  for (int i = 0; i < 6; ++i) {
    double a = i * M_PI / 3;
    double ex = cx + std::cos(a) * r, ey = cy + std::sin(a) * r;
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, ex, ey);
    for (double t : {0.55}) {
      double bx = cx + std::cos(a) * r * t, by = cy + std::sin(a) * r * t;
      for (double s : {-1.0, 1.0}) {
        cairo_move_to(cr, bx, by);
        cairo_line_to(cr, bx + std::cos(a + s * 0.8) * r * 0.35, by + std::sin(a + s * 0.8) * r * 0.35);
      }
    }
  }
  cairo_stroke(cr);
}

// Tiles a motif inside the current path, which serves as the clip. The motif cases start new
// paths, and cairo_restore does not bring a path back, so the caller must rebuild the shape before
// outlining it. A motif of 0 or less returns with the path intact.
void drawMotif(cairo_t* cr, int m, Col c, Col c2, double x0, double y0, double x1, double y1, double cell,
               uint32_t seed) {
  if (m <= 0) return;
  cairo_save(cr);
  cairo_clip_preserve(cr);
  // The last digit of m selects the drawing and the full value enters the seed, so 1 and 11 are
  // both floral but start from different seeds.
  Rng rng(seed + 77u * uint32_t(m));
  setColor(cr, c);
  double w = x1 - x0, h = y1 - y0;
  // The two extra columns cover the cut-off last cell and the half-cell shift of odd rows: a width
  // of 100 with cell 30 gives 5 columns. cell must be greater than zero.
  int cols = int(w / cell) + 2, rows = int(h / cell) + 2;
  auto eachCell = [&](const std::function<void(double, double, int, int)>& f) {
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < cols; ++i) {
        double cx = x0 + i * cell + ((j % 2) ? cell / 2 : 0), cy = y0 + j * cell * 0.9;
        f(cx, cy, i, j);
      }
  };
  switch (m % 10) {
    case 1:  // floral
      eachCell([&](double cx, double cy, int i, int j) {
        double r = cell * rng.range(0.22, 0.3);
        setColor(cr, ((i + j) % 3 == 0) ? c2 : c);
        cairo_new_path(cr);
        flowerPath(cr, cx, cy, r, 5, rng.range(0, 1.2));
        cairo_fill(cr);
        // The flower centre has a fixed pale yellow and takes just its alpha from c, so the petal
        // colour is set again for each cell.
        setColor(cr, {1, 0.93, 0.6, c.a});
        cairo_arc(cr, cx, cy, r * 0.22, 0, 2 * M_PI);
        cairo_fill(cr);
      });
      break;
    case 2:  // stars
      eachCell([&](double cx, double cy, int i, int j) {
        setColor(cr, ((i + j) % 2) ? c2 : c);
        cairo_new_path(cr);
        starPath(cr, cx, cy, cell * rng.range(0.16, 0.24), 0.45, 5, rng.range(-0.3, 0.3));
        cairo_fill(cr);
      });
      break;
    case 3: {  // stripes
      cairo_new_path(cr);
      double lw = cell * 0.28;
      // The lines lean right by 0.35 h, so they start well left of the area to cover its lower
      // left corner; the clip trims what sticks out.
      for (double x = x0 - h; x < x1 + h; x += cell * 0.75) {
        cairo_move_to(cr, x, y0 - 5);
        cairo_line_to(cr, x + h * 0.35, y1 + 5);
      }
      cairo_set_line_width(cr, lw);
      cairo_stroke(cr);
      break;
    }
    case 4:  // polka dots
      eachCell([&](double cx, double cy, int, int) {
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy, cell * 0.16, 0, 2 * M_PI);
        cairo_fill(cr);
      });
      break;
    case 5:  // hearts
      eachCell([&](double cx, double cy, int i, int j) {
        setColor(cr, ((i + j) % 2) ? c2 : c);
        cairo_new_path(cr);
        heartPath(cr, cx, cy, cell * 0.18);
        cairo_fill(cr);
      });
      break;
    case 6:  // snowflakes
      eachCell([&](double cx, double cy, int, int) {
        cairo_new_path(cr);
        snowflake(cr, cx, cy, cell * 0.25, cell * 0.045);
      });
      break;
    case 7:  // leaves
      eachCell([&](double cx, double cy, int i, int j) {
        setColor(cr, ((i + j) % 2) ? c2 : c);
        cairo_new_path(cr);
        leafPath(cr, cx, cy, cell * 0.5, rng.range(-1.2, 1.2));
        cairo_fill(cr);
      });
      break;
    case 8: {  // lace: scalloped rows of little rings
      cairo_new_path(cr);
      cairo_set_line_width(cr, cell * 0.05);
      for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
          double cx = x0 + i * cell * 0.6 + ((j % 2) ? cell * 0.3 : 0), cy = y0 + j * cell * 0.55;
          // Without a new sub-path, cairo would draw a line from the end of one ring to the start
          // of the next.
          cairo_new_sub_path(cr);
          cairo_arc(cr, cx, cy, cell * 0.22, 0, 2 * M_PI);
          cairo_new_sub_path(cr);
          cairo_arc(cr, cx, cy, cell * 0.07, 0, 2 * M_PI);
        }
      cairo_stroke(cr);
      break;
    }
    case 9: {  // check (gingham)
      cairo_new_path(cr);
      // Columns and rows are filled separately at reduced alpha so that they build up where they
      // cross: with c.a = 1 a band has alpha 0.55 and a crossing about 0.80. A single fill would
      // show no crossings.
      Col cc = withAlpha(c, c.a * 0.55);
      setColor(cr, cc);
      for (double x = x0; x < x1; x += cell) cairo_rectangle(cr, x, y0, cell * 0.45, h);
      cairo_fill(cr);
      for (double y = y0; y < y1; y += cell) cairo_rectangle(cr, x0, y, w, cell * 0.45);
      cairo_fill(cr);
      break;
    }
    default: break;
  }
  // Removes the clip and brings back the caller's colour and line width.
  cairo_restore(cr);
}

// A four-pointed star whose sides bend inwards, since both control points of each curve sit close
// to the centre at 0.12 r. It discards the existing path and leaves none behind.
void sparkle(cairo_t* cr, double x, double y, double r, Col c) {
  cairo_new_path(cr);
  cairo_move_to(cr, x, y - r);
  cairo_curve_to(cr, x + r * 0.12, y - r * 0.12, x + r * 0.12, y - r * 0.12, x + r, y);
  cairo_curve_to(cr, x + r * 0.12, y + r * 0.12, x + r * 0.12, y + r * 0.12, x, y + r);
  cairo_curve_to(cr, x - r * 0.12, y + r * 0.12, x - r * 0.12, y + r * 0.12, x - r, y);
  cairo_curve_to(cr, x - r * 0.12, y - r * 0.12, x - r * 0.12, y - r * 0.12, x, y - r);
  cairo_close_path(cr);
  setColor(cr, c);
  cairo_fill(cr);
}

}  // namespace art::detail

namespace art {
bool writePicture(const Picture& pic, const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code overload does not throw when a directory cannot be created; the failure then
  // shows up when opening the file, and the function returns false.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(pic.png.data()), std::streamsize(pic.png.size()));
  return bool(out);
}

}  // namespace art
