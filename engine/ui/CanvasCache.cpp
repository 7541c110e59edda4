#include "engine/ui/CanvasCache.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/Renderable.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"

namespace eng {

namespace {

uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdull;
}

uint64_t hashWords(uint64_t h, const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (; bytes >= 8; bytes -= 8, p += 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = mix(h, w);
  }
  uint64_t tail = 0;
  std::memcpy(&tail, p, bytes);
  return mix(h, tail ^ bytes);
}

uint32_t packColor(const Color& c) {
  auto ch = [](float x) { return uint32_t(std::clamp(x, 0.f, 1.f) * 255.f + 0.5f); };
  return ch(c.r) | ch(c.g) << 8 | ch(c.b) << 16 | ch(c.a) << 24;
}

std::atomic<bool> g_verify{false};
std::atomic<uint64_t> g_verified{0}, g_differing{0};

}  // namespace

// ---- recording ----

void RecordingUiPainter::reset(SDL_Renderer* sdl, const Affine2& worldToTarget, int w, int h) {
  sdl_ = sdl;
  worldToTarget_ = worldToTarget;
  w_ = w;
  h_ = h;
  vertices.clear();
  indices.clear();
  commands.clear();
  items.clear();
  setClip(nullptr);
  drawCalls = 0;
}

float RecordingUiPainter::pixelScale() const { return std::sqrt(std::abs(worldToTarget_.determinant())) / 100.f; }

void RecordingUiPainter::beginGraphic(const Graphic* g) {
  Item it;
  it.graphic = g;
  it.firstCommand = uint32_t(commands.size());
  items.push_back(it);
}

