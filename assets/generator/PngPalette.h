// Shrinks generated pictures: an RGBA PNG becomes an 8-bit palette PNG (with per-entry alpha).
// Flat vector art with anti-aliased edges survives this almost untouched at a third of the size, which is
// what keeps a full catalog inside the download budget.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace content {

// Returns the palette PNG, or the input unchanged when it cannot be decoded or the result is not smaller.
// Fully transparent pixels stay fully transparent and visible pixels stay visible, so masks made from
// the picture's alpha keep their outline. Deterministic.
std::vector<uint8_t> toPalettePng(const std::vector<uint8_t>& png);

// Decodes a PNG or JPEG whole, as the game will: nothing when it decodes, else what is wrong with it.
std::optional<std::string> pictureDecodeFault(const std::vector<uint8_t>& bytes);

}  // namespace content
