#include "engine/render/Texture.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/Image.h"

namespace eng {

namespace {
std::atomic<uint64_t> nextTextureId{1};
std::atomic<uint64_t> nextVersion{2};
// Textures holding a GPU copy, so a renderer going away can take its copies with it.
std::unordered_set<Texture*>& gpuHolders() {
  static std::unordered_set<Texture*> set;
  return set;
}
uint8_t to8(float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
}  // namespace

Color32 Color32::from(Color c) { return {to8(c.r), to8(c.g), to8(c.b), to8(c.a)}; }

Texture::Texture(int width, int height, Color32 fill) : id_(nextTextureId++) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  pixels_.resize(size_t(width_) * height_ * 4);
  for (size_t i = 0; i < pixels_.size(); i += 4) {
    pixels_[i] = fill.r;
    pixels_[i + 1] = fill.g;
    pixels_[i + 2] = fill.b;
    pixels_[i + 3] = fill.a;
  }
  opaque_ = fill.a == 255;
}

Texture::~Texture() { releaseGpu(); }

bool Texture::loadImage(std::span<const uint8_t> bytes) {
  std::string why;
  auto img = decodeImage(bytes, &why);
  if (!img) {
    logWarning("Picture not decoded (", bytes.size(), " bytes): ", why);
    return false;
  }
  setImage(img->width, img->height, std::move(img->rgba));
  return true;
}

void Texture::setImage(int width, int height, std::vector<uint8_t> rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * height * 4) {
    logWarning("Texture::setImage: ", width, " x ", height, " does not match ", rgba.size(), " bytes");
    return;
  }
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  apply();
}

Color Texture::getPixel(int x, int y) const {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = &pixels_[(size_t(height_ - 1 - y) * width_ + x) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

void Texture::setPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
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
  if (colors.size() != size_t(width_) * height_) {
    logWarning("Texture::setPixels: ", colors.size(), " colours for ", width_, " x ", height_);
    return false;
  }
  size_t i = 0;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) setPixel(x, y, colors[i++]);
  return true;
}

std::vector<Color32> Texture::getPixels32() const {
  std::vector<Color32> out(size_t(width_) * height_);
  for (int y = 0; y < height_; ++y) {
    const uint8_t* row = &pixels_[size_t(height_ - 1 - y) * width_ * 4];
    std::memcpy(&out[size_t(y) * width_], row, size_t(width_) * 4);
  }
  return out;
}

bool Texture::setPixels32(std::span<const Color32> colors) {
  if (colors.size() != size_t(width_) * height_) {
    logWarning("Texture::setPixels32: ", colors.size(), " colours for ", width_, " x ", height_);
    return false;
  }
  for (int y = 0; y < height_; ++y) {
    uint8_t* row = &pixels_[size_t(height_ - 1 - y) * width_ * 4];
    std::memcpy(row, &colors[size_t(y) * width_], size_t(width_) * 4);
  }
  return true;
}

void Texture::fill(Color c) {
  Color32 q = Color32::from(c);
  for (size_t i = 0; i < pixels_.size(); i += 4) {
    pixels_[i] = q.r;
    pixels_[i + 1] = q.g;
    pixels_[i + 2] = q.b;
    pixels_[i + 3] = q.a;
  }
}

void Texture::apply() {
  version_ = nextVersion++;
  bool op = true;
  for (size_t i = 3; i < pixels_.size(); i += 4)
    if (pixels_[i] != 255) {
      op = false;
      break;
    }
  opaque_ = op;
  pendingWhole_ = true;
  pending_.clear();
}

void Texture::applyRect(const SDL_Rect& r) {
  version_ = nextVersion++;
  opaque_ = false;
  SDL_Rect whole{0, 0, width_, height_}, part;
  if (!pendingWhole_ && SDL_IntersectRect(&r, &whole, &part)) pending_.push_back(part);
}

SDL_Texture* Texture::gpuTexture(SDL_Renderer* renderer) {
  if (!renderer) return nullptr;
  if (gpu_ && (gpuOwner_ != renderer || gpuW_ != width_ || gpuH_ != height_)) releaseGpu();
  if (!gpu_) {
    gpu_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width_, height_);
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
    // ARGB8888 is the software renderer's own format, so blits need no conversion.
    auto upload = [this](const SDL_Rect& r) {
      std::vector<uint32_t> argb(size_t(r.w) * r.h);
      for (int y = 0; y < r.h; ++y) {
        const uint8_t* p = &pixels_[(size_t(r.y + y) * width_ + r.x) * 4];
        uint32_t* out = &argb[size_t(y) * r.w];
        for (int x = 0; x < r.w; ++x, p += 4)
          out[x] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      }
      SDL_UpdateTexture(gpu_, &r, argb.data(), r.w * 4);
    };
    if (pendingWhole_ || gpuVersion_ == 0) {
      upload({0, 0, width_, height_});
      SDL_SetTextureBlendMode(gpu_, SDL_BLENDMODE_BLEND);
    } else {
      for (const SDL_Rect& r : pending_) upload(r);
    }
    pending_.clear();
    pendingWhole_ = false;
    gpuVersion_ = version_;
  }
  return gpu_;
}

SDL_Texture* Texture::scaledCopy(SDL_Renderer* renderer, const SDL_Rect& src, int w, int h, int flip) {
  SDL_Texture* base = gpuTexture(renderer);
  if (!base || w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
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
      return e.tex;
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
  scaled_.push_back({src, w, h, flip, version_, scaledUses_, tex});
  return tex;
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
  if (!tex->loadImage(bytes)) return nullptr;
  return create(std::move(tex), pixelsPerUnit, std::move(name));
}

std::shared_ptr<Sprite> Sprite::fromResource(std::string_view resourceName, float pixelsPerUnit) {
  auto bytes = readResourceBytes(resourceName);
  if (!bytes) {
    // Names come from scene and prefab files: a name that finds nothing is a content fault.
    logError("No picture resource \"", resourceName, "\"");
    return nullptr;
  }
  // A picture set in the scene keeps its resource name (run-time pictures carry none).
  return fromBytes(*bytes, pixelsPerUnit, std::string(resourceName));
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
  auto tex = std::make_shared<Texture>(src.width(), src.height());
  tex->setImage(src.width(), src.height(), std::move(px));
  auto s = Sprite::create(tex, 100.f);
  s->rect = source.rect;
  return s;
}

}  // namespace eng
