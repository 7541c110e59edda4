/*
 * Encodes a captured frame as PNG or JPEG in memory with stb_image_write, then writes the bytes to
 * disk in one go through writeFileAtomic. An invalid picture yields no bytes, and the two write
 * functions treat an empty buffer as failure, log it and answer false.
 */
#include "engine/app/FramePixels.h"

// Kept private to this file so another part of the engine may compile its own copy of stb.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace eng {
namespace {
// stb may deliver the file in many pieces, so each is added at the end; ctx is the output vector.
void append(void* ctx, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(ctx);
  auto* p = static_cast<uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

// A 750 x 1334 frame must hold exactly 4,002,000 bytes, or stb would read past the buffer. The
// size_t cast widens the product before it can overflow int.
bool valid(const FramePixels& px) {
  return px.width > 0 && px.height > 0 && px.rgba.size() == size_t(px.width) * px.height * 4;
}
}  // namespace

std::vector<uint8_t> encodePng(const FramePixels& px) {
  std::vector<uint8_t> out;
  if (!valid(px)) return out;
  stbi_write_png_to_func(append, &out, px.width, px.height, 4, px.rgba.data(), px.width * 4);
  return out;
}

bool writePng(const std::filesystem::path& path, const FramePixels& px) {
  auto bytes = encodePng(px);
  if (bytes.empty()) {
    logError("No picture to save as ", path.string());
    return false;
  }
  if (!writeFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    logError("Could not write ", path.string());
    return false;
  }
  return true;
}

// Four channels are passed, but JPEG has no alpha, so stb leaves it out.
bool writeJpeg(const std::filesystem::path& path, const FramePixels& px, int quality) {
  std::vector<uint8_t> bytes;
  if (valid(px)) stbi_write_jpg_to_func(append, &bytes, px.width, px.height, 4, px.rgba.data(), quality);
  if (bytes.empty() ||
      !writeFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    logError("Could not write ", path.string());
    return false;
  }
  return true;
}

}  // namespace eng
