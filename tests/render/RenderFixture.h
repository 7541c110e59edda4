/*
 * Gives a test a canvas to render on, helpers that build sprites from a plain colour or a
 * per-pixel function, and named colours to compare against. A test hangs sprites on a node tree
 * with addSprite, passes the canvas renderer and the root to RenderSystem::render, then reads
 * single pixels or a snapshot of the whole surface. Rendering has to come first, because the
 * readers look straight at the surface memory.
 */
#pragma once
// Off-screen drawing for render tests: a software renderer into a surface whose pixels the tests
// read back directly.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace eng::test {

class OffscreenCanvas {
public:
  OffscreenCanvas(int w = 750, int h = 1334) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
  }
  ~OffscreenCanvas() {
    // The order matters: render resources go while their renderer still exists, and the surface
    // goes last because the renderer draws into it.
    releaseRenderResources(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  Color32 at(int x, int y) const {
    // The pitch is in bytes, so a quarter of it is the row step in 32-bit pixels. Nothing checks
    // the range: x and y must lie on the surface.
    uint32_t p = static_cast<const uint32_t*>(surface->pixels)[size_t(y) * (surface->pitch / 4) + x];
    // ARGB8888 packs alpha in the top byte, so 0xFFFF8000 reads as {255, 128, 0, 255}.
    return {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
  }
  // The pixel where a world point lands.
  Color32 atWorld(const Camera& cam, Vec2 world) const {
    Vec2 s = cam.worldToScreen(world);
    return at(int(s.x), int(s.y));
  }
  std::vector<uint32_t> snapshot() const {
    std::vector<uint32_t> out(size_t(surface->w) * surface->h);
    // Rows are copied one by one because the pitch may be wider than w * 4; the result holds no
    // padding.
    for (int y = 0; y < surface->h; ++y)
      std::memcpy(&out[size_t(y) * surface->w], static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch,
                  size_t(surface->w) * 4);
    return out;
  }
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
};

inline std::shared_ptr<Sprite> solidSprite(int w, int h, Color32 c, float ppu = 100.f) {
  return Sprite::create(std::make_shared<Texture>(w, h, c), ppu);
}

// A sprite whose pixel (x, y) (top-left origin) is fn(x, y).
inline std::shared_ptr<Sprite> paintedSprite(int w, int h, const std::function<Color32(int, int)>& fn,
                                             float ppu = 100.f) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Color32 c = fn(x, y);
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  auto tex = std::make_shared<Texture>(w, h);
  tex->setImage(w, h, std::move(px));
  return Sprite::create(tex, ppu);
}

inline SpriteRenderer& addSprite(Node& parent, const std::string& name, std::shared_ptr<Sprite> sprite,
                                 std::string_view layer, int order, Vec2 pos = {}) {
  Node& n = parent.createChild(name);
  n.setLocalPosition(pos);
  auto& r = n.addComponent<SpriteRenderer>();
  r.setSprite(std::move(sprite));
  r.setSortingLayer(layer);
  r.setSortingOrder(order);
  return r;
}

inline constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kClear{0, 0, 0, 0};

}  // namespace eng::test
