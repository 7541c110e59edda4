// The shared picture cache: one decoded picture per resource name while anyone shows it, read-only,
// copies for painting, background decodes delivered by the frame loop, bad pictures named.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/render/Image.h"
#include "engine/render/PictureCache.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Node.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// Returns the encoded bytes as a string so they can go straight into a file. The picture is one
// opaque colour, and the tests mostly tell pictures apart by their size.
std::string png(int w, int h, uint8_t r) {
  Image img{w, h, {}};
  for (int i = 0; i < w * h; ++i) img.rgba.insert(img.rgba.end(), {r, 10, 20, 255});
  auto b = encodePng(img);
  return std::string(b.begin(), b.end());
}

// Gives each test its own resource root on disk with two good pictures and one broken one. The
// resource root and the picture cache are reached through global functions, so a test must leave
// no pending work and no changed root behind for the next one.
class PictureCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous = resourceRoot();
    // The process id keeps test processes running at the same time out of each other's directory.
    root = fs::temp_directory_path() / ("stylora_pictures_" + std::to_string(::getpid()));
    fs::remove_all(root);
    write(root, "uploads/a.png", png(3, 2, 200));
    write(root, "uploads/b.png", png(5, 4, 100));
    // Starts with the PNG signature, so a check of the first bytes alone would take it for a
    // picture; it has to fail in the decoding itself.
    write(root, "ui/garbage.png", "\x89PNG\r\n\x1a\n this is no picture");
    ASSERT_TRUE(setResourceRoot(root));
  }
  void TearDown() override {
    // Pending decodes finish and deliver while the files and this test's root are still there, so
    // no task is carried over into the next test.
    settle();
    setResourceRoot(previous);
    fs::remove_all(root);
    fs::remove_all(root.string() + "-other");
  }
  // The temporary stream closes at the end of its statement, so the bytes are in the file before a
  // caller asks for the resource.
  static void write(const fs::path& base, const std::string& rel, const std::string& bytes) {
    fs::create_directories((base / rel).parent_path());
    std::ofstream(base / rel, std::ios::binary) << bytes;
  }
  // The order matters: callbacks run from the main-thread tasks, so running those before the
  // decodes have finished could miss results that are queued later.
  static void settle() {
    pictures().waitForDecodes();
    runMainThreadTasks();
  }
  fs::path previous, root;
};

TEST_F(PictureCacheTest, EveryHolderOfANameSharesOneDecodeUntilTheLastLetsGo) {
  auto first = Sprite::fromResource("uploads/a.png");
  ASSERT_TRUE(first);
  // Another spelling of the same resource, and a renderer loaded from a scene file.
  auto second = Sprite::fromResource("uploads/a");
  Node node("n");
  auto& r = node.addComponent<SpriteRenderer>();
  r.load({{"sprite", "uploads/a.png"}});
  ASSERT_TRUE(second && r.sprite());
  EXPECT_EQ(first->texture, second->texture);
  EXPECT_EQ(first->texture, r.sprite()->texture);
  EXPECT_TRUE(first->texture->shared());
  EXPECT_NE(Sprite::fromResource("uploads/b.png")->texture, first->texture);

  // Each sprite keeps its own placement over the shared pixels.
  second->pixelsPerUnit = 50.f;
  EXPECT_FLOAT_EQ(first->pixelsPerUnit, 100.f);

  // A weak pointer watches the picture without counting as a holder. The id is copied as well,
  // because a new texture could be allocated at the old address and pointers would then compare
  // equal.
  std::weak_ptr<Texture> decoded = first->texture;
  const uint64_t id = first->texture->id();
  first.reset();
  second.reset();
  // The renderer is the last holder once both sprites are gone.
  r.setSprite(nullptr);
  EXPECT_TRUE(decoded.expired()) << "the cache itself holds no picture";
  auto again = pictures().get("uploads/a.png");
  ASSERT_TRUE(again);
  EXPECT_NE(again->id(), id) << "decoded afresh once nobody held it";
}

