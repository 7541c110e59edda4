#include "engine/render/RenderSystem.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/CachedGroup.h"
#include "engine/render/SortingGroup.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/ComponentRegistry.h"

namespace eng {

void releaseCachedGroupTextures(SDL_Renderer* renderer);
void trackCachedGroup(CachedGroup* g);

namespace {
uint64_t mix(uint64_t h, uint64_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }
uint64_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
uint64_t hashMatrix(uint64_t h, const Affine2& m) {
  h = mix(h, bitsOf(m.a) << 32 | bitsOf(m.b));
  h = mix(h, bitsOf(m.c) << 32 | bitsOf(m.d));
  return mix(h, bitsOf(m.tx) << 32 | bitsOf(m.ty));
}
bool sameMatrix(const Affine2& x, const Affine2& y) {
  return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}
void targetSize(SDL_Renderer* sdl, int& w, int& h) {
  if (SDL_Texture* t = SDL_GetRenderTarget(sdl))
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
  else
    SDL_GetRendererOutputSize(sdl, &w, &h);
}
// Marks a change of something drawn and says whether it now changes frame after frame.
void noteChange(uint64_t& changedFrame, uint64_t& liveUntil, uint64_t frame, uint64_t hold) {
  if (changedFrame + 1 == frame) liveUntil = frame + hold;
  changedFrame = frame;
}
}  // namespace

void releaseRenderResources(SDL_Renderer* renderer) {
  Texture::releaseGpuTextures(renderer);
  releaseCachedGroupTextures(renderer);
}

void registerRenderComponents() {
  registerComponentType<SpriteRenderer>("SpriteRenderer");
  registerComponentType<SpriteMask>("SpriteMask");
  registerComponentType<SortingGroup>("SortingGroup");
  registerComponentType<CachedGroup>("CachedGroup");
}

void RenderSystem::collect(Node& n, std::vector<SortKeyEntry>& path, SortingGroup* group, CachedGroup* cache) {
  if (!n.activeSelf() || n.destroyed()) return;
  const uint32_t index = treeCounter_++;
  const size_t depth = path.size();
  for (auto& c : n.components()) {
    if (!c->enabled()) continue;
    if (auto* g = dynamic_cast<SortingGroup*>(c.get())) {
      path.push_back({g->sortValue(), index});
      group = g;
      break;
    }
  }
  for (auto& c : n.components()) {
    if (!c->enabled()) continue;
    if (auto* cg = dynamic_cast<CachedGroup*>(c.get())) {
      cache = cg;
      if (std::find(caches_.begin(), caches_.end(), cg) == caches_.end()) caches_.push_back(cg);
      break;
    }
  }
  for (auto& c : n.components()) {
    if (!c->enabled()) continue;
    if (auto* r = dynamic_cast<Renderable*>(c.get())) {
      Item it{r, {}, group, cache, true, 0};
      it.key.entries = path;
      it.key.entries.push_back({r->sortValue(), index});
      items_.push_back(std::move(it));
    } else if (auto* m = dynamic_cast<SpriteMask*>(c.get())) {
      masks_.push_back({m, group});
    }
  }
  for (auto& ch : n.children()) collect(*ch, path, group, cache);
  path.resize(depth);
}

void RenderSystem::render(SDL_Renderer* sdl, const std::vector<Node*>& roots) {
  if (!sdl) return;
  ++frame_;
  stats_.drawCalls = stats_.renderablesDrawn = stats_.cachedDraws = 0;
  int w = 0, h = 0;
  targetSize(sdl, w, h);
  camera_.setViewport(w, h);
  if (clearFirst) {
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    Color32 c = Color32::from(clearColor);
    SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, c.a);
    SDL_RenderClear(sdl);
  }

  items_.clear();
  masks_.clear();
  caches_.clear();
  treeCounter_ = 0;
  std::vector<SortKeyEntry> path;
  for (Node* root : roots)
    if (root) collect(*root, path, nullptr, nullptr);
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return drawsBefore(a.key, b.key); });

  // Mask composites first: they feed the signatures below.
  std::vector<const SpriteMask*> covering;
  for (auto& it : items_) {
    auto* sr = dynamic_cast<SpriteRenderer*>(it.r);
    if (!sr) continue;
    covering.clear();
    if (sr->maskInteraction() != MaskInteraction::None)
      for (const auto& m : masks_)
        if (m.group == it.group && m.mask->covers(sr->sortValue())) covering.push_back(m.mask);
    sr->prepareMasks(covering, &stats_);
  }

  const Affine2 worldToScreen = camera_.worldToScreenMatrix();
  for (CachedGroup* cg : caches_) {
    trackCachedGroup(cg);
    Affine2 rootToScreen = worldToScreen * cg->node().worldMatrix();
    if (!sameMatrix(rootToScreen, cg->lastRootToScreen_)) {
      noteChange(cg->changedFrame_, cg->liveUntil_, frame_, kLiveHoldFrames);
      cg->lastRootToScreen_ = rootToScreen;
    }
  }
  if (flatteningEnabled) {
    for (auto& it : items_) {
      if (!it.cache || frame_ <= it.cache->liveUntil_) continue;
      auto content = it.r->contentSignature();
      if (!content || it.r->worldBounds().empty()) continue;
      Affine2 rel = it.cache->node().worldMatrix().inverse() * it.r->node().worldMatrix();
      it.sig = hashMatrix(mix(*content, uint64_t(it.r->sortingLayer()) << 32 | uint32_t(it.r->sortingOrder())), rel);
      auto& t = it.r->track_;
      if (t.sig != it.sig) {
        noteChange(t.changedFrame, t.liveUntil, frame_, kLiveHoldFrames);
        t.sig = it.sig;
      }
      it.live = frame_ <= t.liveUntil;
    }
  }

  RenderContext ctx;
  ctx.sdl = sdl;
  ctx.camera = &camera_;
  ctx.worldToTarget = worldToScreen;
  ctx.frame = frame_;
  ctx.stats = &stats_;
  lastOrder_.clear();
  std::unordered_map<CachedGroup*, size_t> ordinals;
  for (size_t i = 0; i < items_.size();) {
    const Item& it = items_[i];
    lastOrder_.push_back(it.r);
    if (!it.live && it.cache) {
      size_t j = i + 1;
      while (j < items_.size() && !items_[j].live && items_[j].cache == it.cache) lastOrder_.push_back(items_[j++].r);
      drawRun(sdl, ctx, *it.cache, ordinals[it.cache]++, i, j);
      i = j;
      continue;
    }
    it.r->draw(ctx);
    ++stats_.renderablesDrawn;
    ++i;
  }
  // Stretches that no longer exist give their textures back.
  for (CachedGroup* cg : caches_) {
    size_t used = ordinals.count(cg) ? ordinals[cg] : 0;
    for (size_t k = used; k < cg->runs_.size(); ++k)
      if (cg->runs_[k].tex) SDL_DestroyTexture(cg->runs_[k].tex);
    if (cg->runs_.size() > used) cg->runs_.resize(used);
  }
}

