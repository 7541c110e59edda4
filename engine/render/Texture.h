#pragma once
// Pictures on the CPU and their copy on the GPU.
//
// A Texture keeps its pixels in memory (8-bit RGBA) so game code can read and paint them (the
// makeup brush repaints a mask canvas every frame of a stroke). Changes take effect on screen after
// apply(), which bumps version(): anything cached from the pixels (GPU copies, mask composites,
// flattened layers) compares the version and rebuilds. Sampling clamps at the edges (no wrapping,
// no mipmaps).
//
// Pixel coordinates: getPixel/setPixel/getPixels/setPixels and the stamps count rows from the
// bottom (y up, like world space), so a world point maps to a pixel without a flip. data() is the
// raw storage in image order: rows top to bottom, as decoded; dirty rectangles are in image order.
//
// Painting at frame rate: a stamp (or markDirty after writing through data()) records the touched
// rectangle, and the next apply() publishes only that area as changed. Whoever caches something
// made from the pixels asks changedSince(theVersionItHolds) and redoes only that rectangle: the GPU
// copy uploads it, a mask composite recomputes it.
//
// A picture from the shared picture cache (PictureCache.h) is read-only: every renderer showing
// that resource holds the same texture, so painting it would paint them all. Painting calls on a
// shared texture are refused with a log line; paint a copy (PictureCache::paintable, copy()).
//
// Memory: a shared picture that knows where its bytes came from (setSource) lets go of its CPU
// pixels once its GPU copy holds the whole picture, since most pictures on the stage are only ever
// drawn and would otherwise sit in memory twice. The first CPU read after that (a mask composite,
// an alpha hit test, a copy to paint on) decodes the bytes again and keeps the pixels from then on:
// a picture read once on the CPU is one that is read again (cpuReadDone() says a read was a
// one-off). The other way round, a picture that keeps its CPU pixels gives its GPU copy back when
// no frame has drawn it for a while (a masked dress is drawn through its composite): drawn again,
// it is uploaded from those pixels.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <SDL2/SDL_rect.h>

#include "engine/core/Math.h"
#include "engine/render/Bounds.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr bool operator==(const Color32&) const = default;
  static Color32 from(Color c);
  Color toColor() const { return {r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }
};

class Texture {
public:
  // A new texture is 2 x 2, transparent; decoding a picture gives it the picture's size.
  Texture() : Texture(2, 2) {}
  Texture(int width, int height, Color32 fill = {});
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  // A new texture with the same pixels, not shared, with its own id and versions.
  std::shared_ptr<Texture> copy() const;

  int width() const { return width_; }
  int height() const { return height_; }

  // Decodes PNG or JPEG bytes into this texture, resizing it, and applies. On failure the texture
  // keeps its size and pixels, the failure is logged and false returned.
  // name goes into the log line of a picture that does not decode (the resource or content path).
  bool loadImage(std::span<const uint8_t> bytes, std::string_view name = {});
  // Replaces size and pixels (top-down RGBA rows) and applies.
  void setImage(int width, int height, std::vector<uint8_t> rgba);

  // CPU pixel access (y up, see the header comment). Out-of-range reads clamp to the edge;
  // out-of-range writes are ignored.
  Color getPixel(int x, int y) const;
  void setPixel(int x, int y, Color c);
  std::vector<Color> getPixels() const;
  // Needs width * height colours; anything else is refused (logged) and nothing changes.
  bool setPixels(std::span<const Color> colors);
  std::vector<Color32> getPixels32() const;
  bool setPixels32(std::span<const Color32> colors);
  void fill(Color c);

