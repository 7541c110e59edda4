#include "engine/render/RenderSystem.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/CachedGroup.h"
#include "engine/render/GpuTexture.h"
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
// The size drawn in: a target texture's, the logical canvas when SDL scales the window to it, or
// the output's. scaled tells whether SDL stretches what is drawn on its way to the pixels.
void targetSize(SDL_Renderer* sdl, int& w, int& h, bool& scaled) {
  scaled = false;
  if (SDL_Texture* t = SDL_GetRenderTarget(sdl)) {
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
    return;
  }
  int lw = 0, lh = 0;
  SDL_RenderGetLogicalSize(sdl, &lw, &lh);
  SDL_GetRendererOutputSize(sdl, &w, &h);
  if (lw > 0 && lh > 0) {
    scaled = lw != w || lh != h;
    w = lw;
    h = lh;
  }
  float sx = 1, sy = 1;
  SDL_RenderGetScale(sdl, &sx, &sy);
  if (sx != 1.f || sy != 1.f) scaled = true;
}
// Marks a change of something drawn and says whether it now changes frame after frame.
void noteChange(uint64_t& changedFrame, uint64_t& liveUntil, uint64_t frame, uint64_t hold) {
  if (changedFrame != 0 && changedFrame + 1 == frame) liveUntil = frame + hold;
  changedFrame = frame;
}
}  // namespace

void releaseRenderResources(SDL_Renderer* renderer) {
  Texture::releaseGpuTextures(renderer);
  GpuTexture::releaseAll(renderer);
  releaseCachedGroupTextures(renderer);
}

void registerRenderComponents() {
  registerComponentType<SpriteRenderer>("SpriteRenderer");
  registerComponentType<SpriteMask>("SpriteMask");
  registerComponentType<SortingGroup>("SortingGroup");
  registerComponentType<CachedGroup>("CachedGroup");
}

namespace {
// What a component is to the render system, told by its dynamic type. A match scene walks
// thousands of components of a few dozen types every frame, and the four failed dynamic_casts
// per component cost more than the rest of the walk.
enum RenderKind : uint8_t { kOther = 0, kSortingGroup = 1, kCachedGroup = 2, kRenderable = 4, kMask = 8 };
uint8_t renderKind(Component& c) {
  static std::unordered_map<std::type_index, uint8_t> kinds;
  auto [it, fresh] = kinds.try_emplace(std::type_index(typeid(c)), kOther);
  if (fresh)
    it->second = uint8_t((dynamic_cast<SortingGroup*>(&c) ? kSortingGroup : 0) |
                         (dynamic_cast<CachedGroup*>(&c) ? kCachedGroup : 0) |
                         (dynamic_cast<Renderable*>(&c) ? kRenderable : 0) | (dynamic_cast<SpriteMask*>(&c) ? kMask : 0));
  return it->second;
}
}  // namespace