TEST_F(PictureCacheTest, SharedPicturesRefusePaintAndPaintableCopiesTakeIt) {
  auto shared = pictures().get("uploads/a.png");
  ASSERT_TRUE(shared);
  const auto before = shared->getPixels32();
  struct Case {
    const char* name;
    std::function<void(Texture&)> paint;
  };
  // Six pixels match the 3 x 2 picture, so setPixels32 cannot be turned down for its size; the 7 x
  // 7 image in loadImage would show up as a changed width.
  const Case cases[] = {
      {"stampDisc", [](Texture& t) { t.stampDisc({1, 1}, 2, Color::white()); }},
      {"stampBrush", [](Texture& t) { t.stampBrush(Texture(2, 2, {0, 0, 0, 255}), {1, 1}, Color::white()); }},
      {"setPixel", [](Texture& t) { t.setPixel(0, 0, Color::white()); }},
      {"fill", [](Texture& t) { t.fill(Color::white()); }},
      {"setPixels32", [](Texture& t) { t.setPixels32(std::vector<Color32>(6, Color32{1, 2, 3, 4})); }},
      {"loadImage", [](Texture& t) {
         std::string p = png(7, 7, 1);
         t.loadImage(std::span(reinterpret_cast<const uint8_t*>(p.data()), p.size()));
       }},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.paint(*shared);
    shared->apply();
    EXPECT_EQ(shared->getPixels32(), before);
    EXPECT_EQ(shared->width(), 3);
  }
  // Checked once after the loop, so this proves that at least one refusal was logged, not that
  // each was.
  EXPECT_TRUE(log.contains("paint a copy"));

  auto canvas = pictures().paintable("uploads/a.png");
  ASSERT_TRUE(canvas);
  EXPECT_FALSE(canvas->shared());
  EXPECT_NE(canvas, shared);
  EXPECT_EQ(canvas->getPixels32(), before);
  // From (1.5, 1) the farthest corner of the 3 x 2 picture is about 1.8 away, so radius 3 covers
  // it whole.
  canvas->stampDisc({1.5f, 1.f}, 3.f, {0, 1, 0, 1});
  canvas->apply();
  EXPECT_NE(canvas->getPixels32(), before);
  EXPECT_EQ(shared->getPixels32(), before);
  EXPECT_EQ(Sprite::fromResource("uploads/a.png")->texture->getPixels32(), before);
}

TEST_F(PictureCacheTest, BackgroundDecodesArriveFromTheFrameLoopInOrderAndDieWithTheirOwner) {
  std::vector<std::string> arrived;
  std::shared_ptr<Texture> a1, a2;
  // Declared after the variables the callbacks capture by reference, so it is destroyed before
  // them.
  PictureRequests owner;
  pictures().getAsync("uploads/a.png", [&](std::shared_ptr<Texture> t) { arrived.push_back("a"), a1 = t; }, &owner);
  pictures().getAsync("uploads/b.png", [&](std::shared_ptr<Texture> t) { arrived.push_back(t ? "b" : "-"); }, &owner);
  pictures().getAsync("uploads/a.png", [&](std::shared_ptr<Texture> t) { arrived.push_back("a"), a2 = t; }, &owner);
  EXPECT_TRUE(arrived.empty()) << "nothing decodes on the main thread";
  settle();
  // The third request joins the decode started by the first and arrives with it, ahead of b.
  EXPECT_EQ(arrived, (std::vector<std::string>{"a", "a", "b"})) << "two asks of one name share its decode";
  ASSERT_TRUE(a1);
  EXPECT_EQ(a1, a2);
  EXPECT_EQ(a1->width(), 3);

  // Held now: the next ask is answered within the call, with the same picture.
  std::shared_ptr<Texture> a3;
  pictures().getAsync("uploads/a.png", [&](std::shared_ptr<Texture> t) { a3 = t; });
  EXPECT_EQ(a3, a1);

  bool late = false;
  {
    PictureRequests gone;
    // The earlier callback for b did not keep its picture, so this request needs a new decode;
    // were b still held, the callback would run within the call and set late.
    pictures().getAsync("uploads/b.png", [&](std::shared_ptr<Texture>) { late = true; }, &gone);
    pictures().decodeAsync("other:x", [] { return std::optional<std::vector<uint8_t>>(); },
                           [&](std::shared_ptr<Texture>, bool) { late = true; }, &gone);
  }
  settle();
  EXPECT_FALSE(late) << "a callback outliving its owner";
}

