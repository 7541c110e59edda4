#include "engine/render/SpriteRenderer.h"

#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/SpriteField.h"
#include "engine/render/SpriteMask.h"

namespace eng {

namespace {
uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}
uint64_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
bool nearlyEqual(const Affine2& x, const Affine2& y) {
  // Relative placement in mask pixels: a thousandth of a pixel cannot move a sample.
  auto close = [](float p, float q, float tol) { return std::fabs(p - q) <= tol; };
  return close(x.a, y.a, 1e-6f) && close(x.b, y.b, 1e-6f) && close(x.c, y.c, 1e-6f) && close(x.d, y.d, 1e-6f) &&
         close(x.tx, y.tx, 1e-3f) && close(x.ty, y.ty, 1e-3f);
}
bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
// The part of the sprite's rectangle that lies on its texture: what the composite holds.
SDL_Rect onTexture(SDL_Rect r, const Texture& tex) {
  r.x = std::clamp(r.x, 0, tex.width());
  r.y = std::clamp(r.y, 0, tex.height());
  r.w = std::clamp(r.w, 0, tex.width() - r.x);
  r.h = std::clamp(r.h, 0, tex.height() - r.y);
  return r;
}
}  // namespace

Affine2 SpriteRenderer::imageToWorld() const {
  if (!sprite_) return node().worldMatrix();
  return node().worldMatrix() * sprite_->imageToLocal(flipX_, flipY_);
}

Bounds SpriteRenderer::worldBounds() const {
  if (!sprite_) return {};
  Bounds img{{0, 0}, {float(sprite_->rect.w), float(sprite_->rect.h)}};
  return img.transformed(imageToWorld());
}

void SpriteRenderer::draw(RenderContext& ctx) {
  if (!sprite_ || !sprite_->texture) return;
  if (interaction_ != MaskInteraction::None) {
    if (maskState_ == MaskState::Hidden) return;
    if (maskState_ == MaskState::Composite && masked_) {
      ctx.drawImage(*masked_, SDL_Rect{0, 0, masked_->width(), masked_->height()}, imageToWorld(), color_);
      return;
    }
  }
  ctx.drawImage(*sprite_->texture, sprite_->rect, imageToWorld(), color_);
}

bool SpriteRenderer::drawsNothing() const {
  return !sprite_ || !sprite_->texture || sprite_->rect.w <= 0 || sprite_->rect.h <= 0 || color_.a <= 0.f ||
         (interaction_ != MaskInteraction::None && maskState_ == MaskState::Hidden);
}

std::optional<uint64_t> SpriteRenderer::contentSignature() {
  uint64_t h = 0x5157;
  if (sprite_ && sprite_->texture) {
    h = mix(h, sprite_->texture->id());
    h = mix(h, sprite_->texture->version());
    h = mix(h, uint64_t(sprite_->rect.x) << 32 | uint32_t(sprite_->rect.y));
    h = mix(h, uint64_t(sprite_->rect.w) << 32 | uint32_t(sprite_->rect.h));
    h = mix(h, bitsOf(sprite_->pivot.x) << 32 | bitsOf(sprite_->pivot.y));
    h = mix(h, bitsOf(sprite_->pixelsPerUnit));
  }
  h = mix(h, bitsOf(color_.r) << 32 | bitsOf(color_.g));
  h = mix(h, bitsOf(color_.b) << 32 | bitsOf(color_.a));
  h = mix(h, uint64_t(flipX_) | uint64_t(flipY_) << 1 | uint64_t(interaction_) << 2);
  if (interaction_ != MaskInteraction::None) h = mix(h, uint64_t(maskState_) << 48 ^ maskVersion_);
  return h;
}

void SpriteRenderer::fields(FieldList& f) {
  Renderable::fields(f);
  spriteFields(f, sprite_, ppu_);
  f("color", color_);
  f("flipX", flipX_);
  f("flipY", flipY_);
  f("maskInteraction", interaction_, kMaskInteractionNames);
}

bool SpriteRenderer::maskKeyMatches(const std::vector<MaskKeyEntry>& key) const {
  if (key.size() != maskKey_.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    const auto &a = key[i], &b = maskKey_[i];
    if (a.mask != b.mask || a.texId != b.texId || a.texVersion != b.texVersion || !sameRect(a.rect, b.rect) ||
        a.cutoff != b.cutoff || !nearlyEqual(a.rel, b.rel))
      return false;
  }
  return true;
}

