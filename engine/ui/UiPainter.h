#pragma once
// What UI graphics draw through: textured or plain triangles in world space.
//
// A canvas draws its tree into a RecordingUiPainter every frame (cheap: a few vertices per
// graphic) and rasterises on the CPU only what changed since the last frame (CanvasCache.h).
// SdlUiPainter hands the triangles to SDL's geometry API instead (benchmarks compare the two).
#include <SDL2/SDL_rect.h>
#include <SDL2/SDL_render.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

struct SDL_Renderer;

namespace eng {

class Texture;
class Graphic;

struct UiVertex {
  Vec2 world;
  Vec2 uv;  // 0..1 of the texture, top-left origin
  Color color;
};

class UiPainter {
public:
  virtual ~UiPainter() = default;
  // texture may be nullptr for plain colour. Nothing outside the clip box is drawn; the SDL
  // painter cuts the triangles to it on the CPU, so masks behave the same on every renderer (and
  // on rotated content).
  virtual void triangles(Texture* texture, const UiVertex* vertices, int vertexCount, const int* indices,
                         int indexCount);
  // The clip box in world space (from rect masks: the axis-aligned box around the corners);
  // nullptr clears it.
  void setClip(const Vec2* worldCorners);
  // Called before each graphic draws (the recorder files what follows under it).
  virtual void beginGraphic(const Graphic*) {}
  virtual SDL_Renderer* sdl() const = 0;
  // Target pixels per canvas pixel (1 on the 750 x 1334 canvas): labels rasterise at this scale
  // so text stays sharp on larger screens.
  virtual float pixelScale() const { return 1.f; }

  // A quad from a texture rect (pixels, top-left origin) onto four world corners
  // (bottom-left, top-left, top-right, bottom-right).
  void quad(Texture* tex, int texW, int texH, SDL_Rect src, const Vec2 corners[4], Color c);
  void solid(const Vec2 corners[4], Color c) { quad(nullptr, 1, 1, {0, 0, 1, 1}, corners, c); }
  int drawCalls = 0;

protected:
  virtual void submit(Texture* texture, const UiVertex* vertices, int vertexCount, const int* indices,
                      int indexCount) = 0;
  bool clipOn() const { return clip_; }
  // World-space clip box (valid while clipOn()).
  float clipX0() const { return cx0_; }
  float clipY0() const { return cy0_; }
  float clipX1() const { return cx1_; }
  float clipY1() const { return cy1_; }

private:
  bool clip_ = false;
  float cx0_ = 0, cy0_ = 0, cx1_ = 0, cy1_ = 0;
  std::vector<UiVertex> clippedV_;
  std::vector<int> clippedI_;
};

class SdlUiPainter : public UiPainter {
public:
  SdlUiPainter(SDL_Renderer* r, const Affine2& worldToTarget) : sdl_(r), worldToTarget_(worldToTarget) {}
  SDL_Renderer* sdl() const override { return sdl_; }
  float pixelScale() const override { return std::sqrt(std::abs(worldToTarget_.determinant())) / 100.f; }

protected:
  void submit(Texture* texture, const UiVertex* v, int n, const int* idx, int ni) override;

private:
  SDL_Renderer* sdl_;
  Affine2 worldToTarget_;
  std::vector<SDL_Vertex> scratch_;
};

// A painter that only counts (benchmarks and tests without a renderer).
class CountingUiPainter : public UiPainter {
public:
  SDL_Renderer* sdl() const override { return nullptr; }
  long vertices = 0;

protected:
  void submit(Texture*, const UiVertex*, int n, const int*, int) override {
    ++drawCalls;
    vertices += n;
  }
};

}  // namespace eng
