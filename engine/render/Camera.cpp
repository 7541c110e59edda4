/*
 * Fits the design canvas into the viewport and converts points between spaces. setViewport derives
 * the scale and origin that the screen conversions share, while the camera position enters only
 * between world and design.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

namespace eng {

void Camera::setViewport(int width, int height) {
  // At least one pixel keeps the scale above zero; screenToDesign divides by it.
  viewportW_ = std::max(1, width);
  viewportH_ = std::max(1, height);
  // The tighter axis decides: a 1500 x 1334 window gives min(2, 1) = 1 and origin (375, 0).
  scale_ = std::min(viewportW_ / kDesignWidth, viewportH_ / kDesignHeight);
  origin_ = {(viewportW_ - kDesignWidth * scale_) * 0.5f, (viewportH_ - kDesignHeight * scale_) * 0.5f};
}

SDL_Rect Camera::canvasRect() const {
  int x0 = int(std::lround(origin_.x)), y0 = int(std::lround(origin_.y));
  int x1 = int(std::lround(origin_.x + kDesignWidth * scale_));
  int y1 = int(std::lround(origin_.y + kDesignHeight * scale_));
  return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 Camera::worldToDesign(Vec2 w) const {
  return {(w.x - position_.x) * kPixelsPerUnit + kDesignWidth * 0.5f,
          kDesignHeight * 0.5f - (w.y - position_.y) * kPixelsPerUnit};
}

Vec2 Camera::designToWorld(Vec2 d) const {
  return {(d.x - kDesignWidth * 0.5f) / kPixelsPerUnit + position_.x,
          (kDesignHeight * 0.5f - d.y) / kPixelsPerUnit + position_.y};
}

Affine2 Camera::worldToScreenMatrix() const {
  float k = kPixelsPerUnit * scale_;
  Vec2 o = worldToScreen({0, 0});
  // Holds the current position and viewport, so it must be fetched again after either changes.
  return {k, 0, 0, -k, o.x, o.y};
}

bool Camera::insideCanvas(Vec2 s) const {
  Vec2 d = screenToDesign(s);
  // Half-open: design x = 0 is inside, x = 750 is not.
  return d.x >= 0 && d.y >= 0 && d.x < kDesignWidth && d.y < kDesignHeight;
}

}  // namespace eng
