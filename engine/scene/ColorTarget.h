#pragma once
// Anything with a tint that animations and tweens may drive (sprite renderers, UI images, labels).
#include "engine/core/Math.h"

namespace eng {

class ColorTarget {
public:
  virtual ~ColorTarget() = default;
  virtual Color color() const = 0;
  virtual void setColor(Color c) = 0;
};

}  // namespace eng
