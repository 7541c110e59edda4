#include "engine/render/Texture.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/GpuTexture.h"
#include "engine/render/Image.h"
#include "engine/render/PictureCache.h"
#include "engine/time/Time.h"

namespace eng {

namespace {
std::atomic<uint64_t> nextTextureId{1};
// Textures holding a GPU copy, so a renderer going away can take its copies with it.
std::unordered_set<Texture*>& gpuHolders() {
  static std::unordered_set<Texture*> set;
  return set;
}
// Every live texture, for memoryUse(); textures are made on the decoder thread too.
std::mutex& liveMutex() {
  static std::mutex m;
  return m;
}
std::unordered_set<const Texture*>& live() {
  static std::unordered_set<const Texture*> set;
  return set;
}
uint8_t to8(float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
}  // namespace

Color32 Color32::from(Color c) { return {to8(c.r), to8(c.g), to8(c.b), to8(c.a)}; }

Texture::Texture(int width, int height, Color32 fill) : id_(nextTextureId++) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  pixels_.resize(size_t(width_) * height_ * 4);
  // Clear is what resize gave; a canvas-sized picture is not walked twice for it.
  if (fill.r != 0 || fill.g != 0 || fill.b != 0 || fill.a != 0)
    for (size_t i = 0; i < pixels_.size(); i += 4) {
      pixels_[i] = fill.r;
      pixels_[i + 1] = fill.g;
      pixels_[i + 2] = fill.b;
      pixels_[i + 3] = fill.a;
    }
  opaque_ = fill.a == 255;
  std::lock_guard lock(liveMutex());
  live().insert(this);
}

Texture::~Texture() {
  releaseGpu();
  std::lock_guard lock(liveMutex());
  live().erase(this);
}

Texture::MemoryUse Texture::memoryUse() {
  MemoryUse use;
  std::lock_guard lock(liveMutex());
  for (const Texture* t : live()) {
    ++use.textures;
    use.cpu += t->pixels_.capacity();
    use.largestCpu = std::max<uint64_t>(use.largestCpu, t->pixels_.capacity());
    if (t->gpu_) use.gpu += uint64_t(t->gpuW_) * t->gpuH_ * 4;
    for (const auto& e : t->scaled_)
      if (e.tex) use.gpu += uint64_t(e.w) * e.h * 4;
  }
  use.gpu += GpuTexture::bytesHeld();  // canvases' caches
  return use;
}

std::shared_ptr<Texture> Texture::copy() const {
  auto t = std::make_shared<Texture>(1, 1);
  t->width_ = width_;
  t->height_ = height_;
  t->pixels_ = px();
  t->apply();
  return t;
}

bool Texture::refusePaint(const char* what) const {
  if (!shared_) return false;
  // Once per texture: a stroke would otherwise log every frame.
  static std::unordered_set<uint64_t> told;
  if (told.insert(id_).second)
    logError("Texture::", what, ": refused, the picture is shared by every renderer that shows it; paint a copy");
  return true;
}

bool Texture::loadImage(std::span<const uint8_t> bytes, std::string_view name) {
  if (refusePaint("loadImage")) return false;
  std::string why;
  auto img = decodeImage(bytes, &why);
  if (!img) {
    logWarning("Picture not decoded: ", name.empty() ? std::string_view("(unnamed)") : name, " (", bytes.size(),
               " bytes): ", why);
    return false;
  }
  setImage(img->width, img->height, std::move(img->rgba));
  return true;
}

void Texture::setImage(int width, int height, std::vector<uint8_t> rgba) {
  if (refusePaint("setImage")) return;
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * height * 4) {
    logWarning("Texture::setImage: ", width, " x ", height, " does not match ", rgba.size(), " bytes");
    return;
  }
  if (width != width_ || height != height_) history_.clear();
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  dirty_ = {0, 0, 0, 0};
  apply();
}

Color Texture::getPixel(int x, int y) const {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = &px()[(size_t(height_ - 1 - y) * width_ + x) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

void Texture::setPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || refusePaint("setPixel")) return;
  markDirty({x, height_ - 1 - y, 1, 1});
  uint8_t* p = &pixels_[(size_t(height_ - 1 - y) * width_ + x) * 4];
  Color32 q = Color32::from(c);
  p[0] = q.r;
  p[1] = q.g;
  p[2] = q.b;
  p[3] = q.a;
}

