/*
 * Paints one mask canvas under the finger. While a status is set, onUpdate picks the colour and
 * hands the pointer to PenBrush, which turns it into a canvas pixel and stamps a disc or a line of
 * discs. Stamps are first gathered as coverage, then flush writes them to the texture and grows
 * the dirty rectangle, and publish sends that rectangle on. Init has to find an unshared texture
 * first, or nothing is painted.
 */
#include "game/match/makeup/Drawable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/input/Input.h"
#include "engine/core/Log.h"
#include "game/match/makeup/DragItemController.h"
#include "game/match/makeup/DrawController.h"

namespace stylora {

namespace {
// Exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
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
  // The scene's common brush size replaces the radius read from the fields.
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
    // With this false, onUpdate keeps the collider off and never reaches the brush.
    isInit = false;
    return;
  }
  isInit = true;
}

void Drawable::ResetCanvas() {
  if (!drawable_texture) return;
  drawable_texture->fill(eraseColor.toColor());
  drawable_texture->apply();
  // The whole canvas has just been applied, so an older dirty rectangle has nothing left to
  // publish.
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
  // The first part equals the pixels per unit; the node's own scale is multiplied back because the
  // inverse matrix removed it. At scale 1, a 200-pixel canvas with 100 pixels per unit maps local
  // x 0.5 to 100 + 50 = 150.
  const float k = w / boundsWidth * node().localScale().x;
  return {roundHalfToEven(w / 2 + l.x * k), roundHalfToEven(h / 2 + l.y * k)};
}

void Drawable::MarkPixelToChange(int x, int y, eng::Color32 colour) {
  if (!drawable_sprite || x < 0 || y < 0 || x >= drawable_sprite->rect.w || y >= drawable_sprite->rect.h) return;
  markSpan(x, y, y + 1);
  flush(colour);
}

void Drawable::markSpan(int x, int y0, int y1) {
  // Columns are contiguous in the coverage, so a disc's column is one fill.
  const int w = drawable_sprite->rect.w, h = drawable_sprite->rect.h;
  if (x < 0 || x >= w) return;
  // The span is half-open, y0 included and y1 not. Clipping here lets discs hang over the canvas
  // edge.
  y0 = std::max(y0, 0);
  y1 = std::min(y1, h);
  if (y0 >= y1) return;
  if (cover_.size() != size_t(w) * h) cover_.assign(size_t(w) * h, 0);
  std::memset(&cover_[size_t(x) * h + y0], 1, size_t(y1 - y0));
  // The first span after a flush starts the box afresh; later ones only widen it.
  if (!covered_) {
    coverBox_ = {x, y0, x + 1, y1};
    covered_ = true;
    return;
  }
  coverBox_ = {std::min(coverBox_.x0, x), std::min(coverBox_.y0, y0), std::max(coverBox_.x1, x + 1),
               std::max(coverBox_.y1, y1)};
}

void Drawable::markDisc(eng::Vec2 c, int r) {
  if (!drawable_sprite) return;
  const eng::Vec2 d = offset();
  // Whole parts first, then the halving, both truncating toward zero.
  const int x0 = int(c.x) - int(d.x) / 2;
  // The x offset is subtracted and the y offset added: a centre of (100, 100) with offset (10,
  // -31) stamps around (95, 85).
  const int y0 = int(c.y) + int(d.y) / 2;
  // Each column gets the circle's half height: for r = 5, column 3 has n = 4 and fills rows y0 - 4
  // to y0 + 3. Column -r has height 0 and marks nothing.
  for (int i = -r; i <= r - 1; ++i) {
    const int n = int(std::sqrt(float(r * r - i * i)));
    markSpan(x0 + i, y0 - n, y0 + n);
  }
}

