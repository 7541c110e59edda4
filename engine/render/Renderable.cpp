/*
 * Turns an image-to-world matrix into an SDL copy on the current target. Both drawImage overloads
 * drop empty or fully transparent input, let placeImage reduce the combined matrix to a pixel
 * rectangle, angle and flips, and skip what offTarget rules out. What is left goes either into the
 * listing or through copy, which sets the texture's state and counts the draw call.
 */
#include "engine/render/Renderable.h"

#include <SDL2/SDL.h>
#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/render/SortingGroup.h"
#include "engine/render/Texture.h"

namespace eng {

namespace {
uint8_t mod8(float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
}  // namespace

namespace {
// Where an image lands: g = R(angle) * diag(sx, sy) with |angle| <= 90; negative scales become
// flips. Target space is y down, so a positive angle turns clockwise on screen, as SDL expects.
// Edges are rounded to whole pixels, so the same picture lands on the same pixels on screen and in
// a cache texture placed at a whole-pixel offset.
bool placeImage(const Affine2& g, const SDL_Rect& src, SDL_Rect& dst, float& angle, int& flip) {
  float sx = std::hypot(g.a, g.b);
  if (sx < 1e-6f) return false;
  angle = std::atan2(g.b, g.a) * 180.f / 3.14159265358979f;
  // The determinant carries the sign: sx is a length and cannot be negative, so mirroring shows up
  // in sy first.
  float sy = g.determinant() / sx;
  if (std::fabs(sy) < 1e-6f) return false;
  // Folds the angle into -90..90 by turning half a circle and negating both scales. A picture
  // scaled by (-2, 3) arrives as 180 degrees with scales (2, -3) and leaves as angle 0 with (-2,
  // 3), a plain horizontal flip.
  if (angle > 90.f) {
    angle -= 180.f;
    sx = -sx;
    sy = -sy;
  } else if (angle < -90.f) {
    angle += 180.f;
    sx = -sx;
    sy = -sy;
  }
  // Rounding noise must not count as a turn: culling, stretched copies and the plain SDL copy all
  // test for exactly 0.
  if (std::fabs(angle) < 1e-3f) angle = 0.f;
  flip = SDL_FLIP_NONE;
  if (sx < 0) flip |= SDL_FLIP_HORIZONTAL;
  if (sy < 0) flip |= SDL_FLIP_VERTICAL;
  float w = std::fabs(sx) * src.w, h = std::fabs(sy) * src.h;
  Vec2 c = g.apply({src.w * 0.5f, src.h * 0.5f});
  // Edges at 3.1 and 3.4 both round to 3, so such a sliver gets width 0 and is not drawn.
  long x0 = std::lround(c.x - w * 0.5f), y0 = std::lround(c.y - h * 0.5f);
  long x1 = std::lround(c.x + w * 0.5f), y1 = std::lround(c.y + h * 0.5f);
  dst = {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
  return dst.w > 0 && dst.h > 0;
}
}  // namespace

bool RenderContext::offTarget(const SDL_Rect& dst, float angle) const {
  // A turned image can reach beyond dst, so only upright ones are culled; a target width of 0
  // turns culling off.
  return angle == 0.f && targetWidth > 0 &&
         (dst.x >= targetWidth || dst.y >= targetHeight || dst.x + dst.w <= 0 || dst.y + dst.h <= 0);
}

void RenderContext::copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_Rect& dst, float angle, int flip,
                         Color tint, bool opaque) const {
  // Modulation and blend mode stay on the texture between copies, so each copy sets them afresh.
  SDL_SetTextureColorMod(texture, mod8(tint.r), mod8(tint.g), mod8(tint.b));
  SDL_SetTextureAlphaMod(texture, mod8(tint.a));
  SDL_SetTextureBlendMode(texture, opaque && tint.a >= 1.f ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  bool oneToOne = angle == 0.f && flip == SDL_FLIP_NONE && (!src || (src->w == dst.w && src->h == dst.h));
  if (exactClip) SDL_RenderSetClipRect(sdl, oneToOne ? exactClip : nullptr);
  if (angle == 0.f && flip == SDL_FLIP_NONE)
    SDL_RenderCopy(sdl, texture, src, &dst);
  else
    SDL_RenderCopyEx(sdl, texture, src, &dst, angle, nullptr, SDL_RendererFlip(flip));
  if (stats) ++stats->drawCalls;
}

void RenderContext::drawImage(SDL_Texture* texture, const SDL_Rect& src, const Affine2& imageToWorld, Color tint,
                              bool opaque) const {
  if (!texture || src.w <= 0 || src.h <= 0 || tint.a <= 0.f) return;
  SDL_Rect dst;
  float angle;
  int flip;
  if (!placeImage(worldToTarget * imageToWorld, src, dst, angle, flip) || offTarget(dst, angle)) return;
  if (listing) {
    listing->push_back({nullptr, texture, src, dst, angle, flip, tint, opaque});
    return;
  }
  copy(texture, &src, dst, angle, flip, tint, opaque);
}

void RenderContext::drawImage(Texture& texture, const SDL_Rect& src, const Affine2& imageToWorld, Color tint) const {
  if (src.w <= 0 || src.h <= 0 || tint.a <= 0.f) return;
  SDL_Rect dst;
  float angle;
  int flip;
  if (!placeImage(worldToTarget * imageToWorld, src, dst, angle, flip) || offTarget(dst, angle)) return;
  if (listing) {
    listing->push_back({&texture, nullptr, src, dst, angle, flip, tint, texture.opaque()});
    return;
  }
  // Upright but stretched or flipped: draw a stretched copy 1:1 (see Texture::scaledCopy).
  if (angle == 0.f && (flip != SDL_FLIP_NONE || dst.w != src.w || dst.h != src.h)) {
    // A null result falls through to letting SDL stretch the original.
    if (SDL_Texture* scaled = texture.scaledCopy(sdl, src, dst.w, dst.h, flip)) {
      copy(scaled, nullptr, dst, 0.f, SDL_FLIP_NONE, tint, texture.opaque());
      return;
    }
  }
  if (SDL_Texture* gpu = texture.gpuTexture(sdl)) copy(gpu, &src, dst, angle, flip, tint, texture.opaque());
}

SortingGroup* Renderable::sortingGroup() const {
  // A disabled group is passed over and the search goes on above it.
  for (Node* n = &node(); n; n = n->parent())
    for (auto* g : n->getComponents<SortingGroup>())
      if (g->enabled()) return g;
  return nullptr;
}

}  // namespace eng
