#pragma once
// A captured frame is an Image (tightly packed RGBA, top row first); encode it with the codecs in
// engine/render/Image.h (encodePng, encodeJpeg, writeImageFile).
#include "engine/render/Image.h"

namespace eng {
using FramePixels = Image;
}  // namespace eng
