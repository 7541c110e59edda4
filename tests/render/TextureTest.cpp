// Pictures to textures: decoding PNG and JPEG, failures leaving the texture as it was, CPU pixel
// access with versions, mask pictures, and scene-file fields of a sprite renderer.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "engine/core/Resources.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SortingGroup.h"
#include "engine/render/SpriteMask.h"

namespace eng {
namespace {

// Every pixel gets its own colour, so a swapped row or column shows up: pixel (2, 1) is {80, 40,
// 200, 255}. Red and green are bytes, so the steps of 40 wrap once x or y reaches 7 (280 becomes
// 24).
Image testImage(int w, int h) {
  Image img{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x * 40);
      p[1] = uint8_t(y * 40);
      p[2] = 200;
      // Column 0 is fully transparent but keeps its colour. That makes the picture non-opaque, and
      // a byte-for-byte round trip then also proves that colour under zero alpha survives.
      p[3] = uint8_t(x == 0 ? 0 : 255);
    }
  return img;
}

TEST(PictureDecoding, PngAndJpegResizeTheTexture) {
  Image img = testImage(6, 3);
  Texture tex;
  EXPECT_EQ(tex.width(), 2);
  EXPECT_EQ(tex.height(), 2);
  // The version is compared, not checked for an exact value: a load only has to raise it.
  uint64_t v0 = tex.version();
  ASSERT_TRUE(tex.loadImage(encodePng(img)));
  EXPECT_EQ(tex.width(), 6);
  EXPECT_EQ(tex.height(), 3);
  EXPECT_GT(tex.version(), v0);
  EXPECT_EQ(std::vector<uint8_t>(tex.data(), tex.data() + img.rgba.size()), img.rgba) << "PNG is lossless";
  EXPECT_FALSE(tex.opaque());

  // A single flat colour keeps JPEG's loss small, so a tolerance of 0.03 (under 8 steps of 255) is
  // enough. JPEG carries no alpha, so the texture that was just non-opaque must become opaque
  // again.
  Image flat{16, 8, std::vector<uint8_t>(16 * 8 * 4)};
  for (size_t i = 0; i < flat.rgba.size(); i += 4) flat.rgba[i] = 200, flat.rgba[i + 1] = 100, flat.rgba[i + 2] = 50,
                                                   flat.rgba[i + 3] = 255;
  ASSERT_TRUE(tex.loadImage(encodeJpeg(flat, 95)));
  EXPECT_EQ(tex.width(), 16);
  EXPECT_EQ(tex.height(), 8);
  Color c = tex.getPixel(5, 5);
  EXPECT_NEAR(c.r, 200 / 255.f, 0.03f);
  EXPECT_NEAR(c.g, 100 / 255.f, 0.03f);
  EXPECT_NEAR(c.b, 50 / 255.f, 0.03f);
  EXPECT_EQ(c.a, 1.f);
  EXPECT_TRUE(tex.opaque());
}

TEST(PictureDecoding, CorruptBytesReportFailureAndLeaveTheTextureUnchanged) {
  auto png = encodePng(testImage(6, 3));
  auto truncated = std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2));
  auto garbledBody = png;
  // The first 40 bytes stay intact, which covers the PNG signature and header chunk (33 bytes).
  // The picture is recognised with a valid size and must fail later, in its body.
  for (size_t i = 40; i < garbledBody.size(); ++i) garbledBody[i] ^= 0x5A;
  std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  auto jpegHeaderOnly = std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0, 16};
  for (const auto& bad : {std::vector<uint8_t>{}, text, truncated, garbledBody, jpegHeaderOnly}) {
    // Each bad input gets a fresh texture with an unusual size and colour, so a partial write
    // would be noticed: the size, the version and the first pixel's alpha of 4 must all survive.
    Texture tex(3, 2, {1, 2, 3, 4});
    uint64_t v = tex.version();
    EXPECT_FALSE(tex.loadImage(bad));
    EXPECT_EQ(tex.width(), 3);
    EXPECT_EQ(tex.height(), 2);
    EXPECT_EQ(tex.version(), v);
    EXPECT_EQ(tex.data()[3], 4);
    // The sprite factory reports the same failure as a null pointer, not as a sprite with a
    // placeholder texture.
    EXPECT_EQ(Sprite::fromBytes(bad), nullptr);
  }
}

