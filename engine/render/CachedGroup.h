#pragma once
// CachedGroup: marks a subtree (a model's root) whose layers may be flattened into cached
// textures. The render system draws each unbroken stretch of the group's renderers in the final
// draw order once into a texture and reuses it until one of their pictures, masks, colours, orders
// or relative positions changes. Anything sorting between them splits the stretch, and a renderer
// that changes frame after frame (a blink, a fade, a brush stroke, a scan sweep) is drawn live, so
// the picture is the same as drawing every renderer in turn.
#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Bounds.h"
#include "engine/scene/Fields.h"

namespace eng {

class Renderable;

class CachedGroup : public Cloneable<CachedGroup> {
public:
  ~CachedGroup() override;
  void onDisable() override { releaseCaches(); }
  // Drops every cached texture (they are rebuilt on the next frame that needs them).
  void releaseCaches();

  // One unbroken stretch of the group's renderers in the draw order, and what it was drawn from.
  struct Entry {
    const Renderable* r = nullptr;
    uint64_t sig = 0;
    Bounds screen;
  };
  struct Run {
    std::vector<Entry> members;  // the stretch, in draw order
    std::vector<Entry> under;    // earlier renderers beneath it (exact runs only)
    Affine2 rootToScreen{};
    int viewportW = 0, viewportH = 0;
    SDL_Rect rect{0, 0, 0, 0};  // screen pixels covered by tex
    SDL_Texture* tex = nullptr;
    SDL_Renderer* owner = nullptr;
    uint64_t usedFrame = 0;
    bool exact = false;  // holds finished screen pixels (see RenderSystem::drawRun)
  };
private:
  friend class RenderSystem;
  std::vector<Run> runs_;
  // Movement of the root on screen: while it moves frame after frame the group draws live.
  Affine2 lastRootToScreen_{};
  uint64_t changedFrame_ = 0;
  uint64_t liveUntil_ = 0;
};

}  // namespace eng