  // Stamps paint "source over" what is there: colour with alpha color.a * alpha * coverage. They
  // mark the touched rectangle dirty and return it (image order; empty when nothing was touched);
  // call apply() once after the stamps of a frame.
  // A round brush: a disc of `radius` texture pixels centred at `center` (y up), edges smoothed
  // over one pixel.
  SDL_Rect stampDisc(Vec2 center, float radius, Color color, float alpha = 1.f);
  // A brush picture centred at `center` (y up), its alpha as coverage (its colours are not used),
  // scaled by `scale` (nearest pixel).
  SDL_Rect stampBrush(const Texture& brush, Vec2 center, Color color, float alpha = 1.f, float scale = 1.f);
  // Marks a rectangle (image order) as changed after writing through data(); the next apply()
  // then publishes only the marked area. apply() without any mark publishes the whole picture.
  void markDirty(const SDL_Rect& imageRect);
  // The area (image order) that may differ between `version` and now: empty when nothing did,
  // the whole picture when the history does not reach back that far or the size changed.
  SDL_Rect changedSince(uint64_t version) const;  // Raw storage, top-down rows of RGBA. Call apply() after writing through it.
  uint8_t* data() { return px().data(); }
  const uint8_t* data() const { return px().data(); }
  // Alpha (0..255) at raw row y (top-down) and column x, no bounds check.
  uint8_t alphaAt(int x, int yTopDown) const { return px()[(size_t(yTopDown) * width_ + x) * 4 + 3]; }

  // Where a shared picture's encoded bytes can be read again, so its CPU pixels may be let go once
  // the GPU copy holds them (see the header comment). Called on the main thread.
  using Source = std::function<std::optional<std::vector<uint8_t>>()>;
  void setSource(Source source) { source_ = std::move(source); }
  // Pixels made from other pictures that can be made again (a mask composite of a read-only
  // picture): with it, the CPU pixels are let go after upload like a shared picture's, and the
  // first read remakes them (top-down RGBA, width * height * 4 bytes). Main thread.
  using Remake = std::function<std::vector<uint8_t>()>;
  void setRemake(Remake remake) { remake_ = std::move(remake); }
  // The CPU reads since the pixels came back were a one-off (a mask shape made from the picture):
  // a picture that can be decoded again lets them go once its GPU copy holds them, as before.
  void cpuReadDone() const;
  // False while the CPU pixels are let go (they come back on the next read).
  bool pixelsResident() const { return !pixels_.empty(); }

  // Makes pixel changes visible: bumps the version the caches compare.
  void apply();
  // The same for a change inside one rectangle of the raw storage (x, y from the top-left):
  // markDirty(changed) and apply(), so the GPU copy is mended there only.
  void applyRect(const SDL_Rect& changed) {
    markDirty(changed);
    apply();
  }
  uint64_t version() const { return version_; }
  // True when every pixel was opaque at the last whole apply (drawn without blending). A painted
  // area that is not opaque clears it; painting a picture opaque sets it again only at the next
  // whole apply.
  bool opaque() const { return opaque_; }
  // Held by the shared picture cache (read-only, see above).
  bool shared() const { return shared_; }
  void markShared() { shared_ = true; }
  // A number no other texture ever had; with version() it names one state of the pixels.
  uint64_t id() const { return id_; }