std::vector<Color> Texture::getPixels() const {
  std::vector<Color> out;
  out.reserve(size_t(width_) * height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) out.push_back(getPixel(x, y));
  return out;
}

bool Texture::setPixels(std::span<const Color> colors) {
  if (refusePaint("setPixels")) return false;
  if (colors.size() != size_t(width_) * height_) {
    logWarning("Texture::setPixels: ", colors.size(), " colours for ", width_, " x ", height_);
    return false;
  }
  size_t i = 0;
  for (int y = 0; y < height_; ++y) {
    uint8_t* p = &pixels_[size_t(height_ - 1 - y) * width_ * 4];
    for (int x = 0; x < width_; ++x, p += 4) {
      Color32 q = Color32::from(colors[i++]);
      p[0] = q.r, p[1] = q.g, p[2] = q.b, p[3] = q.a;
    }
  }
  markDirty({0, 0, width_, height_});
  return true;
}

std::vector<Color32> Texture::getPixels32() const {
  std::vector<Color32> out(size_t(width_) * height_);
  for (int y = 0; y < height_; ++y) {
    const uint8_t* row = &px()[size_t(height_ - 1 - y) * width_ * 4];
    std::memcpy(&out[size_t(y) * width_], row, size_t(width_) * 4);
  }
  return out;
}

bool Texture::setPixels32(std::span<const Color32> colors) {
  if (refusePaint("setPixels32")) return false;
  if (colors.size() != size_t(width_) * height_) {
    logWarning("Texture::setPixels32: ", colors.size(), " colours for ", width_, " x ", height_);
    return false;
  }
  for (int y = 0; y < height_; ++y) {
    uint8_t* row = &pixels_[size_t(height_ - 1 - y) * width_ * 4];
    std::memcpy(row, &colors[size_t(y) * width_], size_t(width_) * 4);
  }
  markDirty({0, 0, width_, height_});
  return true;
}

void Texture::fill(Color c) {
  if (refusePaint("fill")) return;
  markDirty({0, 0, width_, height_});
  Color32 q = Color32::from(c);
  for (size_t i = 0; i < pixels_.size(); i += 4) {
    pixels_[i] = q.r;
    pixels_[i + 1] = q.g;
    pixels_[i + 2] = q.b;
    pixels_[i + 3] = q.a;
  }
}

SDL_Rect Texture::clipToImage(int x0, int y0, int x1, int y1) const {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_);
  y1 = std::min(y1, height_);
  if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

void Texture::markDirty(const SDL_Rect& r) {
  SDL_Rect c = clipToImage(r.x, r.y, r.x + r.w, r.y + r.h);
  if (c.w <= 0) return;
  if (dirty_.w <= 0 || dirty_.h <= 0)
    dirty_ = c;
  else
    SDL_UnionRect(&dirty_, &c, &dirty_);
}

void Texture::apply() {
  static std::atomic<uint64_t> versions{2};
  px();  // the opacity below is read from the pixels
  const uint64_t from = version_;
  version_ = versions++;
  const bool region = dirty_.w > 0 && dirty_.h > 0 && !(dirty_.w == width_ && dirty_.h == height_);
  const SDL_Rect changed = region ? dirty_ : SDL_Rect{0, 0, width_, height_};
  dirty_ = {0, 0, 0, 0};
  if (region) {
    // Only the painted area can have lost opacity.
    for (int y = changed.y; y < changed.y + changed.h && opaque_; ++y) {
      const uint8_t* p = &pixels_[(size_t(y) * width_ + changed.x) * 4 + 3];
      for (int x = 0; x < changed.w; ++x, p += 4)
        if (*p != 255) {
          opaque_ = false;
          break;
        }
    }
  } else {
    bool op = true;
    for (size_t i = 3; i < pixels_.size(); i += 4)
      if (pixels_[i] != 255) {
        op = false;
        break;
      }
    opaque_ = op;
  }
  // A stroke applies once a frame; a cache a few frames behind still finds its way back.
  constexpr size_t kHistory = 64;
  if (history_.size() >= kHistory) history_.erase(history_.begin());
  history_.push_back({from, version_, changed});
}

