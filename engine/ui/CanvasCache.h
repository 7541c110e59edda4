#pragma once
// A canvas's finished pixels, kept between frames and mended where something changed.
//
// Every frame the canvas's tree is drawn into a RecordingUiPainter: each graphic leaves its
// triangles (in target pixels), its texture and version, its clip box and a signature of all of
// it. Compared with the last frame's record, a graphic that appeared, went, changed (text, sprite,
// colour, alpha, fill, rect, position, scroll offset, mask) or moved in the draw order marks the
// pixels it covered and covers as dirty, in 32-pixel tiles. Only dirty tiles are painted again —
// cleared, then every graphic reaching them drawn in tree order by the CPU rasteriser (UiRaster.h)
// — and only they are uploaded. Moving, turning and fading widgets thus cost their own area.
//
// The cache is then drawn onto the target in runs of tiles: opaque runs copied, partly transparent
// ones blended, empty ones skipped. Draw order, masks and canvas groups are those of the tree walk
// itself, so a cached frame is pixel for pixel the frame a full redraw gives (verify() checks it).
//
// Memory: a dirty tile is painted from nothing, never from what the cache held before, so the
// finished pixels live only in the renderer's texture. Tiles are painted into a band of one tile
// row and uploaded from there; a full-screen canvas costs one screen of memory, not two. Only a
// cache that is compared (--verify-ui-cache, paintAll) keeps a CPU copy of its pixels.
#include <SDL2/SDL_rect.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/GpuTexture.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiRaster.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

class Canvas;
class Texture;
struct RenderContext;

class RecordingUiPainter : public UiPainter {
public:
  struct Item {
    const Graphic* graphic = nullptr;
    uint32_t firstCommand = 0, commandCount = 0;
    uint64_t signature = 0;
    PixelBox box;
  };
  void reset(SDL_Renderer* sdl, const Affine2& worldToTarget, int targetW, int targetH);
  void beginGraphic(const Graphic* g) override;
  void triangles(Texture* texture, const UiVertex* vertices, int vertexCount, const int* indices, int indexCount) override;
  SDL_Renderer* sdl() const override { return sdl_; }
  float pixelScale() const override;

  std::vector<RasterVertex> vertices;
  std::vector<int> indices;
  std::vector<RasterCommand> commands;
  std::vector<Item> items;

protected:
  void submit(Texture*, const UiVertex*, int, const int*, int) override {}

private:
  SDL_Renderer* sdl_ = nullptr;
  Affine2 worldToTarget_;
  int w_ = 0, h_ = 0;
  bool open_ = false;  // an item is being filled
};

class CanvasCache {
public:
  static constexpr int kTile = 32;
  CanvasCache();
  ~CanvasCache();
  CanvasCache(const CanvasCache&) = delete;
  CanvasCache& operator=(const CanvasCache&) = delete;

  // Records the canvas's tree, mends the cached pixels and draws them into ctx's target.
  void draw(Canvas& canvas, RenderContext& ctx);
  // Records and paints the whole canvas from nothing, without drawing it anywhere.
  void paintAll(Canvas& canvas, SDL_Renderer* sdl, const Affine2& worldToTarget, int targetW, int targetH);
  // Empty when this cache holds the same pixels (and tile kinds) as `fresh`; otherwise where not.
  std::string differenceFrom(const CanvasCache& fresh) const;

  // Pixels painted again in the last draw (0 when nothing changed), and in all draws.
  uint64_t lastRepaintedPixels() const { return lastRepainted_; }
  uint64_t totalRepaintedPixels() const { return totalRepainted_; }
  // True from the first draw with something to show until the canvas has been empty for a while.
  bool holdsPixels() const { return holds_; }
  // Names the pixels the cache holds now: it changes whenever any of them may have (a tile
  // repainted, the texture made anew); 0 while it holds none.
  uint64_t drawnSignature() const { return holds_ ? id_ * 0x9e3779b97f4a7c15ull ^ version_ : 0; }
  // The CPU copy (top-down RGBA rows of the target's size) of a cache that is compared: while
  // verifying, or one made by paintAll. nullptr otherwise.
  const uint8_t* pixels() const { return mirror_.empty() ? nullptr : mirror_.data(); }

  // Every frame of every canvas also painted from nothing and compared (slow; QA runs): the
  // differences are logged, and counted here.
  static void setVerify(bool on);
  static bool verifying();
  static uint64_t framesVerified();
  static uint64_t framesDiffering();

private:
  enum Kind : uint8_t { Empty, Opaque, Partial };
  void record(Canvas& canvas, SDL_Renderer* sdl, const Affine2& worldToTarget, int w, int h, bool bareWhenEmpty = true);
  // Marks what differs between the previous record and the current one.
  void markChanges();
  void markBox(const PixelBox& b);
  // Paints the dirty tiles and sends them to `gpu` (when there is one) and to the CPU copy (when
  // one is kept).
  void repaint(GpuTexture* gpu);
  void paintTile(const RasterTarget& target, const std::vector<uint32_t>& reaching, const PixelBox& tile);
  void composite(RenderContext& ctx, SDL_Texture* texture);
  void letGo();

  RecordingUiPainter now_, before_;
  GpuTexture gpu_;
  std::vector<uint8_t> mirror_;  // the CPU copy, only while compared
  std::vector<uint8_t> band_;    // one tile row being painted
  bool holds_ = false;
  uint64_t id_ = 0, version_ = 0;
  int width_ = 0, height_ = 0;
  int tilesX_ = 0, tilesY_ = 0;
  std::vector<uint8_t> dirty_;
  std::vector<Kind> kinds_;
  bool everything_ = true;
  static constexpr int kIdleFrames = 30;
  int emptyFrames_ = 0;
  uint64_t lastRepainted_ = 0, totalRepainted_ = 0;
  std::vector<SDL_Rect> runs_;
};

}  // namespace eng