void SpriteRenderer::prepareMasks(const std::vector<const SpriteMask*>& masks, RenderStats* stats) {
  if (interaction_ == MaskInteraction::None || !sprite_ || !sprite_->texture) {
    if (maskState_ != MaskState::Unmasked) ++maskVersion_;
    maskState_ = MaskState::Unmasked;
    dropComposite();
    return;
  }
  std::vector<MaskKeyEntry> key;
  key.reserve(masks.size());
  Affine2 mine = imageToWorld();
  for (const SpriteMask* m : masks) {
    const auto& s = m->sprite();
    if (!s || !s->texture || s->rect.w <= 0 || s->rect.h <= 0) continue;
    Affine2 maskImageToWorld = m->node().worldMatrix() * s->imageToLocal();
    if (std::fabs(maskImageToWorld.determinant()) < 1e-12f) continue;
    key.push_back({m, s->texture->id(), s->texture->version(), s->rect, m->alphaCutoff(),
                   maskImageToWorld.inverse() * mine});
  }
  if (key.empty()) {
    // Nothing covers it: inside-only shows nothing, outside-only shows everything.
    MaskState want = interaction_ == MaskInteraction::VisibleInsideMask ? MaskState::Hidden : MaskState::Unmasked;
    if (maskState_ != want) ++maskVersion_;
    maskState_ = want;
    maskKey_.clear();
    dropComposite();
    return;
  }
  const Texture& tex = *sprite_->texture;
  const bool sameSetup = maskState_ == MaskState::Composite && masked_ && bakedSpriteTex_ == tex.id() &&
                         sameRect(bakedRect_, sprite_->rect) && bakedInteraction_ == interaction_ &&
                         maskKeyMatches(key);
  if (sameSetup && bakedSpriteVersion_ == tex.version()) return;
  if (sameSetup) {
    // Only the picture was painted (a brush stroke): the coverage still holds, so redo the
    // composite where the paint landed and leave the rest.
    SDL_Rect changed = tex.changedSince(bakedSpriteVersion_);
    SDL_Rect r = onTexture(sprite_->rect, tex);
    SDL_Rect within;
    if (SDL_IntersectRect(&changed, &r, &within) == SDL_FALSE) {
      bakedSpriteVersion_ = tex.version();  // painted outside what this renderer shows
      return;
    }
    SDL_Rect local{within.x - r.x, within.y - r.y, within.w, within.h};
    if (int64_t(local.w) * local.h < int64_t(masked_->width()) * masked_->height()) {
      bakeRegion(local);
      if (stats) {
        ++stats->maskBakes;
        ++stats->maskRegionBakes;
      }
      return;
    }
  }
  bake(key);
  if (stats) ++stats->maskBakes;
}

void SpriteRenderer::dropComposite() {
  // Unmasked or hidden now: the composite and its coverage are dead weight (a dress under boots
  // holds one as large as the dress) until a mask covers the picture again and bakes anew.
  masked_.reset();
  cover_.reset();
}

void SpriteRenderer::bakeRegion(const SDL_Rect& local) {
  const Texture& tex = *sprite_->texture;
  const SDL_Rect r = onTexture(sprite_->rect, tex);
  const int w = masked_->width();
  const bool inside = interaction_ == MaskInteraction::VisibleInsideMask;
  uint8_t* out = masked_->data();
  for (int v = local.y; v < local.y + local.h; ++v) {
    const uint8_t* src = tex.data() + (size_t(r.y + v) * tex.width() + r.x + local.x) * 4;
    uint8_t* dst = out + (size_t(v) * w + local.x) * 4;
    std::memcpy(dst, src, size_t(local.w) * 4);
    const uint8_t* crow = &(*cover_)[size_t(v) * w + local.x];
    for (int u = 0; u < local.w; ++u)
      if (bool(crow[u]) != inside) dst[u * 4 + 3] = 0;
  }
  masked_->markDirty(local);
  masked_->apply();
  bakedSpriteVersion_ = tex.version();
  ++maskVersion_;
}

