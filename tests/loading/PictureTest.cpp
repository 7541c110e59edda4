// Pictures: built-in, cached and server copies, what may be cached, item pictures and masks.
#include "tests/loading/LoadDataFixture.h"

namespace loaddata_test {
namespace {

using SpritePtr = std::shared_ptr<eng::Sprite>;

// Keeps "not called back yet" apart from "called back without a picture", which is how a failed
// load reports.
struct SpriteResult {
  bool called = false;
  SpritePtr sprite;
};

class PictureTest : public LoadDataTest {
protected:
  // Returns a copy of the result as it stands when LoadSprite returns, so called is true only if
  // the callback ran inside the call. Later deliveries show up through last, not in the copy.
  SpriteResult load(const std::string& path, int inLocal, float ppu = 100.f) {
    // Shared with the callback, which may run after this method has returned or after another
    // load() has replaced last.
    auto result = std::make_shared<SpriteResult>();
    loader->LoadSprite(path, inLocal, [result](SpritePtr s) {
      result->called = true;
      result->sprite = std::move(s);
    }, ppu);
    last = result;
    return *result;
  }
  // Waits for the pending load started by load().
  SpriteResult await() {
    // The wait gives up after the fixture's ten seconds and returns the result anyway, so callers
    // check called or sprite themselves.
    pumpUntil([this] { return last->called; });
    return *last;
  }
  std::shared_ptr<SpriteResult> last;
};

TEST_F(PictureTest, BuiltInPictureArrivesFromTheFrameLoopAsACentredSprite) {
  // 50 differs from the default of 100, so the pixelsPerUnit check below fails if the argument is
  // dropped on the way.
  auto r = load("uploads/item/1/101.png.bytes", 1, 50.f);
  EXPECT_FALSE(r.called) << "decoded off the main thread, delivered by the frame loop";
  settle();
  // r is still the copy from before delivery and has to be read again.
  r = *last;
  ASSERT_TRUE(r.called);
  ASSERT_TRUE(r.sprite);
  EXPECT_EQ(r.sprite->texture->width(), 3);
  EXPECT_EQ(r.sprite->texture->height(), 2);
  EXPECT_EQ(r.sprite->rect.w, 3);
  EXPECT_EQ(r.sprite->rect.h, 2);
  EXPECT_FLOAT_EQ(r.sprite->pivot.x, 0.5f);
  EXPECT_FLOAT_EQ(r.sprite->pixelsPerUnit, 50.f);
  EXPECT_EQ(r.sprite->texture->getPixel(0, 0), (eng::Color{1, 0, 0, 1}));
}

TEST_F(PictureTest, OnePictureIsSharedByEveryAskerAndAHeldOneArrivesWithinTheCall) {
  cacheFile("uploads/item/7/708.png.bytes", pngBytes(4, 4, 0, 255, 0));
  for (int inLocal : {1, 0}) {  // built in; from the device cache
    SCOPED_TRACE(inLocal);
    const std::string path = inLocal ? "uploads/item/1/101.png.bytes" : "uploads/item/7/708.png.bytes";
    load(path, inLocal);
    // The next load() replaces last, so the first asker's result is kept here.
    auto firstAsk = last;
    load(path, inLocal);
    settle();
    ASSERT_TRUE(firstAsk->sprite && last->sprite);
    EXPECT_EQ(firstAsk->sprite->texture, last->sprite->texture);
    EXPECT_TRUE(last->sprite->texture->shared());
    // Named after the content path without ".bytes", so the tree dump tells pictures apart.
    EXPECT_EQ(last->sprite->name, path.substr(0, path.size() - 6));
    // firstAsk still holds the texture, so a third ask needs no settle() before its callback has
    // run.
    auto held = load(path, inLocal);
    ASSERT_TRUE(held.called);
    EXPECT_EQ(held.sprite->texture, firstAsk->sprite->texture);
  }
}

TEST_F(PictureTest, PicturesStillDecodingWhenTheLoaderGoesAwayNeverArrive) {
  cacheFile("uploads/item/7/709.png.bytes", pngBytes(4, 4, 0, 255, 0));
  // Declared outside the block so that a late callback would be counted instead of touching a dead
  // variable.
  int calls = 0;
  {
    // The inner node takes its loader with it at the end of the block, while one built-in and one
    // cached picture are still pending.
    eng::Node other("OtherLoader");
    auto& gone = other.addComponent<stylora::LoadData>(cacheDir);
    gone.settingsSource = [this] { return settings; };
    gone.LoadSprite("uploads/item/1/101.png.bytes", 1, [&](SpritePtr) { ++calls; }, 100.f);
    gone.LoadSprite("uploads/item/7/709.png.bytes", 0, [&](SpritePtr) { ++calls; }, 100.f);
  }
  // Finishes the decodes and runs the main-thread tasks, giving a stray callback its chance before
  // the count is checked.
  settle();
  EXPECT_EQ(calls, 0);
}

TEST_F(PictureTest, EmptyBuiltInPathNeverCallsBack) {
  EXPECT_FALSE(load("", 1).called);
  drain();
  EXPECT_FALSE(last->called);
}

TEST_F(PictureTest, DeviceCopyIsUsedForPicturesNotBuiltIn) {
  cacheFile("uploads/item/7/701.png.bytes", pngBytes(4, 4, 0, 255, 0));
  for (int inLocal : {0, 1}) {  // a built-in mark whose picture was not packed falls back too
    SCOPED_TRACE(inLocal);
    load("uploads/item/7/701.png.bytes", inLocal);
    settle();
    auto r = *last;
    ASSERT_TRUE(r.called);
    ASSERT_TRUE(r.sprite);
    EXPECT_EQ(r.sprite->texture->width(), 4);
  }
}

TEST_F(PictureTest, ServerPictureIsDeliveredAndCachedUnderItsFullContentPath) {
  startServer();
  // The server stores the picture without ".bytes", while the content path and the cached copy
  // keep that suffix.
  serverFile("uploads/item/7/702.png", pngBytes(5, 3, 0, 0, 255));
  load("uploads/item/7/702.png.bytes", 0);
  auto r = await();
  ASSERT_TRUE(r.sprite);
  EXPECT_EQ(r.sprite->texture->width(), 5);
  // The cache must hold the bytes exactly as served; pngBytes gives the same bytes for the same
  // arguments, so a second call serves as the expected value.
  EXPECT_EQ(readFile(cacheDir / "uploads/item/7/702.png.bytes"), pngBytes(5, 3, 0, 0, 255));
  EXPECT_EQ(leftoverTempFiles(cacheDir), 0);

  // Once cached, the server is not needed again.
  stopServer();
  // r still holds the first sprite, which lets this ask be answered inside the call without
  // pumping.
  auto again = load("uploads/item/7/702.png.bytes", 0);
  ASSERT_TRUE(again.called);
  EXPECT_TRUE(again.sprite);
}

TEST_F(PictureTest, ServerReplyThatIsNotAPictureIsAFailureAndNeverCached) {
  startServer();
  // Half of a real PNG starts correctly and only fails further in, unlike the HTML page, which is
  // wrong from its first byte.
  std::string png = pngBytes(8, 8, 10, 20, 30);
  struct Case {
    const char* name;
    std::string body;  // empty: no such file on the server
  };
  const Case cases[] = {
      {"missing", ""},
      {"captive portal page", "<html><head><title>Log in</title></head></html>"},
      {"cut-off picture", png.substr(0, png.size() / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases use one path, so the file of the case before must go; "missing" relies on nothing
    // being there.
    fs::remove(serverRoot / "uploads/item/7/703.png");
    if (!c.body.empty()) serverFile("uploads/item/7/703.png", c.body);
    load("uploads/item/7/703.png.bytes", 0);
    auto r = await();
    ASSERT_TRUE(r.called);
    EXPECT_FALSE(r.sprite);
    // A bad body left in the cache would also be picked up by the next case in place of the
    // server's reply.
    EXPECT_FALSE(fs::exists(cacheDir / "uploads/item/7/703.png.bytes"));
  }
}

TEST_F(PictureTest, BrokenCachedPictureIsMovedAsideAndFetchedAgain) {
  startServer();
  cacheFile("uploads/item/7/704.png.bytes", "truncated");
  serverFile("uploads/item/7/704.png", pngBytes(2, 2, 9, 9, 9));
  load("uploads/item/7/704.png.bytes", 0);
  auto r = await();
  ASSERT_TRUE(r.sprite);
  EXPECT_EQ(readFile(cacheDir / "uploads/item/7/704.png.bytes"), pngBytes(2, 2, 9, 9, 9));
  // The old bytes are kept under an added ".corrupt" beside the fresh copy.
  EXPECT_EQ(readFile(cacheDir / "uploads/item/7/704.png.bytes.corrupt"), "truncated");
}

TEST_F(PictureTest, OfflineDeviceReportsNoPictureAtOnce) {
  eng::http().setOffline(true);
  // Empty means no callback yet, false means a callback with a null pointer. It is checked without
  // pumping, so the answer must come within the call.
  std::optional<bool> gotBytes;
  loader->LoadByteOnServer("uploads/item/7/705.png.bytes",
                           [&](const std::vector<uint8_t>* bytes) { gotBytes = bytes != nullptr; });
  ASSERT_TRUE(gotBytes.has_value());
  EXPECT_FALSE(*gotBytes);
  EXPECT_EQ(eng::http().activeCount(), 0u);
}

TEST_F(PictureTest, LoadByteOnServerHandsOverTheBytesAndCachesThem) {
  startServer();
  std::string png = pngBytes(3, 3, 1, 2, 3);
  serverFile("uploads/thumb/7/706.png", png);
  std::optional<std::string> got;
  loader->LoadByteOnServer("uploads/thumb/7/706.png.bytes", [&](const std::vector<uint8_t>* bytes) {
    // A failure is stored as an empty string, so it ends the wait below at once and then shows up
    // as a mismatch.
    got = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  });
  ASSERT_TRUE(pumpUntil([&] { return got.has_value(); }));
  EXPECT_EQ(*got, png);
  EXPECT_EQ(readFile(cacheDir / "uploads/thumb/7/706.png.bytes"), png);
}

TEST_F(PictureTest, UnsafeContentPathsAreRefusedEverywhereWithALogLine) {
  // A planted file one level above the cache: a path escaping the cache must not reach it.
  writeFile(dir / "secret.png.bytes", pngBytes(2, 2, 1, 1, 1));
  // In order: a leading parent step, one in the middle, an absolute path, backslashes, and an
  // embedded NUL. The last needs its length given, 18 + 1 + 23 = 42 characters, because a string
  // built from the bare literal would end at the NUL, after "uploads/item/x.png".
  const std::string paths[] = {"../secret.png.bytes", "uploads/../../secret.png.bytes",
                               (dir / "secret.png.bytes").string(), "uploads\\item\\x.png.bytes",
                               std::string("uploads/item/x.png\0/../../secret.png.bytes", 42)};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    eng::LogCapture log;
    auto r = load(path, 0);
    ASSERT_TRUE(r.called);  // fails like a missing file, at once, with no request
    EXPECT_FALSE(r.sprite);
    EXPECT_EQ(eng::http().activeCount(), 0u);
    // The built-in mark takes another route through the loader and must refuse the same paths.
    r = load(path, 1);
    ASSERT_TRUE(r.called);
    EXPECT_FALSE(r.sprite);
    // The preset "x" tells a callback with empty text from no callback at all.
    std::string text = "x";
    loader->LoadTextOnServer(path, [&](const std::string& t) { text = t; }, true);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(loader->cache().write(path, "data"));
    EXPECT_TRUE(log.contains("Content path refused"));
  }
  // Unchanged bytes show that none of the writes above landed outside the cache.
  EXPECT_EQ(readFile(dir / "secret.png.bytes"), pngBytes(2, 2, 1, 1, 1));
}

TEST_F(PictureTest, LinkInsideTheCacheCannotLeadOutOfIt) {
  fs::create_directories(dir / "outside");
  writeFile(dir / "outside/x.png.bytes", pngBytes(2, 2, 1, 1, 1));
  fs::create_directories(cacheDir / "uploads");
  // The path text is harmless here; only following the link shows that "uploads/item" lies outside
  // the cache folder.
  fs::create_directory_symlink(dir / "outside", cacheDir / "uploads/item");
  eng::LogCapture log;
  load("uploads/item/x.png.bytes", 0);
  auto r = await();  // refused by the cache, so it is asked of the (unreachable) server
  ASSERT_TRUE(r.called);
  EXPECT_FALSE(r.sprite);
  // y.png.bytes does not exist yet, so the refusal has to come from where its folder leads, not
  // from the file itself.
  EXPECT_FALSE(loader->cache().write("uploads/item/y.png.bytes", "data"));
  EXPECT_FALSE(fs::exists(dir / "outside/y.png.bytes"));
  EXPECT_TRUE(log.contains("leads outside the cache"));
}

TEST_F(PictureTest, LoadItemMarkersAreNeverLoadedAsBackPictures) {
  struct Case {
    const char* thumbTop;
    bool back;
  };
  const Case cases[] = {{"", false},
                        {"uploads/item/black.png.bytes", false},
                        {"uploads/item/item_head.png.bytes", false},
                        {"uploads/item/1/101_back.png.bytes", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thumbTop);
    stylora::Item item;
    item.image = "uploads/item/1/101.png.bytes";
    item.thumb_top = c.thumbTop;
    item.in_local = 1;
    int calls = 0;
    SpritePtr front, back;
    eng::LogCapture log;
    loader->LoadItem(item, [&](SpritePtr f, SpritePtr b) {
      ++calls;
      front = std::move(f);
      back = std::move(b);
    });
    drain();
    // Front and back arrive together in one callback, also when there is no back picture to load.
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->texture->width(), 3);
    EXPECT_EQ(bool(back), c.back);
    // The built-in back picture is 2 wide and the front 3, so a mix-up would be noticed.
    if (back) EXPECT_EQ(back->texture->width(), 2);
    EXPECT_EQ(eng::http().activeCount(), 0u);
    // An empty path or a marker has to be skipped before any lookup; trying it as a content path
    // could log a refusal.
    EXPECT_FALSE(log.contains("refused"));
  }
}

TEST_F(PictureTest, LoadItemWaitsForBothPicturesFromTheServer) {
  startServer();
  // Different sizes, 6 and 7, reveal swapped pictures.
  serverFile("uploads/item/7/707.png", pngBytes(6, 6, 1, 1, 1));
  serverFile("uploads/item/7/707_back.png", pngBytes(7, 7, 1, 1, 1));
  stylora::Item item;
  item.image = "uploads/item/7/707.png.bytes";
  item.thumb_top = "uploads/item/7/707_back.png.bytes";
  int calls = 0;
  SpritePtr front, back;
  loader->LoadItem(item, [&](SpritePtr f, SpritePtr b) {
    ++calls;
    front = f;
    back = b;
  });
  ASSERT_TRUE(pumpUntil([&] { return calls > 0; }));
  // Keeps delivering after the first callback, so that a second one for the other picture would
  // raise the count.
  drain();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(front->texture->width(), 6);
  EXPECT_EQ(back->texture->width(), 7);

  // A back picture the server does not have: reported once, with nothing, so the caller keeps
  // what it showed; the failure is not remembered, so the next call asks again.
  item.thumb_top = "uploads/item/7/missing_back.png.bytes";
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    calls = 0;
    front = back = nullptr;
    // Starts as true so that only a callback with both pictures null can turn it false. The front
    // picture does exist, but it must not be handed over alone.
    bool gotFront = true;
    loader->LoadItem(item, [&](SpritePtr f, SpritePtr b) {
      ++calls;
      gotFront = bool(f) || bool(b);
    });
    ASSERT_TRUE(pumpUntil([&] { return calls > 0; }));
    drain();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(gotFront);
  }
  // An item without a front picture path fails at once instead of waiting for ever.
  item.image.clear();
  calls = 0;
  // Adds 1 for a callback without a front picture and 100 for one with it, so a total of 1 means
  // exactly one failure, reported inside the call.
  loader->LoadItem(item, [&](SpritePtr f, SpritePtr) { calls += f ? 100 : 1; });
  EXPECT_EQ(calls, 1);
}

TEST_F(PictureTest, LoadMaskTurnsEveryVisiblePixelOpaqueBlack) {
  auto tex = std::make_shared<eng::Texture>(4, 1);
  // alpha 0 (colour kept), 1/255 (just above 0.002), a half-transparent and an opaque pixel.
  std::vector<eng::Color32> px = {{200, 100, 50, 0}, {10, 20, 30, 1}, {90, 90, 90, 128}, {255, 255, 255, 255}};
  tex->setPixels32(px);
  // The source has 50 pixels per unit, while the mask is expected at 100: it does not take over
  // the scale of its source.
  auto source = eng::Sprite::create(tex, 50.f);
  auto mask = stylora::LoadData::LoadMask(*source);
  ASSERT_TRUE(mask);
  EXPECT_NE(mask->texture, tex);
  auto out = mask->texture->getPixels32();
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], (eng::Color32{200, 100, 50, 0}));
  // The pixel {10, 20, 30, 1}, for example, becomes {0, 0, 0, 255}: colour and partial alpha are
  // both lost.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(out[size_t(i)], (eng::Color32{0, 0, 0, 255})) << i;
  EXPECT_FLOAT_EQ(mask->pixelsPerUnit, 100.f);
  EXPECT_FLOAT_EQ(mask->pivot.x, 0.5f);
  EXPECT_FLOAT_EQ(mask->pivot.y, 0.5f);
  EXPECT_EQ(tex->getPixels32(), px);  // the item picture itself is untouched
}

}  // namespace
}  // namespace loaddata_test