TEST_F(PictureCacheTest, APictureDecodedNowWhileItsBackgroundDecodeIsOnTheWayStaysOneCopy) {
  std::shared_ptr<Texture> later;
  pictures().getAsync("uploads/b.png", [&](std::shared_ptr<Texture> t) { later = t; });
  auto now = pictures().get("uploads/b.png");  // a tapped item's picture, wanted this frame
  ASSERT_TRUE(now);
  settle();
  EXPECT_EQ(later, now) << "the background decode hands out the copy already shown";
  std::shared_ptr<Texture> again;
  // No settle is needed here: now and later still hold the picture, so the answer comes within the
  // call.
  pictures().getAsync("uploads/b.png", [&](std::shared_ptr<Texture> t) { again = t; });
  EXPECT_EQ(again, now) << "and later asks get it too";
}

TEST_F(PictureCacheTest, PicturesThatDoNotDecodeAreNamedInTheLog) {
  LogCapture log;
  EXPECT_EQ(pictures().get("ui/garbage.png"), nullptr);
  EXPECT_TRUE(log.contains("ui/garbage.png")) << "the name, not only the size";
  log.clear();

  // Stays empty if the callback never runs, which tells that apart from a callback with the wrong
  // arguments. It becomes true only when bytes were there but gave no picture.
  std::optional<bool> hadBytes;
  std::string garbage = "not a picture";
  pictures().decodeAsync(
      "content:uploads/item/9/901.png.bytes",
      [garbage] { return std::optional<std::vector<uint8_t>>(std::vector<uint8_t>(garbage.begin(), garbage.end())); },
      [&](std::shared_ptr<Texture> t, bool had) { hadBytes = had && !t; });
  settle();
  EXPECT_EQ(hadBytes, true);
  EXPECT_TRUE(log.contains("uploads/item/9/901.png.bytes"));
  log.clear();

  EXPECT_EQ(Sprite::fromBytes(std::vector<uint8_t>{1, 2, 3}, 100.f, "thumbs/cut.png"), nullptr);
  EXPECT_TRUE(log.contains("thumbs/cut.png"));
}

TEST_F(PictureCacheTest, AnotherResourceRootGivesThatRootsPictures) {
  auto held = pictures().get("uploads/a.png");
  ASSERT_TRUE(held);
  fs::path other = root.string() + "-other";
  write(other, "uploads/a.png", png(9, 9, 50));
  // The old picture is still held under the same name, so a lookup by name alone would return the
  // one 3 wide.
  ASSERT_TRUE(setResourceRoot(other));
  auto fresh = pictures().get("uploads/a.png");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->width(), 9);
  EXPECT_EQ(held->width(), 3) << "holders keep what they had";
}