SDL_Rect Texture::changedSince(uint64_t version) const {
  const SDL_Rect whole{0, 0, width_, height_};
  if (version == version_) return {0, 0, 0, 0};
  SDL_Rect acc{0, 0, 0, 0};
  for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
    if (acc.w <= 0 || acc.h <= 0)
      acc = it->rect;
    else
      SDL_UnionRect(&acc, &it->rect, &acc);
    if (it->from == version) return acc;
    if (it->from < version) break;  // not a version this texture had
  }
  return whole;
}

namespace {
// "Source over" of one straight-alpha colour with coverage sa (0..255) onto an RGBA pixel.
inline void blendOver(uint8_t* p, const Color32& c, uint32_t sa) {
  if (sa == 0) return;
  const uint32_t da = p[3];
  const uint32_t keep = da * (255 - sa);  // destination weight, scaled by 255
  const uint32_t total = sa * 255 + keep; // output alpha, scaled by 255
  if (total == 0) return;
  const uint32_t half = total / 2;
  p[0] = uint8_t((c.r * sa * 255 + p[0] * keep + half) / total);
  p[1] = uint8_t((c.g * sa * 255 + p[1] * keep + half) / total);
  p[2] = uint8_t((c.b * sa * 255 + p[2] * keep + half) / total);
  p[3] = uint8_t((total + 127) / 255);
}
}  // namespace

SDL_Rect Texture::stampDisc(Vec2 center, float radius, Color color, float alpha) {
  if (refusePaint("stampDisc") || !(radius > 0.f)) return {0, 0, 0, 0};
  const float strength = std::clamp(color.a, 0.f, 1.f) * std::clamp(alpha, 0.f, 1.f);
  if (strength <= 0.f) return {0, 0, 0, 0};
  // Image order: pixel row r has its centre at r + 0.5, the centre sits at height - y.
  const float cx = center.x, cy = float(height_) - center.y;
  const float reach = radius + 0.5f;
  const SDL_Rect box = clipToImage(int(std::floor(cx - reach)), int(std::floor(cy - reach)), int(std::ceil(cx + reach)),
                                   int(std::ceil(cy + reach)));
  if (box.w <= 0) return box;
  const Color32 c = Color32::from({color.r, color.g, color.b, 1.f});
  const float inner = std::max(0.f, radius - 0.5f);
  const float inner2 = inner * inner, outer2 = reach * reach;
  const uint32_t full = uint32_t(std::lround(strength * 255.f));
  for (int y = box.y; y < box.y + box.h; ++y) {
    const float dy = (y + 0.5f) - cy;
    uint8_t* row = &pixels_[(size_t(y) * width_) * 4];
    for (int x = box.x; x < box.x + box.w; ++x) {
      const float dx = (x + 0.5f) - cx;
      const float d2 = dx * dx + dy * dy;
      if (d2 >= outer2) continue;
      uint32_t sa = full;
      if (d2 > inner2) sa = uint32_t(std::lround(strength * std::clamp(reach - std::sqrt(d2), 0.f, 1.f) * 255.f));
      blendOver(row + size_t(x) * 4, c, sa);
    }
  }
  markDirty(box);
  return box;
}

SDL_Rect Texture::stampBrush(const Texture& brush, Vec2 center, Color color, float alpha, float scale) {
  if (refusePaint("stampBrush") || !(scale > 0.f)) return {0, 0, 0, 0};
  const float strength = std::clamp(color.a, 0.f, 1.f) * std::clamp(alpha, 0.f, 1.f);
  if (strength <= 0.f) return {0, 0, 0, 0};
  const float w = brush.width() * scale, h = brush.height() * scale;
  const float left = center.x - w * 0.5f, top = (float(height_) - center.y) - h * 0.5f;
  const SDL_Rect box = clipToImage(int(std::floor(left)), int(std::floor(top)), int(std::ceil(left + w)),
                                   int(std::ceil(top + h)));
  if (box.w <= 0) return box;
  const Color32 c = Color32::from({color.r, color.g, color.b, 1.f});
  const uint32_t k = uint32_t(std::lround(strength * 256.f));  // 0..256
  const float inv = 1.f / scale;
  // Brush columns of the box's columns, looked up once.
  std::vector<int> cols(size_t(box.w), -1);
  for (int x = 0; x < box.w; ++x) {
    int u = int(std::floor((box.x + x + 0.5f - left) * inv));
    if (u >= 0 && u < brush.width()) cols[size_t(x)] = u;
  }
  for (int y = box.y; y < box.y + box.h; ++y) {
    int v = int(std::floor((y + 0.5f - top) * inv));
    if (v < 0 || v >= brush.height()) continue;
    uint8_t* row = &pixels_[(size_t(y) * width_ + box.x) * 4];
    for (int x = 0; x < box.w; ++x) {
      const int u = cols[size_t(x)];
      if (u < 0) continue;
      const uint32_t sa = (brush.alphaAt(u, v) * k + 128) >> 8;
      blendOver(row + size_t(x) * 4, c, sa);
    }
  }
  markDirty(box);
  return box;
}