void RenderSystem::collect(Node& n, std::vector<SortKeyEntry>& path, SortingGroup* group, CachedGroup* cache) {
  if (!n.activeSelf() || n.destroyed()) return;
  const uint32_t index = treeCounter_++;
  const size_t depth = path.size();
  uint8_t kinds = 0;
  bool ownGroup = false, ownCache = false;
  for (auto& c : n.components()) {
    const uint8_t k = renderKind(*c);
    kinds |= k;
    if (!(k & (kSortingGroup | kCachedGroup)) || !c->enabled()) continue;
    if ((k & kSortingGroup) && !ownGroup) {
      auto* g = static_cast<SortingGroup*>(c.get());
      path.push_back({g->sortValue(), index});
      group = g;
      ownGroup = true;
    }
    if ((k & kCachedGroup) && !ownCache) {
      auto* cg = static_cast<CachedGroup*>(c.get());
      cache = cg;
      if (std::find(caches_.begin(), caches_.end(), cg) == caches_.end()) caches_.push_back(cg);
      ownCache = true;
    }
  }
  if (kinds & (kRenderable | kMask))
    for (auto& c : n.components()) {
      const uint8_t k = renderKind(*c);
      if (!(k & (kRenderable | kMask)) || !c->enabled()) continue;
      if (k & kRenderable) {
        auto* r = static_cast<Renderable*>(c.get());
        Item it{r, {}, group, cache, true, 0};
        it.key.entries = path;
        it.key.entries.push_back({r->sortValue(), index});
        items_.push_back(std::move(it));
      } else {
        masks_.push_back({static_cast<SpriteMask*>(c.get()), group});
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
  targetSize(sdl, w, h, scaledOutput_);
  camera_.setViewport(w, h);
  if (!clearFirst && callerCleared) {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    SDL_GetRenderDrawColor(sdl, &r, &g, &b, &a);
    clearColor = Color::rgba8(r, g, b, a);
  }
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
  // Empty slots (a model's types with nothing worn) are many: drawing them is nothing, keeping them
  // would cut a model's flattened layers into a stretch per empty slot.
  std::erase_if(items_, [](const Item& it) { return it.r->drawsNothing(); });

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
      Bounds wb = it.r->worldBounds();
      if (wb.empty()) continue;
      it.screen = wb.transformed(worldToScreen);
      auto content = it.r->contentSignature();
      if (!content) continue;
      it.hasSig = true;
      uint64_t base = mix(*content, uint64_t(uint32_t(it.r->sortingLayer())) << 32 | uint32_t(it.r->sortingOrder()));
      it.absSig = hashMatrix(base, it.r->node().worldMatrix());
      const bool groupMoving = it.cache && frame_ <= it.cache->liveUntil_;
      // Inside a cache, what counts is the placement relative to the cache's root: a model moving
      // as a whole is the group's change, not each layer's.
      it.sig = it.cache ? hashMatrix(base, it.cache->node().worldMatrix().inverse() * it.r->node().worldMatrix())
                        : it.absSig;
      auto& t = it.r->track_;
      if (t.sig != it.sig) {
        noteChange(t.changedFrame, t.liveUntil, frame_, kLiveHoldFrames);
        t.sig = it.sig;
      }
      it.changing = frame_ <= t.liveUntil || groupMoving;
      it.live = !it.cache || it.changing;
    }
  }

  RenderContext ctx;
  ctx.sdl = sdl;
  ctx.camera = &camera_;
  ctx.worldToTarget = worldToScreen;
  ctx.frame = frame_;
  ctx.stats = &stats_;
  ctx.targetWidth = w;
  ctx.targetHeight = h;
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
    // Anywhere on the target, but told apart frame by frame by what it drew (a canvas).
    if (it.screen.empty())
      if (auto drawn = it.r->drawnSignature()) {
        auto& t = it.r->track_;
        if (t.sig != *drawn) {
          noteChange(t.changedFrame, t.liveUntil, frame_, kLiveHoldFrames);
          t.sig = *drawn;
        }
      }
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

namespace {
SDL_Rect pixelRect(const Bounds& b, int vw, int vh) {
  if (b.empty()) return {0, 0, 0, 0};
  int x0 = std::max(0, int(std::floor(b.min.x)) - 1), y0 = std::max(0, int(std::floor(b.min.y)) - 1);
  int x1 = std::min(vw, int(std::ceil(b.max.x)) + 1), y1 = std::min(vh, int(std::ceil(b.max.y)) + 1);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}
bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
Bounds boundsOf(const SDL_Rect& r) { return {{float(r.x), float(r.y)}, {float(r.x + r.w), float(r.y + r.h)}}; }

// The screen area where two lists of drawn things differ: for every renderable that was added,
// removed or changed, where it was and where it is. Both lists are small (tens of entries).
void addDifferences(Bounds& dirty, const std::vector<CachedGroup::Entry>& before,
                    const std::vector<CachedGroup::Entry>& now) {
  for (const auto& n : now) {
    auto it = std::find_if(before.begin(), before.end(), [&](const auto& b) { return b.r == n.r; });
    if (it == before.end()) {
      dirty.encapsulate(n.screen);
    } else if (it->sig != n.sig) {
      dirty.encapsulate(n.screen);
      dirty.encapsulate(it->screen);
    }
  }
  for (const auto& b : before)
    if (std::none_of(now.begin(), now.end(), [&](const auto& n) { return n.r == b.r; })) dirty.encapsulate(b.screen);
  // Renderers that stayed but were drawn in another order (a group's order, a sibling index):
  // anywhere any of them is may have changed.
  auto common = [](const std::vector<CachedGroup::Entry>& xs, const std::vector<CachedGroup::Entry>& ys) {
    std::vector<const Renderable*> out;
    for (const auto& x : xs)
      if (std::any_of(ys.begin(), ys.end(), [&](const auto& y) { return y.r == x.r; })) out.push_back(x.r);
    return out;
  };
  if (common(before, now) != common(now, before)) {
    for (const auto& b : before) dirty.encapsulate(b.screen);
    for (const auto& n : now) dirty.encapsulate(n.screen);
  }
}
}  // namespace

void RenderSystem::drawRun(SDL_Renderer* sdl, RenderContext& ctx, CachedGroup& cache, size_t ordinal, size_t begin,
                           size_t end) {
  if (cache.runs_.size() <= ordinal) cache.runs_.resize(ordinal + 1);
  auto& run = cache.runs_[ordinal];
  std::vector<CachedGroup::Entry> members;
  members.reserve(end - begin);
  Bounds screen;
  for (size_t i = begin; i < end; ++i) {
    members.push_back({items_[i].r, items_[i].sig, items_[i].screen});
    screen.encapsulate(items_[i].screen);
  }
  const int vw = camera_.viewportWidth(), vh = camera_.viewportHeight();
  const SDL_Rect rect = pixelRect(screen, vw, vh);
  if (rect.w == 0 || rect.h == 0) return;  // wholly off screen

  // Exact mode: when everything drawn earlier under this rectangle is known and settled, the cache
  // holds the finished screen pixels there (the stretch over what lies beneath), so reusing it is
  // the very same picture. Otherwise it holds the stretch alone, blended over whatever is beneath.
  // Read-back pixels are only the drawn ones when SDL does not stretch them to the window.
  bool exact = (clearFirst || callerCleared) && !scaledOutput_;
  std::vector<CachedGroup::Entry> under;
  const Bounds rb = boundsOf(rect);
  const Bounds wholeTarget{{0, 0}, {float(vw), float(vh)}};
  for (size_t k = 0; k < begin && exact; ++k) {
    const Item& e = items_[k];
    if (e.screen.empty()) {
      // Unknown extent, so perhaps under us: settled only when it tells what it drew (drawn by now)
      // and that has held still.
      auto drawn = e.r->drawnSignature();
      if (!drawn || frame_ <= e.r->track_.liveUntil)
        exact = false;
      else
        under.push_back({e.r, *drawn, wholeTarget});
    } else if (e.screen.intersects(rb)) {
      if (!e.hasSig || e.changing)
        exact = false;  // beneath us and changing, or cannot tell
      else
        under.push_back({e.r, e.absSig, e.screen});
    }
  }

  const bool comparable = run.owner == sdl && run.tex && run.viewportW == vw && run.viewportH == vh &&
                          sameMatrix(run.rootToScreen, cache.lastRootToScreen_) && run.exact == exact &&
                          sameRect(run.rect, rect) && clearColor == runClear_;
  Bounds dirty;
  if (comparable) {
    addDifferences(dirty, run.members, members);
    if (exact) addDifferences(dirty, run.under, under);
  }
  if (comparable && dirty.empty()) {
    SDL_RenderCopy(sdl, run.tex, nullptr, &run.rect);
    run.usedFrame = frame_;
    ++stats_.cachedDraws;
    ++stats_.drawCalls;
    return;
  }
  runClear_ = clearColor;

  if (comparable && exact) {
    // Redraw only where something changed: the screen beneath is already right there, so drawing
    // the renderers of the stretch that reach that area finishes those pixels (1:1 copies clipped
    // to it; turned ones whole, as they sample differently when clipped); the rest of the
    // rectangle comes from the cache.
    SDL_Rect clip = pixelRect(dirty, vw, vh);
    SDL_IntersectRect(&clip, &rect, &clip);
    if (clip.w > 0 && clip.h > 0 && int64_t(clip.w) * clip.h * 10 < int64_t(rect.w) * rect.h * 9) {
      ++stats_.flattenBakes;
      ++stats_.partialBakes;
      const Bounds reach{{float(clip.x) - 1, float(clip.y) - 1}, {float(clip.x + clip.w) + 1, float(clip.y + clip.h) + 1}};
      RenderContext mend = ctx;
      mend.exactClip = &clip;
      for (size_t i = begin; i < end; ++i)
        if (items_[i].screen.intersects(reach)) items_[i].r->draw(mend);
      SDL_RenderSetClipRect(sdl, nullptr);
      std::vector<uint32_t> px(size_t(clip.w) * clip.h);
      int ok = SDL_RenderReadPixels(sdl, &clip, SDL_PIXELFORMAT_ARGB8888, px.data(), clip.w * 4);
      if (ok == 0) {
        SDL_Rect local{clip.x - rect.x, clip.y - rect.y, clip.w, clip.h};
        SDL_UpdateTexture(run.tex, &local, px.data(), clip.w * 4);
        run.members = std::move(members);
        run.under = std::move(under);
        run.usedFrame = frame_;
        SDL_RenderCopy(sdl, run.tex, nullptr, &run.rect);
        ++stats_.cachedDraws;
        ++stats_.drawCalls;
        return;
      }
      logError("Flattened layers not read back: ", SDL_GetError());
    }
  }

  if (run.tex) SDL_DestroyTexture(run.tex);
  run.tex = nullptr;
  run.owner = sdl;
  run.members = std::move(members);
  run.under = std::move(under);
  run.viewportW = vw;
  run.viewportH = vh;
  run.rootToScreen = cache.lastRootToScreen_;
  run.rect = rect;
  run.exact = exact;
  run.usedFrame = frame_;
  ++stats_.flattenBakes;
  const int w = rect.w, h = rect.h;
  std::vector<uint32_t> px(size_t(w) * h);

  if (exact) {
    // Draw the stretch where it belongs and keep the finished pixels.
    for (size_t i = begin; i < end; ++i) {
      items_[i].r->draw(ctx);
      ++stats_.renderablesDrawn;
    }
    if (SDL_RenderReadPixels(sdl, &rect, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) != 0) {
      logError("Flattened layers not read back: ", SDL_GetError());
      run.members.clear();
      return;
    }
    run.tex = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!run.tex) return;
    SDL_UpdateTexture(run.tex, nullptr, px.data(), w * 4);
    SDL_SetTextureBlendMode(run.tex, SDL_BLENDMODE_NONE);
    return;
  }

  SDL_Texture* target = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  SDL_Texture* previous = SDL_GetRenderTarget(sdl);
  bool drawn = false;
  if (target && SDL_SetRenderTarget(sdl, target) == 0) {
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 0);
    SDL_RenderClear(sdl);
    RenderContext sub = ctx;
    sub.targetOrigin = {float(rect.x), float(rect.y)};
    sub.worldToTarget = Affine2{1, 0, 0, 1, -float(rect.x), -float(rect.y)} * ctx.worldToTarget;
    sub.targetWidth = w;
    sub.targetHeight = h;
    for (size_t i = begin; i < end; ++i) items_[i].r->draw(sub);
    drawn = SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) == 0;
  }
  SDL_SetRenderTarget(sdl, previous);
  if (target) SDL_DestroyTexture(target);
  if (drawn) {
    // Blending onto a transparent target leaves colours multiplied by their alpha; undo that so
    // the texture blends onto the screen like the layers would have one by one.
    for (uint32_t& p : px) {
      uint32_t a = p >> 24;
      if (a == 0 || a == 255) continue;
      auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
      p = a << 24 | un((p >> 16) & 255) << 16 | un((p >> 8) & 255) << 8 | un(p & 255);
    }
    run.tex = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  }
  if (!run.tex) {
    logError("Flattened layers not drawn into a texture: ", SDL_GetError());
    run.members.clear();
    for (size_t i = begin; i < end; ++i) items_[i].r->draw(ctx);
    return;
  }
  SDL_UpdateTexture(run.tex, nullptr, px.data(), w * 4);
  SDL_SetTextureBlendMode(run.tex, SDL_BLENDMODE_BLEND);
  SDL_RenderCopy(sdl, run.tex, nullptr, &run.rect);
  ++stats_.cachedDraws;
  ++stats_.drawCalls;
}

}  // namespace eng
