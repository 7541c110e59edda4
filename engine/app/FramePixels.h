#pragma once
// A captured frame: tightly packed RGBA, 8 bits a channel, top row first.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace eng {

struct FramePixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  bool empty() const { return rgba.empty(); }
};

// Encoders (stb_image_write): false and a logged reason when the file cannot be written.
bool writePng(const std::filesystem::path& path, const FramePixels& pixels);
bool writeJpeg(const std::filesystem::path& path, const FramePixels& pixels, int quality = 90);
std::vector<uint8_t> encodePng(const FramePixels& pixels);

}  // namespace eng