void Drawable::flush(eng::Color32 colour) {
  if (!covered_) return;
  covered_ = false;
  if (!drawable_texture || drawable_texture->shared()) return;
  // Called before pixels are compared, so a stamp that changes no colour still reports a landing.
  if (auto& landed = paintLanded()) landed();
  const int h = drawable_sprite->rect.h, tw = drawable_texture->width();
  const int bx = drawable_sprite->rect.x, by = drawable_sprite->rect.y;
  uint8_t* data = drawable_texture->data();
  int cx0 = INT32_MAX, cy0 = INT32_MAX, cx1 = -1, cy1 = -1;  // changed, texture rows
  for (int x = coverBox_.x0; x < coverBox_.x1; ++x) {
    uint8_t* col = &cover_[size_t(x) * h];
    for (int y = coverBox_.y0; y < coverBox_.y1; ++y) {
      if (!col[y]) continue;
      // Clearing each mark as it is read leaves the coverage empty for the next flush without
      // wiping the whole buffer.
      col[y] = 0;
      // Canvas rows run bottom-up, the texture's top-down.
      const int tx = bx + x, ty = by + (h - 1 - y);
      // The row stride is the texture's width, not the sprite's, as the sprite's rectangle may be
      // only part of the texture. In a 100-row canvas, y 0 lands on texture row `by` + 99.
      uint8_t* p = data + (size_t(ty) * tw + tx) * 4;
      if (p[0] == colour.r && p[1] == colour.g && p[2] == colour.b && p[3] == colour.a) continue;
      p[0] = colour.r, p[1] = colour.g, p[2] = colour.b, p[3] = colour.a;
      cx0 = std::min(cx0, tx), cx1 = std::max(cx1, tx);
      cy0 = std::min(cy0, ty), cy1 = std::max(cy1, ty);
    }
  }
  // Still -1 when every covered pixel already had the colour; the dirty rectangle then stays as it
  // was.
  if (cx1 < 0) return;
  SDL_Rect changed{cx0, cy0, cx1 - cx0 + 1, cy1 - cy0 + 1};
  if (!hasDirty_) {
    dirty_ = changed;
    hasDirty_ = true;
    return;
  }
  SDL_UnionRect(&dirty_, &changed, &dirty_);
}

void Drawable::MarkPixelsToColour(eng::Vec2 c, int r, eng::Color32 colour) {
  markDisc(c, r);
  flush(colour);
}

void Drawable::ColourBetween(eng::Vec2 a, eng::Vec2 b, int width, eng::Color32 colour) {
  const float distance = eng::Vec2::distance(a, b);
  // A finger that has not moved gets a single stamp, which also avoids dividing by zero below.
  if (!(distance > 0.f)) {
    MarkPixelsToColour(a, width, colour);
    return;
  }
  // Every stamp of the line writes the same colour, so the line is the union of its discs: they
  // are gathered first and the canvas written once. t is counted in whole steps: summing the step
  // drifts past 1 and drops the stamp at b.
  const float step = 1.f / distance;
  // Stamps lie one pixel apart. From (0, 0) to (1, 1) the distance is about 1.41, so t takes 0 and
  // 0.71 and then passes 1; b itself is stamped when the next step starts from it.
  for (int i = 0;; ++i) {
    const float t = float(i) * step;
    if (t > 1.f) break;
    markDisc(a + (b - a) * std::min(t, 1.f), width);
  }
  flush(colour);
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
  // Kept without the tool offset, which markDisc adds to each stamp; storing the shifted point
  // would apply it twice.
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
    // Forgets the last point, so the next stroke begins with one stamp instead of a line from
    // where the old one ended.
    previous_drag_position = {};
    setCollider(false);
    return;
  }
  Pen_Colour = current == Status::Erase ? eraseColor : drawColor;
  // Has to be on before the overlap test below, which accepts a press only over a collider on
  // `Drawing_Layers`.
  setCollider(true);
  if (!eng::input().pointerDown() || !drawable_texture) return;
  const eng::Vec2 p = eng::input().pointerWorld();
  if (eng::physics2d::overlapPoint(p, uint32_t(Drawing_Layers))) PenBrush(p);
}

}  // namespace stylora
