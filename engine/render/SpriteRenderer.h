#pragma once
// SpriteRenderer: draws a sprite at its node's world transform, tinted by colour (alpha included),
// optionally flipped, in the draw order of its sorting layer and order, clipped by sprite masks
// according to its mask interaction.
//
// The picture belongs to the renderer: replacing it drops the renderer's reference, so a picture
// loaded at run time is freed with its texture as soon as nothing else shows it.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/render/Renderable.h"
#include "engine/render/Texture.h"
#include "engine/scene/ColorTarget.h"

namespace eng {

class SpriteMask;

enum class MaskInteraction { None, VisibleInsideMask, VisibleOutsideMask };
inline constexpr FieldNames<MaskInteraction> kMaskInteractionNames[] = {
    {"None", MaskInteraction::None},
    {"VisibleInsideMask", MaskInteraction::VisibleInsideMask},
    {"VisibleOutsideMask", MaskInteraction::VisibleOutsideMask}};

class SpriteRenderer : public Cloneable<SpriteRenderer, Renderable>, public ColorTarget {
public:
  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void setSprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }
  Color color() const override { return color_; }
  void setColor(Color c) override { color_ = c; }
  bool flipX() const { return flipX_; }
  bool flipY() const { return flipY_; }
  void setFlipX(bool on) { flipX_ = on; }
  void setFlipY(bool on) { flipY_ = on; }
  MaskInteraction maskInteraction() const { return interaction_; }
  void setMaskInteraction(MaskInteraction m) { interaction_ = m; }

  // Sprite image pixel (top-left origin) -> world, with the flips.
  Affine2 imageToWorld() const;
  Bounds worldBounds() const override;
  void draw(RenderContext& ctx) override;
  std::optional<uint64_t> contentSignature() override;
  // Mask state as of the last prepareMasks.
  bool drawsNothing() const override;

  // "sprite" (resource picture name), "ppu", "color", "flipX", "flipY", "sortingLayer",
  // "sortingOrder", "maskInteraction" ("None", "VisibleInsideMask", "VisibleOutsideMask").
  void fields(FieldList& f) override;

  // The masks found to cover this renderer this frame (set by the render system before drawing);
  // recomputes the composite only when something it depends on changed.
  void prepareMasks(const std::vector<const SpriteMask*>& masks, RenderStats* stats);
  // The composite drawn in place of the sprite while masked (tests look at it).
  const Texture* maskedTexture() const { return masked_.get(); }

private:
  struct MaskKeyEntry {
    const SpriteMask* mask = nullptr;
    uint64_t texId = 0, texVersion = 0;
    SDL_Rect rect{};
    float cutoff = 0;
    Affine2 rel{};  // renderer image pixel -> mask image pixel
  };
  bool maskKeyMatches(const std::vector<MaskKeyEntry>& key) const;
  void bake(const std::vector<MaskKeyEntry>& key);
  // Redoes the composite inside one rectangle of it (composite pixels) after the picture was
  // painted there; the masks and the coverage are what they were.
  void bakeRegion(const SDL_Rect& local);
  void dropComposite();

  std::shared_ptr<Sprite> sprite_;
  float ppu_ = 100.f;
  Color color_ = Color::white();
  bool flipX_ = false, flipY_ = false;
  MaskInteraction interaction_ = MaskInteraction::None;

  // Mask composite and what it was computed from.
  enum class MaskState { Unmasked, Hidden, Composite };
  MaskState maskState_ = MaskState::Unmasked;
  std::shared_ptr<Texture> masked_;
  std::vector<MaskKeyEntry> maskKey_;
  uint64_t bakedSpriteTex_ = 0, bakedSpriteVersion_ = 0;
  SDL_Rect bakedRect_{};
  MaskInteraction bakedInteraction_ = MaskInteraction::None;
  bool bakedFlipX_ = false, bakedFlipY_ = false;
  uint64_t maskVersion_ = 0;  // bumped on every composite or state change
  // Coverage of the last composite, 1 where a mask is opaque; shared with the composite, which
  // is made again from it and the picture when its pixels were let go.
  std::shared_ptr<std::vector<uint8_t>> cover_;
  std::vector<int> colIx_;
};

}  // namespace eng
