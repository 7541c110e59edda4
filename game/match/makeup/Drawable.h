#pragma once
// One paint canvas and its brush (`Drawable`, on the mask object of a draw object).
//
// The canvas is the mask's own picture: opaque pixels let the colour picture show, transparent
// ones hide it. While its colour is the active one the brush writes `drawColor`; while another
// colour of the same type is active it writes `eraseColor`, so the newest colour wins under the
// brush. The brush lands where the tool's tip is: the finger's canvas pixel shifted by half the
// tool offset (`DragItemController::deltaSize`).
//
// Pixels are canvas pixels counted from the bottom-left (y up), as world space runs; the texture
// keeps them top-down, so every write flips the row. Stamps write straight into the canvas's own
// texture (never a shared picture), a frame's line of stamps in one pass, and the frame's touched
// rectangle is published once, after the last stamp. A stamp that changes nothing (erasing where nothing was painted) publishes nothing,
// so the canvases of the other colours cost no mask composite while one colour paints.
//
// Main thread.
#include <functional>
#include <memory>
#include <vector>

#include <SDL2/SDL_rect.h>

#include "engine/input/Collider.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/Texture.h"
#include "engine/scene/Fields.h"

namespace stylora {

enum class Status { None = 0, Draw = 1, Erase = 2 };

class Drawable : public eng::Cloneable<Drawable> {
public:
  eng::Color32 drawColor{0, 0, 0, 255};
  eng::Color32 eraseColor{0, 0, 0, 0};
  eng::Color32 Pen_Colour{0, 0, 0, 255};
  int Pen_Width = 10;  // brush radius in canvas pixels
  Status current = Status::None;
  int Drawing_Layers = 0;  // bit mask of the collider layers that accept paint
  std::shared_ptr<eng::Sprite> drawable_sprite;
  std::shared_ptr<eng::Texture> drawable_texture;
  eng::Vec2 previous_drag_position{};  // zero: no stroke running
  bool isInit = false;

  // Takes the mask's picture on this node as the canvas.
  void Init();
  // Every pixel transparent (the colour's paint wiped).
  void ResetCanvas();
  // Every pixel opaque black (the model's default shows again in full).
  void DefaultItemResetCans();

  // World point -> canvas pixel (halves to the even neighbour, as the brush has always rounded).
  eng::Vec2 WorldToPixelCoordinates(eng::Vec2 world) const;
  // One stroke step: a stamp at c, or a line of stamps from the previous stamp.
  void PenBrush(eng::Vec2 world);
  void ColourBetween(eng::Vec2 a, eng::Vec2 b, int width, eng::Color32 colour);
  // A filled disc of radius r around c, shifted by half the tool offset.
  void MarkPixelsToColour(eng::Vec2 c, int r, eng::Color32 colour);
  void MarkPixelToChange(int x, int y, eng::Color32 colour);
  // Publishes what this frame's stamps changed (one upload of the touched rectangle).
  void publish();

  // The tool offset the brush is shifted by; DragItemController's when none is given.
  std::function<eng::Vec2()> toolOffset;
  // Paint landed on the canvas (the guided match's "tool touched the face").
  static std::function<void()>& paintLanded();

  void onStart() override;
  void onUpdate(float dt) override;
  // "drawColor", "eraseColor", "Drawing_Layers" (a bit mask of collider layers), "Pen_Width".
  void fields(eng::FieldList& f) override;

private:
  eng::Vec2 offset() const;
  void setCollider(bool on);
  // The stamps of one colour are gathered as coverage (column-major, canvas rows bottom-up) and
  // written in one pass.
  void markDisc(eng::Vec2 c, int r);
  void markSpan(int x, int y0, int y1);
  void flush(eng::Color32 colour);
  std::vector<uint8_t> cover_;
  struct { int x0, y0, x1, y1; } coverBox_{0, 0, 0, 0};
  bool covered_ = false;
  SDL_Rect dirty_{0, 0, 0, 0};
  bool hasDirty_ = false;
};

}  // namespace stylora
