#include "game/match/makeup/Drawable.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/core/Log.h"
#include "game/match/makeup/DragItemController.h"
#include "game/match/makeup/DrawController.h"

namespace stylora {

namespace {
float roundHalfToEven(float v) { return std::nearbyint(v); }  // default rounding mode: to even
}  // namespace

std::function<void()>& Drawable::paintLanded() {
  static std::function<void()> hook;
  return hook;
}

void Drawable::fields(eng::FieldList& f) {
  f("Drawing_Layers", Drawing_Layers);
  f("Pen_Width", Pen_Width);
}

void Drawable::onStart() {
  if (DrawController* dc = DrawController::instance()) Pen_Width = dc->drawSize;
}

void Drawable::Init() {
  auto* mask = node().getComponent<eng::SpriteMask>();
  drawable_sprite = mask ? mask->sprite() : nullptr;
  drawable_texture = drawable_sprite ? drawable_sprite->texture : nullptr;
  if (!drawable_texture || drawable_texture->shared()) {
    // A shared picture would repaint every renderer that shows it.
    eng::logError("Drawable on ", node().path(), ": no canvas of its own to paint");
    drawable_sprite.reset();
    drawable_texture.reset();
    isInit = false;
    return;
  }
  isInit = true;
}

void Drawable::ResetCanvas() {
  if (!drawable_texture) return;
  drawable_texture->fill(eraseColor.toColor());
  drawable_texture->apply();
  hasDirty_ = false;
}

void Drawable::DefaultItemResetCans() {
  if (!drawable_texture) return;
  drawable_texture->fill(drawColor.toColor());
  drawable_texture->apply();
  hasDirty_ = false;
}

eng::Vec2 Drawable::offset() const {
  if (toolOffset) return toolOffset();
  DragItemController* d = DragItemController::instance();
  return d ? d->deltaSize : eng::Vec2{};
}

eng::Vec2 Drawable::WorldToPixelCoordinates(eng::Vec2 world) const {
  if (!drawable_sprite) return {};
  const eng::Vec2 l = node().worldMatrix().inverse().apply(world);
  const float w = float(drawable_sprite->rect.w), h = float(drawable_sprite->rect.h);
  const float boundsWidth = w / drawable_sprite->pixelsPerUnit;
  const float k = w / boundsWidth * node().localScale().x;
  return {roundHalfToEven(w / 2 + l.x * k), roundHalfToEven(h / 2 + l.y * k)};
}

void Drawable::MarkPixelToChange(int x, int y, eng::Color32 colour) {
  if (!drawable_texture || !drawable_sprite) return;
  const int w = drawable_sprite->rect.w, h = drawable_sprite->rect.h;
  if (x < 0 || x >= w || y < 0 || y >= h) return;
  if (int64_t(x) + int64_t(y) * w >= int64_t(drawable_texture->width()) * drawable_texture->height()) return;
  if (auto& landed = paintLanded()) landed();
  // Canvas rows run bottom-up, the texture's top-down.
  const int tx = drawable_sprite->rect.x + x, ty = drawable_sprite->rect.y + (h - 1 - y);
  if (tx >= drawable_texture->width() || ty >= drawable_texture->height()) return;
  uint8_t* p = drawable_texture->data() + (size_t(ty) * drawable_texture->width() + tx) * 4;
  if (p[0] == colour.r && p[1] == colour.g && p[2] == colour.b && p[3] == colour.a) return;
  p[0] = colour.r, p[1] = colour.g, p[2] = colour.b, p[3] = colour.a;
  if (!hasDirty_) {
    dirty_ = {tx, ty, 1, 1};
    hasDirty_ = true;
    return;
  }
  const int x0 = std::min(dirty_.x, tx), y0 = std::min(dirty_.y, ty);
  const int x1 = std::max(dirty_.x + dirty_.w, tx + 1), y1 = std::max(dirty_.y + dirty_.h, ty + 1);
  dirty_ = {x0, y0, x1 - x0, y1 - y0};
}

void Drawable::MarkPixelsToColour(eng::Vec2 c, int r, eng::Color32 colour) {
  const eng::Vec2 d = offset();
  // Whole parts first, then the halving, both truncating toward zero.
  const int x0 = int(c.x) - int(d.x) / 2;
  const int y0 = int(c.y) + int(d.y) / 2;
  for (int i = -r; i <= r - 1; ++i) {
    const int n = int(std::sqrt(float(r * r - i * i)));
    for (int j = -n; j <= n - 1; ++j) MarkPixelToChange(x0 + i, y0 + j, colour);
  }
}

void Drawable::ColourBetween(eng::Vec2 a, eng::Vec2 b, int width, eng::Color32 colour) {
  const float distance = eng::Vec2::distance(a, b);
  if (!(distance > 0.f)) {
    MarkPixelsToColour(a, width, colour);
    return;
  }
  // t counted in whole steps: summing the step drifts past 1 and drops the stamp at b.
  const float step = 1.f / distance;
  for (int i = 0;; ++i) {
    const float t = float(i) * step;
    if (t > 1.f) break;
    MarkPixelsToColour(a + (b - a) * std::min(t, 1.f), width, colour);
  }
}

void Drawable::PenBrush(eng::Vec2 world) {
  const eng::Vec2 c = WorldToPixelCoordinates(world);
  const float p2 = previous_drag_position.x * previous_drag_position.x +
                   previous_drag_position.y * previous_drag_position.y;
  if (p2 < 9.9999994e-11f)
    MarkPixelsToColour(c, Pen_Width, Pen_Colour);
  else
    ColourBetween(previous_drag_position, c, Pen_Width, Pen_Colour);
  publish();
  previous_drag_position = c;
}

void Drawable::publish() {
  if (!hasDirty_ || !drawable_texture) return;
  drawable_texture->applyRect(dirty_);
  hasDirty_ = false;
}

void Drawable::setCollider(bool on) {
  if (auto* box = node().getComponent<eng::BoxCollider2D>(); box && box->enabled() != on) box->setEnabled(on);
}

void Drawable::onUpdate(float) {
  if (!isInit) {
    setCollider(false);
    return;
  }
  if (current == Status::None) {
    previous_drag_position = {};
    setCollider(false);
    return;
  }
  Pen_Colour = current == Status::Erase ? eraseColor : drawColor;
  setCollider(true);
  if (!eng::input().pointerDown() || !drawable_texture) return;
  const eng::Vec2 p = eng::input().pointerWorld();
  if (eng::physics2d::overlapPoint(p, uint32_t(Drawing_Layers))) PenBrush(p);
}

}  // namespace stylora
