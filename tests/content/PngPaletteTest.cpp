/*
 * Checks toPalettePng() by a round trip. rgbaPng() builds an RGBA picture from raw pixels, the
 * function under test converts it, and decode() turns the result back into RGBA for comparison. A
 * picture with few colours must return byte for byte, one with many may drift within set limits
 * but must keep which pixels are visible, and input that is not a PNG must come back unchanged.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>

// A private decoder copy, so the test reads the pictures exactly as any other PNG reader would.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "assets/generator/PngPalette.h"

namespace {

// A plain RGBA PNG, written the simplest way: filter 0 on every row.
std::vector<uint8_t> rgbaPng(int w, int h, const std::vector<uint8_t>& rgba) {
  // PNG stores its numbers with the highest byte first.
  auto put32 = [](std::vector<uint8_t>& v, uint32_t x) { for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s)); };
  auto chunk = [&](std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& d) {
    put32(out, uint32_t(d.size()));
    // Taken after the length is written, because the checksum covers the type and the data but not
    // the length.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), d.begin(), d.end());
    put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
  };
  std::vector<uint8_t> raw;
  for (int y = 0; y < h; ++y) {
    // Each row starts with its filter byte, so a row of 64 pixels takes 1 + 256 bytes.
    raw.push_back(0);
    raw.insert(raw.end(), rgba.begin() + long(y) * w * 4, rgba.begin() + long(y + 1) * w * 4);
  }
  uLongf n = compressBound(uLong(raw.size()));
  std::vector<uint8_t> z(n);
  compress2(z.data(), &n, raw.data(), uLong(raw.size()), 1);
  // compressBound() gave an upper limit; compress2() has since set n to the real size.
  z.resize(n);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, ihdr;
  put32(ihdr, uint32_t(w));
  put32(ihdr, uint32_t(h));
  // Eight bits per channel and colour type 6, which is RGBA; the zeros are the compression, filter
  // and interlace methods.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

// Asks for four channels whatever the file holds, so palette entries come back as RGBA. A failed
// decode gives an empty vector, which the callers' comparisons then reject.
std::vector<uint8_t> decode(const std::vector<uint8_t>& png, int& w, int& h) {
  int n = 0;
  stbi_uc* p = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 4);
  if (!p) return {};
  std::vector<uint8_t> v(p, p + size_t(w) * size_t(h) * 4);
  stbi_image_free(p);
  return v;
}

TEST(PngPalette, FewColoursComeBackExactly) {
  // The picture has 27 colours: transparent, opaque, faint and 24 tints, from four steps across
  // and six down. They fit a palette of 256, so no loss is allowed.
  const int w = 64, h = 48;
  std::vector<uint8_t> px(size_t(w) * h * 4, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + size_t(x)) * 4];
      if (x < 16) continue;                                          // transparent margin
      if (x < 32) { p[0] = 200; p[1] = 40; p[2] = 90; p[3] = 255; }  // opaque fill
      else if (x < 48) { p[0] = 20; p[1] = 20; p[2] = 200; p[3] = 3; }  // a faint edge a mask still sees
      else { p[0] = uint8_t(x / 4 * 16); p[1] = uint8_t(y / 8 * 16); p[2] = 7; p[3] = 128; }  // 24 tints
    }
  auto in = rgbaPng(w, h, px);
  auto out = content::toPalettePng(in);
  EXPECT_LT(out.size(), in.size());
  int ow = 0, oh = 0;
  EXPECT_EQ(decode(out, ow, oh), px);
  EXPECT_EQ(ow, w);
  EXPECT_EQ(oh, h);
}

TEST(PngPalette, ManyColoursStayCloseAndKeepTheAlphaOutline) {
  const int w = 256, h = 256;
  std::vector<uint8_t> px(size_t(w) * h * 4, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + size_t(x)) * 4];
      int dx = x - 128, dy = y - 128;
      int d2 = dx * dx + dy * dy;
      // Pixels outside a disc of radius 120 stay transparent. Those between radius 118 and 120 get
      // an alpha from 1 to 200, so they are visible but never fully opaque.
      if (d2 > 120 * 120) continue;
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = uint8_t((x + y) / 2);
      p[3] = d2 > 118 * 118 ? uint8_t(1 + (x * 7) % 200) : 255;  // an anti-aliased rim
    }
  auto in = rgbaPng(w, h, px);
  auto out = content::toPalettePng(in);
  EXPECT_LT(out.size(), in.size());
  int ow = 0, oh = 0;
  auto got = decode(out, ow, oh);
  ASSERT_EQ(got.size(), px.size());
  int worst = 0;
  double sum = 0;
  size_t opaque = 0;
  for (size_t i = 0; i < px.size(); i += 4) {
    ASSERT_EQ(px[i + 3] == 0, got[i + 3] == 0) << "pixel " << i / 4 << " changed visibility";
    // Colour drift is measured on fully opaque pixels; the rim is held to its visibility alone.
    if (px[i + 3] != 255) continue;
    ++opaque;
    for (int k = 0; k < 3; ++k) {
      int d = std::abs(int(px[i + size_t(k)]) - int(got[i + size_t(k)]));
      worst = std::max(worst, d);
      sum += d;
    }
  }
  // A smooth two-axis gradient is the hardest case for 255 colours; garments are mostly flat fills.
  EXPECT_LE(sum / double(opaque * 3), 4.0);
  EXPECT_LE(worst, 24);
  EXPECT_EQ(content::toPalettePng(in), out) << "deterministic";
}

TEST(PngPalette, NonPngIsLeftAlone) {
  std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'p', 'n', 'g'};
  EXPECT_EQ(content::toPalettePng(junk), junk);
}

}  // namespace