// A picture only drawn lets go of its CPU pixels once uploaded; any later CPU read (a mask, a hit
// test, a copy to paint, an upload to another renderer) gets back exactly the decoded pixels.
TEST_F(PictureCacheTest, DrawnPicturesLetGoOfTheirPixelsAndReadThemBackExactly) {
  // Red, green and alpha step with the pixel index, so a shifted or flipped read-back shows. The
  // largest values, 220 and 253 at index 11, still fit a byte.
  Image grad{4, 3, {}};
  for (int i = 0; i < 12; ++i) grad.rgba.insert(grad.rgba.end(), {uint8_t(i * 20), uint8_t(255 - i * 9), 7, uint8_t(i * 23)});
  const auto bytes = encodePng(grad);
  write(root, "uploads/grad.png", std::string(bytes.begin(), bytes.end()));

  // A software renderer draws into the surface's own memory, which lets the test read the result
  // directly. The caller frees both.
  auto target = [] {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    return std::pair{s, SDL_CreateSoftwareRenderer(s)};
  };
  auto [surfaceA, a] = target();
  auto [surfaceB, b] = target();
  ASSERT_TRUE(a && b);

  std::shared_ptr<Texture> fromServer;
  pictures().decodeAsync("server:grad", [bytes] { return std::optional(bytes); },
                         [&](std::shared_ptr<Texture> t, bool) { fromServer = std::move(t); });
  settle();
  Texture expected(4, 3);
  expected.setImage(4, 3, grad.rgba);
  struct Case {
    const char* name;
    std::function<std::shared_ptr<Texture>()> make;
    bool letsGo;
  };
  const Case cases[] = {
      {"built-in", [] { return pictures().get("uploads/grad.png"); }, true},
      {"decoded from other bytes", [&] { return fromServer; }, true},
      {"a copy to paint on", [] { return pictures().paintable("uploads/grad.png"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<Texture> t = c.make();
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->gpuTexture(a));
    EXPECT_EQ(t->pixelsResident(), !c.letsGo);
    EXPECT_EQ(t->getPixels32(), expected.getPixels32());
    // Column 3 of image row 2 is pixel 2 * 4 + 3 = 11, whose alpha is 11 * 23 = 253.
    EXPECT_EQ(t->alphaAt(3, 2), grad.rgba[11 * 4 + 3]);
    // Read once, kept: an upload to another renderer leaves the pixels in place, and draws them.
    ASSERT_TRUE(t->gpuTexture(b));
    EXPECT_TRUE(t->pixelsResident());
    SDL_SetRenderDrawColor(b, 0, 0, 0, 0);
    SDL_RenderClear(b);
    // Without blending the copy writes colour and alpha unchanged; blending would scale the colour
    // by the alpha.
    SDL_SetTextureBlendMode(t->gpuTexture(b), SDL_BLENDMODE_NONE);
    SDL_Rect dst{0, 0, 4, 3};
    SDL_RenderCopy(b, t->gpuTexture(b), nullptr, &dst);
    // The pitch is in bytes, so a quarter of it is the row length in 32-bit pixels.
    const uint32_t p = static_cast<const uint32_t*>(surfaceB->pixels)[2 * (surfaceB->pitch / 4) + 3];
    // Packed as ARGB, the last pixel (220, 156, 7, 253) reads 0xFDDC9C07.
    EXPECT_EQ(p, uint32_t(grad.rgba[47]) << 24 | uint32_t(grad.rgba[44]) << 16 | uint32_t(grad.rgba[45]) << 8 | grad.rgba[46]);
  }

  // Bytes that are gone by the time they are needed: the picture reads clear and the log says so.
  auto lost = std::make_shared<Texture>(1, 1);
  lost->setImage(4, 3, grad.rgba);
  lost->markShared();
  // A source that yields nothing stands for lost bytes; the upload below still drops the pixels,
  // so the next read has nowhere to get them from.
  lost->setSource([] { return std::optional<std::vector<uint8_t>>(); });
  ASSERT_TRUE(lost->gpuTexture(a));
  EXPECT_FALSE(lost->pixelsResident());
  LogCapture log;
  EXPECT_EQ(lost->getPixels32(), std::vector<Color32>(12));
  EXPECT_TRUE(log.contains("could not be read again"));

  // Textures still alive here hold GPU copies, and destroying a renderer frees its textures, so
  // they are released first. The surfaces go last because the renderers draw into them.
  for (auto* r : {a, b}) {
    Texture::releaseGpuTextures(r);
    SDL_DestroyRenderer(r);
  }
  SDL_FreeSurface(surfaceA);
  SDL_FreeSurface(surfaceB);
}

}  // namespace
}  // namespace eng