TEST(TexturePixels, RowsCountFromTheBottomAndApplyBumpsTheVersion) {
  Texture tex(3, 2);
  tex.setPixel(0, 0, Color::rgba8(255, 0, 0));  // bottom-left
  tex.setPixel(2, 1, Color::rgba8(0, 0, 255));  // top-right
  tex.setPixel(5, 5, Color::white());           // ignored
  // Pixel coordinates start at the bottom, the raw bytes at the top. In this 3 x 2 texture, pixel
  // (0, 0) is therefore in raw row 1, at byte 12, and pixel (2, 1) is in raw row 0, with its blue
  // at byte 10.
  EXPECT_EQ(tex.data()[(1 * 3 + 0) * 4 + 0], 255) << "bottom row is the last row of the image";
  EXPECT_EQ(tex.data()[(0 * 3 + 2) * 4 + 2], 255);
  // Reads and writes treat outside coordinates differently: the write to (5, 5) was dropped, while
  // this read of (-4, -4) returns the red pixel at (0, 0).
  EXPECT_EQ(tex.getPixel(-4, -4).r, 1.f) << "reads clamp to the edge";
  // Taken after the pixel writes, so the increase checked next comes from apply alone.
  uint64_t v = tex.version();
  tex.apply();
  EXPECT_GT(tex.version(), v);

  std::vector<Color> px = tex.getPixels();
  ASSERT_EQ(px.size(), 6u);
  EXPECT_EQ(px[0], Color::rgba8(255, 0, 0));
  // Five colours for six pixels are refused as a whole; the first five are not written.
  EXPECT_FALSE(tex.setPixels(std::vector<Color>(5)));
  EXPECT_EQ(tex.getPixel(0, 0), Color::rgba8(255, 0, 0)) << "a wrong-sized array changes nothing";
  std::vector<Color> clear(6, Color::clear());
  EXPECT_TRUE(tex.setPixels(clear));
  EXPECT_EQ(tex.getPixel(0, 0), Color::clear());
}

// Visible means any alpha above zero: the pixel with alpha 1 turns into solid black just like the
// one with 255, and only alpha 0 is left alone.
TEST(TexturePixels, MaskPictureMakesEveryVisiblePixelOpaqueBlack) {
  Texture src(3, 1);
  std::vector<Color32> px = {{10, 20, 30, 0}, {10, 20, 30, 1}, {200, 100, 50, 255}};
  ASSERT_TRUE(src.setPixels32(px));
  src.apply();
  // The texture lives on the stack, so the shared pointer gets a deleter that does nothing. The
  // sprite must not outlive src, which holds here because locals are destroyed in reverse order.
  auto sprite = Sprite::create(std::shared_ptr<Texture>(&src, [](Texture*) {}), 50.f);
  auto mask = makeMaskSprite(*sprite);
  ASSERT_NE(mask, nullptr);
  // The mask has 100 pixels per unit although its source has 50, so the source's value is not
  // carried over.
  EXPECT_EQ(mask->pixelsPerUnit, 100.f);
  auto out = mask->texture->getPixels32();
  EXPECT_EQ(out[0], (Color32{10, 20, 30, 0})) << "invisible pixels copied unchanged";
  EXPECT_EQ(out[1], (Color32{0, 0, 0, 255}));
  EXPECT_EQ(out[2], (Color32{0, 0, 0, 255}));
}

