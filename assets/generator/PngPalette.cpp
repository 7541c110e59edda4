/*
 * Reduces a picture to an indexed PNG by median cut. The pixels are decoded to RGBA, the visible
 * colours are counted and split into boxes, and each box gives one palette entry that the pixels
 * of its colours then point to. The index rows are compressed with zlib and wrapped in
 * hand-written PNG chunks. If decoding or compression fails, the input comes back as it was. The
 * same decoder also serves a separate check that only reports why a picture does not decode.
 */
#include "assets/generator/PngPalette.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <unordered_map>

// The engine compiles its own stb_image; a private static copy here keeps the two from colliding.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace content {
namespace {

struct Entry {
  std::array<uint8_t, 4> c;  // r, g, b, a
  uint32_t count;
};

// The boxes together cover the entry list without overlapping, so sorting inside one box never
// disturbs another.
struct Box {
  size_t begin, end;  // range in the entry list
  uint64_t weight;
  int channel;        // channel with the widest spread
  int spread;
};

// Reads only begin and end and fills in the other fields, so it must run on each new box before
// that box is scored. On equal spreads the earlier channel wins.
void measure(const std::vector<Entry>& e, Box& b) {
  std::array<int, 4> lo{255, 255, 255, 255}, hi{0, 0, 0, 0};
  b.weight = 0;
  for (size_t i = b.begin; i < b.end; ++i) {
    for (int k = 0; k < 4; ++k) {
      lo[size_t(k)] = std::min<int>(lo[size_t(k)], e[i].c[size_t(k)]);
      hi[size_t(k)] = std::max<int>(hi[size_t(k)], e[i].c[size_t(k)]);
    }
    b.weight += e[i].count;
  }
  // Starting below zero lets a box of one colour, whose spread is 0, still get a valid channel.
  b.spread = -1;
  for (int k = 0; k < 4; ++k) {
    int s = hi[size_t(k)] - lo[size_t(k)];
    if (s > b.spread) {
      b.spread = s;
      b.channel = k;
    }
  }
}

// PNG stores its integers high byte first: 258 becomes 0, 0, 1, 2.
void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put32(out, uint32_t(data.size()));
  // Taken after the length is written, because the CRC covers the chunk type and data but not the
  // length.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uint32_t crc = uint32_t(crc32(0, out.data() + start, uInt(out.size() - start)));
  put32(out, crc);
}

}  // namespace