SDL_Texture* Texture::gpuTexture(SDL_Renderer* renderer) {
  if (!renderer) return nullptr;
  gpuFrame_ = gameTime().frameCount();
  gpuSeconds_ = gameTime().realtimeSinceStartup();
  dropStaleGpuCopies(gpuFrame_);
  if (gpu_ && (gpuOwner_ != renderer || gpuW_ != width_ || gpuH_ != height_)) releaseGpu();
  if (!gpu_) {
    // On the software renderer a streaming texture's pixels are the renderer's own memory: the
    // upload below writes straight into them instead of through a copy the size of the picture.
    SDL_RendererInfo info{};
    gpuDirect_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    gpu_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                             gpuDirect_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, width_, height_);
    if (!gpu_) {
      logError("SDL_CreateTexture ", width_, " x ", height_, " failed: ", SDL_GetError());
      return nullptr;
    }
    gpuOwner_ = renderer;
    gpuW_ = width_;
    gpuH_ = height_;
    gpuVersion_ = 0;
    gpuHolders().insert(this);
  }
  if (gpuVersion_ != version_) {
    // Only what changed since the copy was made goes up (a brush stroke touches a small area).
    const SDL_Rect r = gpuVersion_ == 0 ? SDL_Rect{0, 0, width_, height_} : changedSince(gpuVersion_);
    if (r.w > 0 && r.h > 0) {
      // ARGB8888 is the software renderer's own format, so blits need no conversion.
      auto convert = [&](uint8_t* dst, int pitch) {
        rgbaToArgbRows(&px()[(size_t(r.y) * width_ + r.x) * 4], width_ * 4, dst, pitch, r.w, r.h);
      };
      void* locked = nullptr;
      int pitch = 0;
      if (gpuDirect_ && SDL_LockTexture(gpu_, &r, &locked, &pitch) == 0) {
        convert(static_cast<uint8_t*>(locked), pitch);
        SDL_UnlockTexture(gpu_);
      } else {
        thread_local std::vector<uint32_t> argb;
        if (argb.size() < size_t(r.w) * r.h) argb.resize(size_t(r.w) * r.h);
        convert(reinterpret_cast<uint8_t*>(argb.data()), r.w * 4);
        SDL_UpdateTexture(gpu_, &r, argb.data(), r.w * 4);
      }
    }
    SDL_SetTextureBlendMode(gpu_, SDL_BLENDMODE_BLEND);
    gpuVersion_ = version_;
    dropPixelsIfDrawnOnly();
  }
  return gpu_;
}

void Texture::cpuReadDone() const {
  readOnCpu_ = false;
  dropPixelsIfDrawnOnly();
}

void Texture::dropPixelsIfDrawnOnly() const {
  // Only a picture nobody can change (shared), that can be decoded again and has not been read on
  // the CPU since; the GPU copy now holds every pixel of this version.
  const bool again = (shared_ && source_) || remake_;
  if (!again || readOnCpu_ || pixels_.empty() || !gpu_ || gpuVersion_ != version_) return;
  std::vector<uint8_t>().swap(pixels_);
}

void Texture::restorePixels() const {
  readOnCpu_ = true;
  const size_t size = size_t(width_) * height_ * 4;
  if (remake_) {
    std::vector<uint8_t> made = remake_();
    if (made.size() == size) {
      pixels_ = std::move(made);
      return;
    }
    logError("Texture: the pixels of a picture let go after upload could not be made again (", made.size(), " bytes for ",
             width_, " x ", height_, ")");
    pixels_.assign(size, 0);
    return;
  }
  std::optional<std::vector<uint8_t>> bytes = source_ ? source_() : std::nullopt;
  std::string why = "its bytes are gone";
  if (bytes) {
    if (auto img = decodeImage(*bytes, &why); img && img->width == width_ && img->height == height_) {
      pixels_ = std::move(img->rgba);
      return;
    } else if (img) {
      why = "it decodes to another size now";
    }
  }
  // Never a crash on a read: the picture reads as clear, and the log says why.
  logError("Texture: the pixels of a picture let go after upload could not be read again: ", why);
  pixels_.assign(size, 0);
}