void RecordingUiPainter::triangles(Texture* texture, const UiVertex* v, int n, const int* idx, int ni) {
  if (items.empty()) beginGraphic(nullptr);
  if (n <= 0 || ni < 3 || !v || !idx) return;
  for (int i = 0; i < ni; ++i)
    if (idx[i] < 0 || idx[i] >= n) return;
  RasterCommand c;
  c.texture = texture;
  c.firstVertex = uint32_t(vertices.size());
  c.vertexCount = uint32_t(n);
  c.firstIndex = uint32_t(indices.size());
  c.indexCount = uint32_t(ni);
  if (clipOn()) {
    Vec2 corners[4] = {worldToTarget_.apply({clipX0(), clipY0()}), worldToTarget_.apply({clipX0(), clipY1()}),
                       worldToTarget_.apply({clipX1(), clipY1()}), worldToTarget_.apply({clipX1(), clipY0()})};
    c.clipped = true;
    c.cx0 = std::min({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    c.cx1 = std::max({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    c.cy0 = std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    c.cy1 = std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
  }
  for (int i = 0; i < n; ++i) {
    Vec2 p = worldToTarget_.apply(v[i].world);
    vertices.push_back({p.x, p.y, v[i].uv.x, v[i].uv.y, packColor(v[i].color)});
  }
  indices.insert(indices.end(), idx, idx + ni);
  c.box = commandBox(c, vertices.data(), indices.data(), w_, h_);
  if (c.box.empty()) {  // wholly clipped or off the target: as if never drawn
    vertices.resize(c.firstVertex);
    indices.resize(c.firstIndex);
    return;
  }
  uint64_t h = mix(texture ? texture->id() : 0, texture ? texture->version() : 0);
  if (c.clipped) {
    float clip[4] = {c.cx0, c.cy0, c.cx1, c.cy1};
    h = hashWords(h, clip, sizeof clip);
  }
  h = hashWords(h, vertices.data() + c.firstVertex, sizeof(RasterVertex) * c.vertexCount);
  h = hashWords(h, indices.data() + c.firstIndex, sizeof(int) * c.indexCount);
  Item& it = items.back();
  it.signature = mix(it.signature, h);
  it.box.unite(c.box);
  ++it.commandCount;
  commands.push_back(c);
  ++drawCalls;
}

// ---- the cache ----

CanvasCache::CanvasCache() {
  static std::atomic<uint64_t> next{1};
  id_ = next++;
}
CanvasCache::~CanvasCache() = default;

void CanvasCache::setVerify(bool on) { g_verify = on; }
bool CanvasCache::verifying() { return g_verify; }
uint64_t CanvasCache::framesVerified() { return g_verified; }
uint64_t CanvasCache::framesDiffering() { return g_differing; }

void CanvasCache::record(Canvas& canvas, SDL_Renderer* sdl, const Affine2& worldToTarget, int w, int h, bool bareWhenEmpty) {
  std::swap(now_, before_);
  now_.reset(sdl, worldToTarget, w, h);
  canvas.drawUi(now_);
  // A canvas that has never drawn anything (a cover or an overlay waiting to be shown) owns no
  // pixels yet: a full-screen texture to clear and upload every start would be all it cost.
  if (bareWhenEmpty && !holds_ && now_.items.empty()) return;
  // One that has drawn nothing for a while (the transition cover once lifted) gives its pixels
  // back; a later frame with something to draw paints from nothing, as the first one did.
  emptyFrames_ = now_.items.empty() ? emptyFrames_ + 1 : 0;
  if (bareWhenEmpty && emptyFrames_ > kIdleFrames) {
    letGo();
    return;
  }
  if (!holds_ || width_ != w || height_ != h) {
    letGo();
    holds_ = true;
    width_ = w;
    height_ = h;
    tilesX_ = (w + kTile - 1) / kTile;
    tilesY_ = (h + kTile - 1) / kTile;
    dirty_.assign(size_t(tilesX_) * tilesY_, 0);
    kinds_.assign(size_t(tilesX_) * tilesY_, Empty);
    everything_ = true;
  }
  // A CPU copy only for comparing; one started now must be painted whole to be a copy.
  const bool keepCopy = !bareWhenEmpty || g_verify;
  if (keepCopy && mirror_.empty()) {
    mirror_.assign(size_t(w) * h * 4, 0);
    everything_ = true;
  } else if (!keepCopy && !mirror_.empty()) {
    std::vector<uint8_t>().swap(mirror_);
  }
}

void CanvasCache::letGo() {
  holds_ = false;
  gpu_.release();
  std::vector<uint8_t>().swap(mirror_);
  std::vector<uint8_t>().swap(band_);
}

void CanvasCache::markBox(const PixelBox& b) {
  if (b.empty()) return;
  const int tx0 = std::max(0, b.x0 / kTile), tx1 = std::min(tilesX_ - 1, (b.x1 - 1) / kTile);
  const int ty0 = std::max(0, b.y0 / kTile), ty1 = std::min(tilesY_ - 1, (b.y1 - 1) / kTile);
  for (int ty = ty0; ty <= ty1; ++ty) std::memset(&dirty_[size_t(ty) * tilesX_ + tx0], 1, size_t(std::max(0, tx1 - tx0 + 1)));
}

void CanvasCache::markChanges() {
  const auto& before = before_.items;
  const auto& now = now_.items;
  std::unordered_map<const Graphic*, uint32_t> earlier;
  earlier.reserve(before.size() * 2);
  for (uint32_t i = 0; i < before.size(); ++i)
    if (!before[i].graphic || !earlier.emplace(before[i].graphic, i).second) {
      everything_ = true;  // drawn twice, or by no graphic: no identity to compare by
      return;
    }
  std::vector<uint8_t> seen(before.size(), 0);
  // Old positions of the graphics still drawn, in today's order: the ones outside a longest
  // increasing run changed places with something.
  std::vector<uint32_t> order, at;
  for (uint32_t j = 0; j < now.size(); ++j) {
    const auto& n = now[j];
    auto it = n.graphic ? earlier.find(n.graphic) : earlier.end();
    if (it == earlier.end()) {
      if (!n.graphic) {
        everything_ = true;
        return;
      }
      markBox(n.box);
      continue;
    }
    if (seen[it->second]) {
      everything_ = true;
      return;
    }
    seen[it->second] = 1;
    const auto& b = before[it->second];
    if (b.signature != n.signature) {
      markBox(b.box);
      markBox(n.box);
    }
    order.push_back(it->second);
    at.push_back(j);
  }
  for (uint32_t i = 0; i < before.size(); ++i)
    if (!seen[i]) markBox(before[i].box);

  // Longest increasing subsequence (patience sorting), keeping which entries belong to it.
  std::vector<uint32_t> tails, tailIndex, parent(order.size(), UINT32_MAX);
  for (uint32_t k = 0; k < order.size(); ++k) {
    auto pos = size_t(std::lower_bound(tails.begin(), tails.end(), order[k]) - tails.begin());
    if (pos > 0) parent[k] = tailIndex[pos - 1];
    if (pos == tails.size()) {
      tails.push_back(order[k]);
      tailIndex.push_back(k);
    } else {
      tails[pos] = order[k];
      tailIndex[pos] = k;
    }
  }
  if (tails.size() == order.size()) return;
  std::vector<uint8_t> keep(order.size(), 0);
  for (uint32_t k = tailIndex.empty() ? UINT32_MAX : tailIndex.back(); k != UINT32_MAX; k = parent[k]) keep[k] = 1;
  for (uint32_t k = 0; k < order.size(); ++k)
    if (!keep[k]) {
      markBox(before[order[k]].box);
      markBox(now[at[k]].box);
    }
}

void CanvasCache::paintTile(const RasterTarget& target, const std::vector<uint32_t>& list, const PixelBox& tile) {
  const auto& cmds = now_.commands;
  const RasterVertex* verts = now_.vertices.data();
  const int* idx = now_.indices.data();
  // From the last command that covers the tile opaquely (nothing before it shows there, and an
  // opaque pixel is the same whatever lay beneath), or from a cleared tile.
  size_t from = list.size();
  while (from > 0 && !coversOpaquely(cmds[list[from - 1]], verts, idx, tile)) --from;
  const bool covered = from > 0;
  if (!covered) {
    for (int y = tile.y0; y < tile.y1; ++y) std::memset(target.at(tile.x0, y), 0, size_t(tile.x1 - tile.x0) * 4);
  } else {
    --from;
  }
  for (size_t k = from; k < list.size(); ++k)
    if (cmds[list[k]].box.intersects(tile)) rasterize(target, cmds[list[k]], verts, idx, tile);
  // What kind of tile it is now, for drawing the cache out. Painting over an opaque pixel leaves
  // it opaque, so a tile that began with an opaque cover needs no look.
  size_t kind = size_t(tile.y0 / kTile) * tilesX_ + size_t(tile.x0 / kTile);
  if (covered) {
    kinds_[kind] = Opaque;
    return;
  }
  bool anyOpaque = false, anyClear = false, anyPartial = false;
  for (int y = tile.y0; y < tile.y1 && !anyPartial; ++y) {
    const uint8_t* p = target.at(tile.x0, y) + 3;
    for (int x = tile.x0; x < tile.x1; ++x, p += 4) {
      if (*p == 255) anyOpaque = true;
      else if (*p == 0) anyClear = true;
      else anyPartial = true;
    }
  }
  kinds_[kind] = anyPartial || (anyOpaque && anyClear) ? Partial : anyOpaque ? Opaque : Empty;
}

void CanvasCache::repaint(GpuTexture* gpu) {
  const int w = width_, h = height_;
  if (everything_) std::fill(dirty_.begin(), dirty_.end(), 1);
  everything_ = false;
  lastRepainted_ = 0;
  // Dirty tiles as rectangles: runs along each row of tiles, joined with the same run below.
  std::vector<PixelBox> rects;
  std::vector<size_t> open;  // rects ending at the previous tile row
  for (int ty = 0; ty < tilesY_; ++ty) {
    std::vector<size_t> next;
    for (int tx = 0; tx < tilesX_;) {
      if (!dirty_[size_t(ty) * tilesX_ + tx]) {
        ++tx;
        continue;
      }
      int end = tx;
      while (end < tilesX_ && dirty_[size_t(ty) * tilesX_ + end]) ++end;
      PixelBox run{tx * kTile, ty * kTile, std::min(w, end * kTile), std::min(h, (ty + 1) * kTile)};
      auto same = std::find_if(open.begin(), open.end(), [&](size_t r) { return rects[r].x0 == run.x0 && rects[r].x1 == run.x1; });
      if (same != open.end()) {
        rects[*same].y1 = run.y1;
        next.push_back(*same);
      } else {
        rects.push_back(run);
        next.push_back(rects.size() - 1);
      }
      tx = end;
    }
    open = std::move(next);
  }
  std::fill(dirty_.begin(), dirty_.end(), 0);
  if (rects.empty()) return;
  ++version_;

  const auto& cmds = now_.commands;
  std::vector<uint32_t> reaching;  // the commands reaching one rectangle, in draw order
  // One thread: sharing a first paint's tiles among helpers saved little time on a busy machine
  // and cost more processor time than it saved.
  for (const PixelBox& r : rects) {
    reaching.clear();
    for (const auto& item : now_.items) {
      if (!item.box.intersects(r)) continue;
      for (uint32_t k = 0; k < item.commandCount; ++k)
        if (cmds[item.firstCommand + k].box.intersects(r)) reaching.push_back(item.firstCommand + k);
    }
    lastRepainted_ += uint64_t(r.x1 - r.x0) * uint64_t(r.y1 - r.y0);
    // Each tile row of the rectangle is painted into the band, then sent on.
    const int bw = r.x1 - r.x0;
    if (band_.size() < size_t(bw) * kTile * 4) band_.resize(size_t(bw) * kTile * 4);
    for (int by = r.y0; by < r.y1; by += kTile) {
      const int by1 = std::min(r.y1, by + kTile);
      const RasterTarget band{band_.data(), w, h, r.x0, by, bw};
      for (int tx = r.x0; tx < r.x1; tx += kTile) paintTile(band, reaching, {tx, by, std::min(r.x1, tx + kTile), by1});
      if (gpu) gpu->upload({r.x0, by, bw, by1 - by}, band_.data(), bw * 4);
      if (!mirror_.empty())
        for (int y = by; y < by1; ++y)
          std::memcpy(&mirror_[(size_t(y) * w + r.x0) * 4], band.at(r.x0, y), size_t(bw) * 4);
    }
  }
  totalRepainted_ += lastRepainted_;
}

void CanvasCache::composite(RenderContext& ctx, SDL_Texture* gpu) {
  const int w = width_, h = height_;
  int copies = 0;
  auto copy = [&](const SDL_Rect& r, Kind k) {
    SDL_SetTextureBlendMode(gpu, k == Opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(ctx.sdl, gpu, &r, &r);
    ++copies;
  };
  if (std::all_of(kinds_.begin(), kinds_.end(), [](Kind k) { return k == Opaque; })) {
    copy({0, 0, w, h}, Opaque);
  } else {
    // Runs of one kind along each tile row, joined with identical runs of the rows below.
    struct Run {
      int x0, x1;
      Kind kind;
      int y0;
    };
    std::vector<Run> open, row;
    auto flush = [&](const Run& r, int y1) { copy({r.x0, r.y0, r.x1 - r.x0, std::min(h, y1) - r.y0}, r.kind); };
    for (int ty = 0; ty <= tilesY_; ++ty) {
      row.clear();
      if (ty < tilesY_)
        for (int tx = 0; tx < tilesX_;) {
          Kind k = kinds_[size_t(ty) * tilesX_ + tx];
          int end = tx + 1;
          while (end < tilesX_ && kinds_[size_t(ty) * tilesX_ + end] == k) ++end;
          if (k != Empty) row.push_back({tx * kTile, std::min(w, end * kTile), k, ty * kTile});
          tx = end;
        }
      bool same = row.size() == open.size() &&
                  std::equal(row.begin(), row.end(), open.begin(),
                             [](const Run& a, const Run& b) { return a.x0 == b.x0 && a.x1 == b.x1 && a.kind == b.kind; });
      if (same && ty < tilesY_) continue;
      for (const Run& r : open) flush(r, ty * kTile);
      open = row;
    }
  }
  if (ctx.stats) ctx.stats->drawCalls += copies;
}

void CanvasCache::draw(Canvas& canvas, RenderContext& ctx) {
  if (!ctx.sdl) return;
  int w = ctx.targetWidth, h = ctx.targetHeight;
  if (w <= 0 || h <= 0) SDL_GetRendererOutputSize(ctx.sdl, &w, &h);
  if (w <= 0 || h <= 0) return;
  record(canvas, ctx.sdl, ctx.worldToTarget, w, h);
  if (!holds_) return;
  SDL_Texture* gpu = gpu_.get(ctx.sdl, w, h);
  if (!gpu) return;
  if (gpu_.fresh()) everything_ = true;  // a new texture holds nothing yet
  if (!everything_) markChanges();
  repaint(&gpu_);
  composite(ctx, gpu);
  if (g_verify) {
    CanvasCache fresh;
    fresh.paintAll(canvas, ctx.sdl, ctx.worldToTarget, w, h);
    ++g_verified;
    std::string diff = differenceFrom(fresh);
    if (!diff.empty()) {
      ++g_differing;
      logError("UI cache: canvas ", canvas.node().name(), " differs from a full redraw: ", diff);
    }
  }
}

void CanvasCache::paintAll(Canvas& canvas, SDL_Renderer* sdl, const Affine2& worldToTarget, int w, int h) {
  record(canvas, sdl, worldToTarget, w, h, false);
  everything_ = true;
  repaint(nullptr);
}

std::string CanvasCache::differenceFrom(const CanvasCache& fresh) const {
  if (!holds_ || !fresh.holds_) return holds_ == fresh.holds_ ? "" : "one of them has no pixels";
  if (mirror_.empty() || fresh.mirror_.empty()) return "no CPU copy kept to compare (compare while verifying)";
  const int w = width_, h = height_;
  if (fresh.width_ != w || fresh.height_ != h) return "sizes differ";
  const uint8_t *a = mirror_.data(), *b = fresh.mirror_.data();
  for (int y = 0; y < h; ++y)
    if (std::memcmp(a + size_t(y) * w * 4, b + size_t(y) * w * 4, size_t(w) * 4) != 0)
      for (int x = 0; x < w; ++x) {
        const uint8_t *p = a + (size_t(y) * w + x) * 4, *q = b + (size_t(y) * w + x) * 4;
        if (std::memcmp(p, q, 4) == 0) continue;
        return concat("pixel (", x, ", ", y, ") is ", int(p[0]), ",", int(p[1]), ",", int(p[2]), ",", int(p[3]),
                      ", a full redraw gives ", int(q[0]), ",", int(q[1]), ",", int(q[2]), ",", int(q[3]));
      }
  if (kinds_ != fresh.kinds_) return "the tiles' kinds differ";
  return {};
}

}  // namespace eng