  // The GPU copy for a renderer, uploaded again when the version moved. Owned by the texture.
  SDL_Texture* gpuTexture(SDL_Renderer* renderer);
  // What every live texture holds right now, in bytes (the memory figures of a session).
  struct MemoryUse {
    size_t textures = 0;
    uint64_t cpu = 0;     // decoded pixels kept on the CPU
    uint64_t gpu = 0;     // the renderer's copies, stretched copies included
    uint64_t largestCpu = 0;
  };
  static MemoryUse memoryUse();
  // Frees the GPU copies of every texture made for this renderer; call before destroying it.
  static void releaseGpuTextures(SDL_Renderer* renderer);
  // src stretched (and flipped) to w x h on the GPU, made once per version of the pixels: drawing
  // it 1:1 costs about half of stretching while blending, and a 1:1 copy can be clipped without
  // changing a pixel. nullptr when it cannot be made (draw the texture itself then).
  SDL_Texture* scaledCopy(SDL_Renderer* renderer, const SDL_Rect& src, int w, int h, int flip);

private:
  void releaseGpu();
  // Frees, once a frame, the stretched copies no frame has drawn lately and the GPU copies of
  // pictures that still hold their CPU pixels and have not been drawn for a while.
  static void dropStaleGpuCopies(uint64_t frame);
  // The CPU pixels, decoded again from the source when they were let go.
  std::vector<uint8_t>& px() const {
    if (pixels_.empty()) restorePixels();
    return pixels_;
  }
  void restorePixels() const;
  void dropPixelsIfDrawnOnly() const;
  bool refusePaint(const char* what) const;
  SDL_Rect clipToImage(int x0, int y0, int x1, int y1) const;
  struct Change {
    uint64_t from = 0, to = 0;
    SDL_Rect rect{};
  };
  std::vector<Change> history_;  // the last few applies, oldest first
  SDL_Rect dirty_{0, 0, 0, 0};    // marked since the last apply
  bool shared_ = false;
  struct Scaled {
    SDL_Rect src{};
    int w = 0, h = 0, flip = 0;
    uint64_t version = 0, used = 0;
    uint64_t frame = 0;  // the last frame it was drawn in
    SDL_Texture* tex = nullptr;
  };
  std::vector<Scaled> scaled_;
  Scaled asked_;  // the last size asked for that had no copy, and the frame it was first asked in
  uint64_t scaledUses_ = 0;
  int width_ = 0, height_ = 0;
  // Empty while let go (a texture always has at least one pixel otherwise).
  mutable std::vector<uint8_t> pixels_;
  Source source_;
  Remake remake_;
  mutable bool readOnCpu_ = false;  // restored once: keep the pixels from then on
  uint64_t version_ = 1;
  uint64_t id_ = 0;
  bool opaque_ = false;
  SDL_Texture* gpu_ = nullptr;
  SDL_Renderer* gpuOwner_ = nullptr;
  uint64_t gpuVersion_ = 0;
  uint64_t gpuFrame_ = 0;    // the last frame the GPU copy was asked for
  double gpuSeconds_ = 0;    // and when, on the real-time clock
  int gpuW_ = 0, gpuH_ = 0;
  bool gpuDirect_ = false;  // the GPU copy is a streaming texture written in place
};

// A picture to draw: a texture, the rectangle of it to show (texture pixels, top-left origin),
// the pivot (0..1 from the rectangle's bottom-left; the centre by default) and the pixels per
// world unit (100 for items, 50 for makeup canvases).
struct Sprite {
  std::shared_ptr<Texture> texture;
  SDL_Rect rect{0, 0, 0, 0};
  Vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100.f;
  // "" for pictures loaded at run time; defaults carry "default_" + type name.
  std::string name;

  // A sprite covering the whole texture with a centred pivot.
  static std::shared_ptr<Sprite> create(std::shared_ptr<Texture> texture, float pixelsPerUnit = 100.f,
                                        std::string name = {});
  // Decodes picture bytes into a fresh texture; nullptr (logged, with the name) when they do not decode.
  static std::shared_ptr<Sprite> fromBytes(std::span<const uint8_t> bytes, float pixelsPerUnit = 100.f,
                                           std::string name = {});
  // A built-in resource picture by name ("uploads/item/x.png") through the shared picture cache:
  // every sprite of one resource shows the same read-only texture. The sprite is named after it.
  static std::shared_ptr<Sprite> fromResource(std::string_view resourceName, float pixelsPerUnit = 100.f);

  // Size in world units and bounds in the sprite's own space (pivot at the origin).
  Vec2 worldSize() const { return {rect.w / pixelsPerUnit, rect.h / pixelsPerUnit}; }
  Bounds localBounds() const;
  // Maps image pixel (u, v) of the rect (top-left origin, v down) to the sprite's local space.
  Affine2 imageToLocal(bool flipX = false, bool flipY = false) const;
};

// A mask shape from a picture: same size; every pixel whose alpha exceeds the threshold becomes
// opaque black, the others are copied unchanged. Centre pivot, 100 pixels per unit.
std::shared_ptr<Sprite> makeMaskSprite(const Sprite& source, float alphaThreshold = 0.002f);

}  // namespace eng