std::vector<uint8_t> toPalettePng(const std::vector<uint8_t>& png) {
  int w = 0, h = 0, n = 0;
  stbi_uc* px = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 4);
  if (!px) return png;
  const size_t count = size_t(w) * size_t(h);

  // Histogram of the visible colours, in a fixed order so the result never depends on hashing.
  std::unordered_map<uint32_t, uint32_t> hist;
  bool anyTransparent = false;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = px + i * 4;
    // Whatever colour hides under alpha 0 is ignored, so all such pixels share one palette slot.
    if (p[3] == 0) {
      anyTransparent = true;
      continue;
    }
    ++hist[uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]];
  }
  std::vector<Entry> entries;
  entries.reserve(hist.size());
  for (const auto& [key, c] : hist)
    entries.push_back({{uint8_t(key >> 24), uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)}, c});
  // The map's iteration order is not fixed. Its keys are distinct, so this sort gives exactly one
  // order.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.c < b.c; });

  // An index is one byte, so 256 entries is the limit, and the transparent entry takes one of
  // them.
  const size_t slots = anyTransparent ? 255 : 256;
  // Median cut: keep splitting the box with the most weight times squared spread (common colours stay
  // exact, wide boxes do not leave far-off colours behind), at its weighted median.
  std::vector<Box> boxes;
  if (!entries.empty()) {
    Box all{0, entries.size(), 0, 0, 0};
    measure(entries, all);
    boxes.push_back(all);
  }
  while (boxes.size() < slots) {
    size_t pick = boxes.size();
    uint64_t best = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].end - boxes[i].begin < 2 || boxes[i].spread <= 0) continue;
      // For example, weight 1000 with spread 10 scores 100000, while weight 50 with spread 100
      // scores 500000 and is split first.
      uint64_t score = boxes[i].weight * uint64_t(boxes[i].spread) * uint64_t(boxes[i].spread);
      if (score > best) {
        best = score;
        pick = i;
      }
    }
    // Nothing is left to split: each box holds a single colour, so the palette reproduces the
    // picture exactly.
    if (pick == boxes.size()) break;
    Box b = boxes[pick];
    int ch = b.channel;
    std::stable_sort(entries.begin() + long(b.begin), entries.begin() + long(b.end),
                     [ch](const Entry& x, const Entry& y) { return x.c[size_t(ch)] < y.c[size_t(ch)]; });
    // With counts 5, 3, 2 the half is 5: the first colour fits, the second would pass it, so the
    // cut falls after the first.
    uint64_t half = b.weight / 2, acc = 0;
    size_t cut = b.begin;
    while (cut < b.end - 1 && acc + entries[cut].count <= half) acc += entries[cut++].count;
    // A first colour heavier than half stops the walk at once, as with counts 9 and 1. Moving one
    // on keeps both parts non-empty, which the later division by weight needs.
    if (cut == b.begin) cut = b.begin + 1;
    Box lo{b.begin, cut, 0, 0, 0}, hi{cut, b.end, 0, 0, 0};
    measure(entries, lo);
    measure(entries, hi);
    boxes[pick] = lo;
    boxes.push_back(hi);
  }

  // Palette: index 0 is the transparent entry when there is one; each box becomes its weighted mean.
  std::vector<std::array<uint8_t, 4>> palette;
  if (anyTransparent) palette.push_back({0, 0, 0, 0});
  std::unordered_map<uint32_t, uint8_t> indexOf;
  for (const auto& b : boxes) {
    std::array<uint64_t, 4> sum{0, 0, 0, 0};
    for (size_t i = b.begin; i < b.end; ++i)
      for (int k = 0; k < 4; ++k) sum[size_t(k)] += uint64_t(entries[i].c[size_t(k)]) * entries[i].count;
    std::array<uint8_t, 4> mean;
    // Adding half the weight rounds to nearest: a sum of 7 over weight 2 gives 4, not 3.
    for (int k = 0; k < 4; ++k) mean[size_t(k)] = uint8_t((sum[size_t(k)] + b.weight / 2) / b.weight);
    if (mean[3] == 0) mean[3] = 1;  // a visible pixel must stay visible
    uint8_t idx = uint8_t(palette.size());
    palette.push_back(mean);
    for (size_t i = b.begin; i < b.end; ++i) {
      const auto& c = entries[i].c;
      indexOf[uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3]] = idx;
    }
  }

  // Rows of indexes, each with filter byte 0 (filters rarely help palette data).
  std::vector<uint8_t> raw;
  raw.reserve(count + size_t(h));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = px + (size_t(y) * size_t(w) + size_t(x)) * 4;
      if (p[3] == 0) raw.push_back(0);
      else raw.push_back(indexOf[uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]]);
    }
  }
  stbi_image_free(px);

  // compressBound gives the worst-case size, and compress2 then sets zlen to the bytes really
  // used.
  uLongf zlen = compressBound(uLong(raw.size()));
  std::vector<uint8_t> z(zlen);
  if (compress2(z.data(), &zlen, raw.data(), uLong(raw.size()), 9) != Z_OK) return png;
  z.resize(zlen);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put32(ihdr, uint32_t(w));
  put32(ihdr, uint32_t(h));
  ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});  // 8-bit indexes, palette colour type
  chunk(out, "IHDR", ihdr);
  std::vector<uint8_t> plte, trns;
  bool needAlpha = false;
  for (const auto& c : palette) {
    plte.insert(plte.end(), {c[0], c[1], c[2]});
    trns.push_back(c[3]);
    needAlpha = needAlpha || c[3] != 255;
  }
  if (plte.empty()) plte = {0, 0, 0}, trns = {0};
  chunk(out, "PLTE", plte);
  // PNG treats palette entries beyond the end of tRNS as opaque, so trailing 255s can go: 0, 128,
  // 255, 255 is stored as 0, 128.
  if (needAlpha) {
    while (!trns.empty() && trns.back() == 255) trns.pop_back();
    chunk(out, "tRNS", trns);
  }
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out.size() < png.size() ? out : png;
}

std::optional<std::string> pictureDecodeFault(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return std::string("empty file");
  // The decoder takes the length as an int, so this test must come before the cast below.
  if (bytes.size() > size_t(std::numeric_limits<int>::max())) return std::string("too large");
  int w = 0, h = 0, n = 0;
  stbi_uc* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
  if (!px) return std::string(stbi_failure_reason() ? stbi_failure_reason() : "corrupt");
  stbi_image_free(px);
  return std::nullopt;
}

}  // namespace content
