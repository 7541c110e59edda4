#pragma once
// RenderSystem: one frame of drawing. Gathers the active, enabled Renderables and SpriteMasks under
// the given roots, sorts the renderables by drawsBefore (SortingLayers.h), prepares the mask
// composites of masked sprites, and draws back to front into the renderer's current target,
// reusing the flattened layers of CachedGroups wherever nothing in them changed.
//
// The frame loop calls render() in its render phase, between clearing and presenting. Before the
// SDL_Renderer is destroyed, call releaseRenderResources(renderer).
#include <cstdint>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Renderable.h"

struct SDL_Renderer;

namespace eng {

class SpriteMask;
class CachedGroup;

class RenderSystem {
public:
  Camera& camera() { return camera_; }
  const Camera& camera() const { return camera_; }

  // Draws everything under the roots (inactive subtrees skipped). The camera's viewport follows
  // the renderer's output size; the letterbox bars outside the canvas are cleared to barColor when
  // clearBars is set.
  void render(SDL_Renderer* renderer, const std::vector<Node*>& roots);
  // Letterbox bars and everything the scene does not cover.
  Color clearColor = Color::black();
  bool clearFirst = true;
  // Set (with clearFirst off) when the caller clears the whole target itself, with the renderer's
  // current draw colour, right before render(): cached layers may then keep finished pixels over
  // that known backdrop, which makes reusing them exact.
  bool callerCleared = false;
  // Flattening of CachedGroups; off draws every renderable live (same picture, slower).
  bool flatteningEnabled = true;

  const RenderStats& stats() const { return stats_; }
  // The renderables drawn in the last frame, in draw order (live or through a cache).
  const std::vector<Renderable*>& lastDrawOrder() const { return lastOrder_; }
  uint64_t frame() const { return frame_; }

  // Frames a renderer must stay unchanged before it may join a flattened cache again after it
  // changed in two frames running.
  static constexpr uint64_t kLiveHoldFrames = 30;

private:
  struct Item {
    Renderable* r;
    SortKey key;
    SortingGroup* group;
    CachedGroup* cache;
    bool live = true;       // drawn live (not part of a cached stretch)
    uint64_t sig = 0;       // content and placement relative to the cache's root
    bool hasSig = false;
    uint64_t absSig = 0;    // content and placement on screen
    bool changing = true;   // changes frame after frame, or cannot tell
    Bounds screen;          // screen pixels; empty when unknown
  };
  struct MaskRef {
    const SpriteMask* mask;
    SortingGroup* group;
  };
  void collect(Node& node, std::vector<SortKeyEntry>& groupPath, SortingGroup* group, CachedGroup* cache);
  void drawRun(SDL_Renderer* sdl, RenderContext& ctx, CachedGroup& cache, size_t ordinal, size_t begin, size_t end);

  Camera camera_;
  RenderStats stats_;
  uint64_t frame_ = 0;
  bool scaledOutput_ = false;
  Color runClear_{};  // clear colour the exact caches were drawn over
  uint32_t treeCounter_ = 0;
  std::vector<Item> items_;
  std::vector<MaskRef> masks_;
  std::vector<Renderable*> lastOrder_;
  std::vector<CachedGroup*> caches_;
};

void releaseRenderResources(SDL_Renderer* renderer);
// Registers SpriteRenderer, SpriteMask, SortingGroup and CachedGroup for scene files.
void registerRenderComponents();

}  // namespace eng