SDL_Texture* Texture::scaledCopy(SDL_Renderer* renderer, const SDL_Rect& src, int w, int h, int flip) {
  SDL_Texture* base = gpuTexture(renderer);
  if (!base || w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
  // A picture blown up past the screen (the zoomed face) would make a copy several screens large
  // for the one screen of it that shows: it is stretched as it is drawn instead.
  int outW = 0, outH = 0;
  if (SDL_GetRendererOutputSize(renderer, &outW, &outH) == 0 && int64_t(w) * h > int64_t(outW) * outH) return nullptr;
  const uint64_t frame = gameTime().frameCount();
  ++scaledUses_;
  for (auto& e : scaled_)
    if (e.w == w && e.h == h && e.flip == flip && e.src.x == src.x && e.src.y == src.y && e.src.w == src.w &&
        e.src.h == src.h) {
      if (e.version != version_) {
        SDL_DestroyTexture(e.tex);
        e.tex = nullptr;
        break;
      }
      e.used = scaledUses_;
      e.frame = frame;
      return e.tex;
    }
  // A size asked for in one frame only (a step of a zoom or a scale tween) is not worth a copy:
  // the copy is made once the same size is drawn again in a later frame.
  const Scaled ask{src, w, h, flip, version_, 0, frame, nullptr};
  const bool askedBefore = asked_.w == w && asked_.h == h && asked_.flip == flip && asked_.version == version_ &&
                           SDL_RectEquals(&asked_.src, &src) && asked_.frame != frame;
  if (!askedBefore) {
    if (!(asked_.w == w && asked_.h == h && asked_.flip == flip && asked_.version == version_ &&
          SDL_RectEquals(&asked_.src, &src)))
      asked_ = ask;
    return nullptr;
  }
  // A few sizes per picture: the same default picture on both models, or a scale tween's last step.
  std::erase_if(scaled_, [](const Scaled& e) { return !e.tex; });
  if (scaled_.size() >= 3) {
    auto oldest = std::min_element(scaled_.begin(), scaled_.end(), [](auto& a, auto& b) { return a.used < b.used; });
    SDL_DestroyTexture(oldest->tex);
    scaled_.erase(oldest);
  }
  SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!tex) return nullptr;
  SDL_Texture* previous = SDL_GetRenderTarget(renderer);
  if (SDL_SetRenderTarget(renderer, tex) != 0) {
    SDL_DestroyTexture(tex);
    return nullptr;
  }
  SDL_SetTextureBlendMode(base, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(base, 255, 255, 255);
  SDL_SetTextureAlphaMod(base, 255);
  SDL_Rect dst{0, 0, w, h};
  if (flip)
    SDL_RenderCopyEx(renderer, base, &src, &dst, 0, nullptr, SDL_RendererFlip(flip));
  else
    SDL_RenderCopy(renderer, base, &src, &dst);
  SDL_SetRenderTarget(renderer, previous);
  gpuHolders().insert(this);
  scaled_.push_back({src, w, h, flip, version_, scaledUses_, frame, tex});
  return tex;
}

void Texture::dropStaleGpuCopies(uint64_t frame) {
  // A zoom or a scale tween leaves a copy at every size it passed through, each as large as the
  // picture on screen (the zoomed face: tens of MB). One not drawn for a few frames is made again,
  // pixel for pixel the same, if that size ever comes back.
  static uint64_t swept = 0;
  constexpr uint64_t kKeepFrames = 1;
  if (frame == swept) return;
  swept = frame;
  // A picture that keeps its CPU pixels (read for a mask, painted on) and is drawn some other way
  // now (through its mask composite, a masked dress under boots) would hold a second, dead copy for
  // as long as it lives. Given back after a while unseen, it is uploaded again from the CPU pixels
  // (no decode) if it is ever drawn again. Pictures whose CPU pixels were let go keep theirs: the
  // GPU copy is their only one. Small ones are not worth an upload.
  constexpr uint64_t kIdleFrames = 30;
  constexpr double kIdleSeconds = 2.0;
  constexpr uint64_t kWorthBytes = 256 * 1024;
  const double now = gameTime().realtimeSinceStartup();
  std::vector<Texture*> idle;
  for (Texture* t : gpuHolders()) {
    std::erase_if(t->scaled_, [&](const Scaled& e) {
      if (e.tex && e.frame + kKeepFrames >= frame) return false;
      if (e.tex) SDL_DestroyTexture(e.tex);
      return true;
    });
    if (t->gpu_ && !t->pixels_.empty() && t->scaled_.empty() && t->gpuFrame_ + kIdleFrames < frame &&
        t->gpuSeconds_ + kIdleSeconds < now && uint64_t(t->gpuW_) * t->gpuH_ * 4 >= kWorthBytes)
      idle.push_back(t);
  }
  for (Texture* t : idle) t->releaseGpu();  // takes it out of gpuHolders()
}

void Texture::releaseGpu() {
  for (auto& e : scaled_)
    if (e.tex) SDL_DestroyTexture(e.tex);
  scaled_.clear();
  if (gpu_) SDL_DestroyTexture(gpu_);
  gpu_ = nullptr;
  gpuOwner_ = nullptr;
  gpuHolders().erase(this);
}

void Texture::releaseGpuTextures(SDL_Renderer* renderer) {
  std::vector<Texture*> mine;
  for (Texture* t : gpuHolders())
    if (t->gpuOwner_ == renderer) mine.push_back(t);
  for (Texture* t : mine) t->releaseGpu();
}

std::shared_ptr<Sprite> Sprite::create(std::shared_ptr<Texture> texture, float pixelsPerUnit, std::string name) {
  if (!texture) return nullptr;
  auto s = std::make_shared<Sprite>();
  s->rect = {0, 0, texture->width(), texture->height()};
  s->texture = std::move(texture);
  s->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100.f;
  s->name = std::move(name);
  return s;
}

std::shared_ptr<Sprite> Sprite::fromBytes(std::span<const uint8_t> bytes, float pixelsPerUnit, std::string name) {
  auto tex = std::make_shared<Texture>();
  if (!tex->loadImage(bytes, name)) return nullptr;
  return create(std::move(tex), pixelsPerUnit, std::move(name));
}

std::shared_ptr<Sprite> Sprite::fromResource(std::string_view resourceName, float pixelsPerUnit) {
  auto tex = pictures().get(resourceName);
  if (!tex) return nullptr;
  // A picture set in the scene keeps its resource name (run-time pictures carry none).
  return create(std::move(tex), pixelsPerUnit, std::string(resourceName));
}

Bounds Sprite::localBounds() const {
  Bounds b;
  Affine2 m = imageToLocal();
  b.encapsulate(m.apply({0, 0}));
  b.encapsulate(m.apply({float(rect.w), float(rect.h)}));
  return b;
}

Affine2 Sprite::imageToLocal(bool flipX, bool flipY) const {
  float k = 1.f / pixelsPerUnit;
  Affine2 m{k, 0, 0, -k, -pivot.x * rect.w * k, (1.f - pivot.y) * rect.h * k};
  if (flipX) {
    m.a = -m.a;
    m.tx = -m.tx;
  }
  if (flipY) {
    m.d = -m.d;
    m.ty = -m.ty;
  }
  return m;
}

std::shared_ptr<Sprite> makeMaskSprite(const Sprite& source, float alphaThreshold) {
  if (!source.texture) return nullptr;
  const Texture& src = *source.texture;
  std::vector<uint8_t> px(src.data(), src.data() + size_t(src.width()) * src.height() * 4);
  uint8_t limit = uint8_t(std::clamp(alphaThreshold, 0.f, 1.f) * 255.f);
  for (size_t i = 0; i < px.size(); i += 4)
    if (px[i + 3] > limit) {
      px[i] = px[i + 1] = px[i + 2] = 0;
      px[i + 3] = 255;
    }
  // The picture itself is only drawn (boots, a hat): once its shape is taken, its CPU pixels need
  // not stay beside its GPU copy.
  src.cpuReadDone();
  auto tex = std::make_shared<Texture>(1, 1);
  tex->setImage(src.width(), src.height(), std::move(px));
  auto s = Sprite::create(tex, 100.f);
  s->rect = source.rect;
  return s;
}

}  // namespace eng
