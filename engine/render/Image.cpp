/*
 * Converts between PNG or JPEG bytes and RGBA pixels with stb_image and stb_image_write, working
 * wholly in memory. Decoding checks the signature and length before stb parses anything, then
 * copies stb's buffer into the Image and frees it. The encoders return an empty vector for an
 * image they refuse, and writeImageFile relies on that to stop before writing.
 */
#include "engine/render/Image.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Resources.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
// Makes stb refuse larger sides itself. It equals kMaxImageSide, so raising only one of the two
// does not admit bigger pictures.
#define STBI_MAX_DIMENSIONS 8192
#include <stb_image.h>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace eng {

namespace {
bool isPng(std::span<const uint8_t> b) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return b.size() >= 8 && std::memcmp(b.data(), sig, 8) == 0;
}
bool isJpeg(std::span<const uint8_t> b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

// stb may hand over its output in several pieces, so each call must append, not replace.
void appendBytes(void* ctx, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(ctx);
  auto* p = static_cast<uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}
}  // namespace

std::optional<Image> decodeImage(std::span<const uint8_t> bytes, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<Image> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (bytes.empty()) return fail("no bytes");
  if (!isPng(bytes) && !isJpeg(bytes)) return fail("not a PNG or JPEG picture");
  // stb takes the length as an int; a larger size would not survive the cast below.
  if (bytes.size() > size_t(std::numeric_limits<int>::max())) return fail("picture too large");
  int w = 0, h = 0, comp = 0;
  // The final 4 forces four channels whatever comp reports, so a 2 x 3 picture gives the 24 bytes
  // copied below.
  stbi_uc* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &comp, 4);
  if (!px) return fail(stbi_failure_reason() ? stbi_failure_reason() : "corrupt picture");
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.assign(px, px + size_t(w) * size_t(h) * 4);
  stbi_image_free(px);
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return fail("picture size out of range");
  return img;
}

std::vector<uint8_t> encodePng(const Image& image) {
  std::vector<uint8_t> out;
  // A short pixel buffer is refused because stb would read past its end.
  if (image.empty() || image.rgba.size() < size_t(image.width) * image.height * 4) return out;
  stbi_write_png_to_func(appendBytes, &out, image.width, image.height, 4, image.rgba.data(), image.width * 4);
  return out;
}

std::vector<uint8_t> encodeJpeg(const Image& image, int quality) {
  std::vector<uint8_t> out;
  if (image.empty() || image.rgba.size() < size_t(image.width) * image.height * 4) return out;
  stbi_write_jpg_to_func(appendBytes, &out, image.width, image.height, 4, image.rgba.data(),
                         std::clamp(quality, 1, 100));
  return out;
}

bool writeImageFile(const std::filesystem::path& path, const Image& image, int jpegQuality) {
  std::string ext = path.extension().string();
  // Taking unsigned char keeps std::tolower defined for non-ASCII bytes; ".JPG" becomes ".jpg".
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::vector<uint8_t> bytes = (ext == ".jpg" || ext == ".jpeg") ? encodeJpeg(image, jpegQuality) : encodePng(image);
  if (bytes.empty()) return false;
  return writeFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace eng