TEST(SceneFields, RenderComponentsReadTheirSceneFileFields) {
  auto root = std::filesystem::temp_directory_path() / "stylora_render_res";
  std::filesystem::create_directories(root / "uploads/item");
  Image img = testImage(4, 2);
  ASSERT_TRUE(writeImageFile(root / "uploads/item/x.png", img));
  // Sprite paths in scene fields are relative to the resource root. The previous root is kept and
  // put back at the end so that later tests still find their files.
  const std::filesystem::path previousRoot = resourceRoot();
  setResourceRoot(root);
  // Components are created by type name, so the names have to be registered before the first
  // createComponent call.
  registerRenderComponents();
  auto c = createComponent("SpriteRenderer");
  ASSERT_NE(c, nullptr);
  auto* r = dynamic_cast<SpriteRenderer*>(c.get());
  ASSERT_NE(r, nullptr);
  r->load(nlohmann::json::parse(R"({"sprite": "uploads/item/x.png", "ppu": 50, "color": [1, 0.5, 0.25, 0.75],
      "flipX": true, "sortingLayer": "Bot Competitor", "sortingOrder": -19,
      "maskInteraction": "VisibleOutsideMask"})"));
  ASSERT_NE(r->sprite(), nullptr);
  EXPECT_EQ(r->sprite()->rect.w, 4);
  EXPECT_EQ(r->sprite()->name, "uploads/item/x.png");
  EXPECT_EQ(r->sprite()->pixelsPerUnit, 50.f);
  EXPECT_EQ(r->color(), (Color{1, 0.5f, 0.25f, 0.75f}));
  EXPECT_TRUE(r->flipX());
  // flipY is absent from the JSON, so it keeps its default.
  EXPECT_FALSE(r->flipY());
  EXPECT_EQ(r->sortingLayerName(), "Bot Competitor");
  EXPECT_EQ(r->sortingOrder(), -19);
  EXPECT_EQ(r->maskInteraction(), MaskInteraction::VisibleOutsideMask);
  auto mc = createComponent("SpriteMask");
  auto* mask = dynamic_cast<SpriteMask*>(mc.get());
  ASSERT_NE(mask, nullptr);
  EXPECT_TRUE(mask->covers({sortingLayerIndex("UI"), 500})) << "no custom range: covers everything";
  mask->load(nlohmann::json::parse(R"({"sprite": "uploads/item/x.png", "alphaCutoff": 0.5,
      "backSortingLayer": "DressUp", "backSortingOrder": 18, "frontSortingLayer": "DressUp", "frontSortingOrder": 20})"));
  ASSERT_NE(mask->sprite(), nullptr);
  EXPECT_EQ(mask->alphaCutoff(), 0.5f);
  // Both ends lie in one layer, so the range is the orders above 18 up to and including 20. Order
  // 19 in another layer is outside it: a matching order does not help when the layer differs.
  const int dressUp = sortingLayerIndex("DressUp");
  EXPECT_FALSE(mask->covers({dressUp, 18})) << "the back end is exclusive";
  EXPECT_TRUE(mask->covers({dressUp, 19}));
  EXPECT_TRUE(mask->covers({dressUp, 20})) << "the front end is inclusive";
  EXPECT_FALSE(mask->covers({sortingLayerIndex("Bot Competitor"), 19}));
  auto gc = createComponent("SortingGroup");
  auto* group = dynamic_cast<SortingGroup*>(gc.get());
  ASSERT_NE(group, nullptr);
  group->load(nlohmann::json::parse(R"({"sortingLayer": "PlayerLose", "sortingOrder": 7})"));
  EXPECT_EQ(group->sortingLayerName(), "PlayerLose");
  EXPECT_EQ(group->sortingOrder(), 7);
  EXPECT_TRUE(isComponentTypeRegistered("CachedGroup"));

  // A missing picture leaves the renderer without one rather than failing the scene.
  r->load(nlohmann::json::parse(R"({"sprite": "uploads/item/missing.png"})"));
  // The same renderer held a picture from the first load, so this also shows that a failed load
  // drops the old sprite instead of keeping it.
  EXPECT_EQ(r->sprite(), nullptr);
  setResourceRoot(previousRoot);
  std::filesystem::remove_all(root);
}


// A stretched copy costs as much memory as the picture on screen: it is made for a size drawn in
// two frames (not for each step of a zoom), never beyond a screen, and freed once no frame draws it.
TEST(ScaledCopyTest, MadeForSettledSizesOnlyAndFreedWhenNoLongerDrawn) {
  // These 64 x 64 pixels are the screen size that the 80 x 80 request further down exceeds.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  ASSERT_TRUE(sdl);
  // Only the game clock moves; nothing is rendered. That is enough for scaledCopy to tell a new
  // frame from a repeated request in the same one.
  auto frame = [] { gameTime().beginFrame(1.0 / 60); };
  Texture t(4, 4, {200, 10, 10, 255});
  const SDL_Rect src{0, 0, 4, 4};
  EXPECT_FALSE(t.scaledCopy(sdl, src, 10, 10, 0)) << "first asked";
  EXPECT_FALSE(t.scaledCopy(sdl, src, 10, 10, 0)) << "asked again in the same frame";
  frame();
  SDL_Texture* copy = t.scaledCopy(sdl, src, 10, 10, 0);
  ASSERT_TRUE(copy) << "the same size in a later frame";
  frame();
  // The same pointer proves that the copy is reused, not rebuilt for each frame.
  EXPECT_EQ(t.scaledCopy(sdl, src, 10, 10, 0), copy);
  // A tween: a new size every frame never gets a copy.
  for (int w = 11; w < 16; ++w, frame()) EXPECT_FALSE(t.scaledCopy(sdl, src, w, w, 0)) << w;
  // Larger than the screen: stretched as drawn, however long it stays.
  for (int i = 0; i < 3; ++i, frame()) EXPECT_FALSE(t.scaledCopy(sdl, src, 80, 80, 0));
  // The 10 x 10 copy went while no frame drew it; asked again it is a new one, in a later frame.
  const uint64_t gpuBefore = Texture::memoryUse().gpu;
  EXPECT_FALSE(t.scaledCopy(sdl, src, 10, 10, 0));
  frame();
  ASSERT_TRUE(t.scaledCopy(sdl, src, 10, 10, 0));
  // The new copy adds 10 * 10 pixels of 4 bytes, 400 in all.
  EXPECT_EQ(Texture::memoryUse().gpu, gpuBefore + 10 * 10 * 4);
  // The textures belong to the renderer and have to be released before it is destroyed.
  Texture::releaseGpuTextures(sdl);
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
  // The frames above advanced the shared game clock, so it is reset for the tests that follow.
  gameTime().reset();
}

}  // namespace
}  // namespace eng