void SpriteRenderer::bake(const std::vector<MaskKeyEntry>& key) {
  const Texture& tex = *sprite_->texture;
  const SDL_Rect r = onTexture(sprite_->rect, tex);
  const int w = std::max(1, r.w), h = std::max(1, r.h);

  // Coverage: 1 where any mask is opaque at the pixel's centre. A new vector each time: the last
  // composite's remake may still hold the old one.
  auto coverage = std::make_shared<std::vector<uint8_t>>(size_t(w) * h, 0);
  std::vector<uint8_t>& cover = *coverage;
  for (const auto& k : key) {
    const Texture& mt = *k.mask->sprite()->texture;
    const SDL_Rect mr = k.rect;
    const int limit = int(std::floor(std::clamp(k.cutoff, 0.f, 1.f) * 255.f));
    const Affine2& t = k.rel;
    if (std::fabs(t.b) < 1e-9f && std::fabs(t.c) < 1e-9f) {
      // Mask and picture upright to each other (the usual case): a column maps to one mask
      // column and a row to one mask row, so look both up once.
      colIx_.assign(size_t(w), -1);
      int ulo = w, uhi = 0;
      for (int u = 0; u < w; ++u) {
        float mx = t.a * (u + 0.5f) + t.tx;
        if (mx >= 0.f && mx < float(mr.w)) {
          colIx_[size_t(u)] = (mr.x + int(mx)) * 4 + 3;
          ulo = std::min(ulo, u);
          uhi = u + 1;
        }
      }
      for (int v = 0; v < h && ulo < uhi; ++v) {
        float my = t.d * (v + 0.5f) + t.ty;
        if (my < 0.f || my >= float(mr.h)) continue;
        const uint8_t* mrow = mt.data() + size_t(mr.y + int(my)) * mt.width() * 4;
        uint8_t* crow = &cover[size_t(v) * w];
        for (int u = ulo; u < uhi; ++u) {
          int ix = colIx_[size_t(u)];
          if (ix >= 0 && mrow[ix] > limit) crow[u] = 1;
        }
      }
      continue;
    }
    for (int v = 0; v < h; ++v) {
      // Mask coordinates along the row: m(u) = p0 + du * u, for the pixel centre u + 0.5.
      Vec2 p0 = t.apply({0.5f, v + 0.5f});
      float dux = t.a, duy = t.b;
      // Columns whose sample falls inside the mask rectangle: 0 <= mx < mr.w, 0 <= my < mr.h.
      float lo = 0.f, hi = float(w);
      auto clip = [&](float p, float d, float size) {
        if (std::fabs(d) < 1e-12f) {
          if (p < 0.f || p >= size) hi = lo - 1.f;
          return;
        }
        float a = (0.f - p) / d, b = (size - p) / d;
        if (a > b) std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
      };
      clip(p0.x, dux, float(mr.w));
      clip(p0.y, duy, float(mr.h));
      if (hi <= lo) continue;
      int u0 = std::max(0, int(std::floor(lo)) - 1), u1 = std::min(w, int(std::ceil(hi)) + 1);
      uint8_t* crow = &cover[size_t(v) * w];
      for (int u = u0; u < u1; ++u) {
        float mx = p0.x + dux * u, my = p0.y + duy * u;
        if (mx < 0.f || my < 0.f) continue;
        int ix = int(mx), iy = int(my);
        if (ix >= mr.w || iy >= mr.h) continue;
        if (mt.alphaAt(mr.x + ix, mr.y + iy) > limit) crow[u] = 1;
      }
    }
  }

  const bool inside = interaction_ == MaskInteraction::VisibleInsideMask;
  auto compose = [r, w, h, inside](const Texture& picture, const std::vector<uint8_t>& covered) {
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (int v = 0; v < h; ++v) {
      const uint8_t* src = picture.data() + (size_t(r.y + v) * picture.width() + r.x) * 4;
      uint8_t* dst = out.data() + size_t(v) * w * 4;
      std::memcpy(dst, src, size_t(r.w) * 4);
      const uint8_t* crow = &covered[size_t(v) * w];
      for (int u = 0; u < w; ++u)
        if (bool(crow[u]) != inside) dst[u * 4 + 3] = 0;
    }
    return out;
  };
  // Written whole (setImage) rather than through data(), which would first remake pixels that
  // were let go only to overwrite them.
  if (!masked_ || masked_->width() != w || masked_->height() != h) masked_ = std::make_shared<Texture>(1, 1);
  masked_->setImage(w, h, compose(tex, cover));
  // Of a read-only picture the composite is drawn only: once uploaded its CPU pixels go, and a
  // later read makes them again from the picture and the coverage. A painted picture's composite
  // is mended in place stroke by stroke (bakeRegion), so it keeps them.
  if (tex.shared())
    masked_->setRemake([picture = sprite_->texture, coverage, compose] { return compose(*picture, *coverage); });
  else
    masked_->setRemake(nullptr);
  cover_ = std::move(coverage);
  maskKey_ = key;
  bakedSpriteTex_ = tex.id();
  bakedSpriteVersion_ = tex.version();
  bakedRect_ = sprite_->rect;
  bakedInteraction_ = interaction_;
  maskState_ = MaskState::Composite;
  ++maskVersion_;
}

}  // namespace eng
