#pragma once
// Picture codecs: PNG and JPEG bytes to 8-bit RGBA pixels and back. Rows run top to bottom, four
// bytes a pixel (R, G, B, A), no padding.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace eng {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4
  bool empty() const { return width <= 0 || height <= 0; }
};

// Decodes PNG or JPEG bytes (told apart by their signature). Nothing for bytes that are neither,
// are cut short or corrupt, or describe a picture larger than kMaxImageSide on a side.
inline constexpr int kMaxImageSide = 8192;
std::optional<Image> decodeImage(std::span<const uint8_t> bytes, std::string* error = nullptr);

// Encoders. quality is 1..100 for JPEG (alpha is dropped: JPEG has none).
std::vector<uint8_t> encodePng(const Image& image);
std::vector<uint8_t> encodeJpeg(const Image& image, int quality = 90);
// Writes PNG or JPEG by the file's extension (".jpg"/".jpeg" for JPEG, anything else PNG),
// through a temporary file so a crash leaves no half-written picture.
bool writeImageFile(const std::filesystem::path& path, const Image& image, int jpegQuality = 90);

}  // namespace eng
