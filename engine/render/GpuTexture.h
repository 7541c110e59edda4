#pragma once
// A renderer texture filled from RGBA pixels that are not kept on the CPU: what a UI canvas's cache
// draws from. Its owner paints a rectangle somewhere of its own and uploads it; nothing else holds
// the pixels, so a full-screen canvas costs one screen of memory, not two.
//
// The texture belongs to one renderer. Every GpuTexture made for a renderer is let go with
// releaseRenderResources(renderer) before that renderer is destroyed; its owner then finds it empty
// (fresh() after the next get()) and uploads everything again.
#include <SDL2/SDL_rect.h>

#include <cstdint>

struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

// RGBA bytes (the order Texture and the UI rasteriser keep) to the renderer's ARGB8888 words.
void rgbaToArgbRows(const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, int width, int height);

class GpuTexture {
public:
  GpuTexture() = default;
  ~GpuTexture() { release(); }
  GpuTexture(const GpuTexture&) = delete;
  GpuTexture& operator=(const GpuTexture&) = delete;

  // The texture, w x h on this renderer, made when there is none of that size for it yet (then
  // fresh() holds until the next upload: its pixels are undefined). nullptr when SDL cannot make it.
  SDL_Texture* get(SDL_Renderer* renderer, int w, int h);
  bool fresh() const { return fresh_; }
  // Writes the rectangle `r` of the texture from RGBA rows starting at `rgba`, `pitch` bytes apart.
  void upload(const SDL_Rect& r, const uint8_t* rgba, int pitch);
  SDL_Texture* texture() const { return tex_; }
  void release();

  // Bytes held by every GpuTexture (the memory figures), and letting go of a renderer's.
  static uint64_t bytesHeld();
  static void releaseAll(SDL_Renderer* renderer);

private:
  SDL_Texture* tex_ = nullptr;
  SDL_Renderer* owner_ = nullptr;
  int w_ = 0, h_ = 0;
  bool direct_ = false;  // a streaming texture written in place (the software renderer)
  bool fresh_ = false;
};

}  // namespace eng
