#pragma once
// Renderable: the base of everything drawn in sorted order — sprites here, and canvases, labels and
// particle systems elsewhere. The render system gathers every active, enabled Renderable under the
// scene roots, sorts them by (enclosing SortingGroups, sorting layer, sorting order, tree order)
// and calls draw() on each, back to front.
//
// To implement one:
//   class Label : public eng::Renderable {
//     void draw(eng::RenderContext& ctx) override {
//       // ctx.sdl is the SDL_Renderer; ctx.worldToTarget maps world units to the pixels being drawn
//       // (the window, or a cache texture), so never assume the window: use ctx.
//       ctx.drawImage(myTexture, src, imageToWorld, tint);         // world-space content, or
//       SDL_RenderCopy(ctx.sdl, tex, &src, &dst) after ctx.designToTarget(...) for canvas pixels.
//     }
//   };
//   Declare Renderable::fields(f) first in your own fields() so scene files can set "sortingLayer"
//   (a name from the installed layer table, see SortingLayers.h) and "sortingOrder".
// Caching: override worldBounds() whenever you can (an empty result means "could be anywhere",
// which stops the caches beneath from keeping finished pixels). Override contentSignature() only
// when what draw() produces is fully determined by it and by the node's world transform, and
// nothing is drawn outside worldBounds(): a renderable with a signature may be drawn once into a
// model's cached layers and not again while the signature and its placement stay the same.
#include <SDL2/SDL_blendmode.h>
#include <SDL2/SDL_rect.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Bounds.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"
#include "engine/scene/Fields.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

class Texture;
class SortingGroup;

struct RenderStats {
  int drawCalls = 0;        // images handed to SDL this frame
  int renderablesDrawn = 0; // renderables drawn live this frame
  int cachedDraws = 0;      // flattened layer textures drawn this frame
  uint64_t maskBakes = 0;   // mask composites recomputed (running total)
  uint64_t maskRegionBakes = 0;  // of those, recomputed only where the picture was painted
  uint64_t flattenBakes = 0;// flattened layer textures rebuilt, wholly or in part (running total)
  uint64_t partialBakes = 0;// of those, rebuilt only where something changed
};

// One image as a renderable places it on the target: the picture (an engine texture, or an SDL one),
// the part of it, where it lands, turned and flipped, and its colour and alpha. A frame's list of
// them is what a plain copy of that frame draws, one SDL copy each (bench/gameplay_screen.cpp
// measures the frame against it).
struct DrawnImage {
  Texture* texture = nullptr;
  SDL_Texture* sdlTexture = nullptr;
  SDL_Rect src{}, dst{};
  float angle = 0.f;
  int flip = 0;  // SDL_RendererFlip bits
  Color tint = Color::white();
  bool opaque = false;
};

struct RenderContext {
  SDL_Renderer* sdl = nullptr;
  const Camera* camera = nullptr;
  // World units -> pixels of the current target (the screen, or a cache texture that starts at
  // targetOrigin on the screen).
  Affine2 worldToTarget{};
  Vec2 targetOrigin{};
  // Size of the current target in the units drawn in (pixels, or the logical canvas when SDL scales).
  int targetWidth = 0, targetHeight = 0;
  uint64_t frame = 0;
  RenderStats* stats = nullptr;
  // While set, 1:1 copies are clipped to it and anything else is drawn whole (a cache mending
  // one area: stretched or turned copies sample differently when clipped). drawImage obeys it.
  const SDL_Rect* exactClip = nullptr;
  // While set, drawImage lists what it would draw here, as placed (the picture itself, not a
  // stretched copy of it), and draws nothing.
  std::vector<DrawnImage>* listing = nullptr;

  // Design-canvas pixel -> target pixel (for screen-space canvases).
  Vec2 designToTarget(Vec2 design) const { return camera->designToScreen(design) - targetOrigin; }
  // Draws src of an SDL texture so that its image pixel (u, v) (top-left origin) lands at
  // imageToWorld(u, v): position, rotation, scale and flips come from the matrix (skew is dropped).
  void drawImage(SDL_Texture* texture, const SDL_Rect& src, const Affine2& imageToWorld, Color tint,
                 bool opaque = false) const;
  // The same for an engine texture (uploaded on demand).
  void drawImage(Texture& texture, const SDL_Rect& src, const Affine2& imageToWorld, Color tint) const;

private:
  bool offTarget(const SDL_Rect& dst, float angle) const;
  void copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_Rect& dst, float angle, int flip, Color tint,
            bool opaque) const;
};

class Renderable : public Component {
public:
  int sortingLayer() const { return layer_; }  // rank in sortingLayerNames()
  const std::string& sortingLayerName() const { return eng::sortingLayerName(layer_); }
  void setSortingLayer(std::string_view name) { layer_ = sortingLayerIndexOrDefault(name); }
  void setSortingLayerIndex(int index) { layer_ = index; }
  int sortingOrder() const { return order_; }
  void setSortingOrder(int order) { order_ = order; }
  SortValue sortValue() const { return {layer_, order_}; }
  // The nearest SortingGroup on this node or above (enabled and active), if any.
  SortingGroup* sortingGroup() const;

  virtual void draw(RenderContext& ctx) = 0;
  // World-space bounds of what draw() covers; empty when unknown.
  virtual Bounds worldBounds() const { return {}; }
  // A value that changes whenever draw() would draw something else at the same world transform
  // of this node; nullopt (the default) means "always draw live".
  virtual std::optional<uint64_t> contentSignature() { return std::nullopt; }
  // True when draw() would put nothing on the target now (no picture, fully transparent, hidden by
  // its masks). The render system leaves such a renderable out of the frame, so an empty slot of a
  // model neither splits its cached layers nor makes the pixels beneath them unknown.
  virtual bool drawsNothing() const { return false; }
  // For a renderable whose extent is unknown (a canvas), asked after its draw(): a value that changes
  // whenever what it drew differs from what it drew the frame before. The render system then counts
  // it as covering the whole target and, while it holds still, keeps a model's finished pixels over
  // it. nullopt (the default): cannot tell.
  virtual std::optional<uint64_t> drawnSignature() const { return std::nullopt; }

  // "sortingLayer" (name) and "sortingOrder" (int).
  void fields(FieldList& f) override {
    f.as<SortingLayerField>("sortingLayer", layer_);
    f("sortingOrder", order_);
  }

private:
  friend class RenderSystem;
  int layer_ = defaultSortingLayerIndex();
  int order_ = 0;
  // How recently what it draws changed, so things that change every frame are drawn live.
  struct ChangeTrack {
    uint64_t sig = 0, changedFrame = 0, liveUntil = 0;
  } track_;
};

}  // namespace eng