void RenderSystem::drawRun(SDL_Renderer* sdl, RenderContext& ctx, CachedGroup& cache, size_t ordinal, size_t begin,
                           size_t end) {
  if (cache.runs_.size() <= ordinal) cache.runs_.resize(ordinal + 1);
  auto& run = cache.runs_[ordinal];
  std::vector<std::pair<const Renderable*, uint64_t>> key;
  key.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) key.emplace_back(items_[i].r, items_[i].sig);
  const int vw = camera_.viewportWidth(), vh = camera_.viewportHeight();
  bool valid = run.owner == sdl && run.key == key && run.viewportW == vw && run.viewportH == vh &&
               sameMatrix(run.rootToScreen, cache.lastRootToScreen_);
  if (!valid) {
    if (run.tex) SDL_DestroyTexture(run.tex);
    run.tex = nullptr;
    run.owner = sdl;
    run.key = std::move(key);
    run.viewportW = vw;
    run.viewportH = vh;
    run.rootToScreen = cache.lastRootToScreen_;
    run.rect = {0, 0, 0, 0};
    Bounds world;
    for (size_t i = begin; i < end; ++i) world.encapsulate(items_[i].r->worldBounds());
    Bounds screen = world.transformed(ctx.worldToTarget);
    int x0 = std::max(0, int(std::floor(screen.min.x)) - 1), y0 = std::max(0, int(std::floor(screen.min.y)) - 1);
    int x1 = std::min(vw, int(std::ceil(screen.max.x)) + 1), y1 = std::min(vh, int(std::ceil(screen.max.y)) + 1);
    ++stats_.flattenBakes;
    if (x1 > x0 && y1 > y0) {
      const int w = x1 - x0, h = y1 - y0;
      SDL_Texture* target = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      SDL_Texture* previous = SDL_GetRenderTarget(sdl);
      if (target && SDL_SetRenderTarget(sdl, target) == 0) {
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 0);
        SDL_RenderClear(sdl);
        RenderContext sub = ctx;
        sub.targetOrigin = {float(x0), float(y0)};
        sub.worldToTarget = Affine2{1, 0, 0, 1, -float(x0), -float(y0)} * ctx.worldToTarget;
        for (size_t i = begin; i < end; ++i) items_[i].r->draw(sub);
        std::vector<uint32_t> px(size_t(w) * h);
        SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
        SDL_SetRenderTarget(sdl, previous);
        // Blending onto a transparent target leaves colours multiplied by their alpha; undo that
        // so the texture blends onto the screen like the layers would have one by one.
        for (uint32_t& p : px) {
          uint32_t a = p >> 24;
          if (a == 0 || a == 255) continue;
          auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
          p = a << 24 | un((p >> 16) & 255) << 16 | un((p >> 8) & 255) << 8 | un(p & 255);
        }
        run.tex = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (run.tex) {
          SDL_UpdateTexture(run.tex, nullptr, px.data(), w * 4);
          SDL_SetTextureBlendMode(run.tex, SDL_BLENDMODE_BLEND);
          run.rect = {x0, y0, w, h};
        }
      } else {
        logError("Flattened layers not drawn into a texture: ", SDL_GetError());
        SDL_SetRenderTarget(sdl, previous);
      }
      if (target) SDL_DestroyTexture(target);
    }
    if (!run.tex && run.rect.w == 0 && x1 > x0 && y1 > y0) {
      // No texture could be made: draw live this time, try again next frame.
      run.key.clear();
      for (size_t i = begin; i < end; ++i) items_[i].r->draw(ctx);
      return;
    }
  }
  run.usedFrame = frame_;
  if (run.tex) {
    SDL_RenderCopy(sdl, run.tex, nullptr, &run.rect);
    ++stats_.cachedDraws;
    ++stats_.drawCalls;
  }
}

}  // namespace eng
