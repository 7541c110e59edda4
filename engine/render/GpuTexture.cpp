/*
 * Owns one SDL texture per object and fills it from RGBA pixels. get creates or reuses the
 * texture, upload converts rows to ARGB and writes them, and release destroys it. Each live
 * texture is entered in a shared set and byte total, which let releaseAll find a renderer's
 * textures and bytesHeld report their size.
 */
#include "engine/render/GpuTexture.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/core/Log.h"

namespace eng {

namespace {
std::unordered_set<GpuTexture*>& gpuTextureHolders() {
  static std::unordered_set<GpuTexture*> set;
  return set;
}
uint64_t& gpuTextureBytes() {
  static uint64_t n = 0;
  return n;
}
}  // namespace

void rgbaToArgbRows(const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, int width, int height) {
  // RGBA bytes read as one little-endian word are A B G R from the top: swapping the red and blue
  // bytes gives ARGB, a form the compiler turns into wide instructions.
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = src + size_t(y) * srcPitch;
    uint8_t* out = dst + size_t(y) * dstPitch;
    for (int x = 0; x < width; ++x) {
      uint32_t v;
      std::memcpy(&v, p + size_t(x) * 4, 4);
      // Alpha and green stay in place: bytes 11 22 33 44 (hex) read as 0x44332211 and become
      // 0x44112233.
      v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
      std::memcpy(out + size_t(x) * 4, &v, 4);
    }
  }
}

SDL_Texture* GpuTexture::get(SDL_Renderer* renderer, int w, int h) {
  if (!renderer || w <= 0 || h <= 0) return nullptr;
  if (tex_ && owner_ == renderer && w_ == w && h_ == h) return tex_;
  // A change of renderer or size discards the old texture with its pixels, so the caller has to
  // upload again.
  release();
  // On the software renderer a streaming texture's pixels are the renderer's own memory: uploads
  // write straight into them.
  SDL_RendererInfo info{};
  // If the query fails, direct_ is false and uploads take the copying path.
  direct_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  tex_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, direct_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                           w, h);
  // Nothing has been registered or counted yet and tex_ is null, so the next get tries again.
  if (!tex_) {
    logError("SDL_CreateTexture ", w, " x ", h, " failed: ", SDL_GetError());
    return nullptr;
  }
  owner_ = renderer;
  w_ = w;
  h_ = h;
  fresh_ = true;
  gpuTextureHolders().insert(this);
  gpuTextureBytes() += uint64_t(w) * h * 4;
  return tex_;
}

void GpuTexture::upload(const SDL_Rect& r, const uint8_t* rgba, int pitch) {
  if (!tex_ || r.w <= 0 || r.h <= 0) return;
  fresh_ = false;
  void* locked = nullptr;
  int lockedPitch = 0;
  // A failed lock falls through to the copying path below.
  if (direct_ && SDL_LockTexture(tex_, &r, &locked, &lockedPitch) == 0) {
    rgbaToArgbRows(rgba, pitch, static_cast<uint8_t*>(locked), lockedPitch, r.w, r.h);
    SDL_UnlockTexture(tex_);
    return;
  }
  // Scratch space kept per thread; it only grows, so repeated uploads rarely allocate.
  thread_local std::vector<uint32_t> argb;
  if (argb.size() < size_t(r.w) * r.h) argb.resize(size_t(r.w) * r.h);
  rgbaToArgbRows(rgba, pitch, reinterpret_cast<uint8_t*>(argb.data()), r.w * 4, r.w, r.h);
  SDL_UpdateTexture(tex_, &r, argb.data(), r.w * 4);
}

void GpuTexture::release() {
  if (!tex_) return;
  SDL_DestroyTexture(tex_);
  // Must run before w_ and h_ are cleared, to subtract exactly what get added.
  gpuTextureBytes() -= uint64_t(w_) * h_ * 4;
  tex_ = nullptr;
  owner_ = nullptr;
  w_ = h_ = 0;
  gpuTextureHolders().erase(this);
}

uint64_t GpuTexture::bytesHeld() { return gpuTextureBytes(); }

void GpuTexture::releaseAll(SDL_Renderer* renderer) {
  // Collected first, because release erases from the set being walked.
  std::vector<GpuTexture*> mine;
  for (GpuTexture* t : gpuTextureHolders())
    if (t->owner_ == renderer) mine.push_back(t);
  for (GpuTexture* t : mine) t->release();
}

}  // namespace eng
