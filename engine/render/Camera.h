#pragma once
// The game's one camera. Content is laid out on a portrait 750 x 1334 design canvas at 100 pixels
// per world unit, world (0, 0) at the canvas centre and y up: world = ((x - 375) / 100, (667 - y) / 100)
// for design pixel (x, y). The window shows that canvas as large as it fits and letterboxes the rest,
// so a tap or a sprite maps the same way at any window size.
//
// Three spaces: world (units, y up), design (canvas pixels, y down) and screen (window/output
// pixels, y down, letterbox bars included).
#include <SDL2/SDL_rect.h>

#include "engine/core/DesignCanvas.h"
#include "engine/core/Math.h"

namespace eng {

class Camera {
public:
  static constexpr float kDesignWidth = float(design::kWidth);
  static constexpr float kDesignHeight = float(design::kHeight);
  static constexpr float kPixelsPerUnit = design::kPixelsPerUnit;

  Camera() { setViewport(int(kDesignWidth), int(kDesignHeight)); }

  // Output size in pixels (the window's drawable size or the off-screen target's size).
  void setViewport(int width, int height);
  int viewportWidth() const { return viewportW_; }
  int viewportHeight() const { return viewportH_; }
  // Screen pixels per design pixel, and the top-left corner of the canvas on screen.
  float scale() const { return scale_; }
  Vec2 canvasOrigin() const { return origin_; }
  // The canvas on screen, rounded to whole pixels (outside it are the letterbox bars).
  SDL_Rect canvasRect() const;

  // World point shown at the canvas centre (default (0, 0)).
  Vec2 position() const { return position_; }
  void setPosition(Vec2 p) { position_ = p; }

  Vec2 worldToDesign(Vec2 w) const;
  Vec2 designToWorld(Vec2 d) const;
  Vec2 designToScreen(Vec2 d) const { return origin_ + d * scale_; }
  Vec2 screenToDesign(Vec2 s) const { return (s - origin_) / scale_; }
  Vec2 worldToScreen(Vec2 w) const { return designToScreen(worldToDesign(w)); }
  Vec2 screenToWorld(Vec2 s) const { return designToWorld(screenToDesign(s)); }
  // world -> screen as a matrix (y flips); pixels per world unit on screen = 100 * scale().
  Affine2 worldToScreenMatrix() const;
  bool insideCanvas(Vec2 screen) const;

private:
  int viewportW_ = 0, viewportH_ = 0;
  float scale_ = 1.f;
  Vec2 origin_{};
  Vec2 position_{};
};

}  // namespace eng
