// The canvas cache and the CPU rasteriser under it: a cached frame equals a full redraw pixel for
// pixel, whatever changed, and only the changed area is painted again.
#include <SDL2/SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "UiFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderable.h"
#include "engine/render/Texture.h"
#include "engine/ui/CanvasCache.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiRaster.h"

using namespace eng;
using eng::testui::UiTest;
namespace fs = std::filesystem;

namespace {

// A 4 x 2 picture with every texel different.
std::shared_ptr<Texture> checker() {
  std::vector<uint8_t> px;
  for (int i = 0; i < 8; ++i) px.insert(px.end(), {uint8_t(30 * i), uint8_t(200 - 20 * i), uint8_t(7 * i), 255});
  auto t = std::make_shared<Texture>(4, 2);
  t->setImage(4, 2, std::move(px));
  return t;
}

struct Raster {
  int w, h;
  std::vector<uint8_t> px;
  Raster(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_ * 4, 0) {}
  RasterTarget target() { return {px.data(), w, h}; }
  const uint8_t* at(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
};

// Records `draw` through the recorder (target pixels = world units here) and paints it.
struct Painted {
  RecordingUiPainter rec;
  void paint(Raster& r, PixelBox limit, const std::function<void(UiPainter&)>& draw) {
    rec.reset(nullptr, Affine2::identity(), r.w, r.h);
    draw(rec);
    for (auto& c : rec.commands) rasterize(r.target(), c, rec.vertices.data(), rec.indices.data(), limit);
  }
};

// Corners in the painter's order (bottom-left, top-left, top-right, bottom-right) of a box whose
// y grows downwards on the target.
void box(Vec2 out[4], float x0, float y0, float x1, float y1) {
  out[0] = {x0, y1}, out[1] = {x0, y0}, out[2] = {x1, y0}, out[3] = {x1, y1};
}

}  // namespace

TEST(UiRaster, UprightQuadsCopyTexelsOneToOneAndTurnedOnesCoverTheirArea) {
  auto tex = checker();
  Raster r(12, 12);
  Painted p;
  Vec2 c[4];
  box(c, 2, 3, 6, 5);  // 4 x 2 pixels for the 4 x 2 picture
  p.paint(r, {0, 0, 12, 12}, [&](UiPainter& u) { u.quad(tex.get(), 4, 2, {0, 0, 4, 2}, c, Color::white()); });
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(std::memcmp(r.at(2 + x, 3 + y), tex->data() + (y * 4 + x) * 4, 4), 0) << x << "," << y;
  EXPECT_EQ(r.at(1, 3)[3], 0) << "nothing left of the quad";
  EXPECT_EQ(r.at(6, 4)[3], 0) << "nothing right of it";

  // A square turned 45 degrees: pixels whose centre lies inside, about its area, none twice.
  Raster t(40, 40);
  Vec2 d[4] = {{20, 30}, {10, 20}, {20, 10}, {30, 20}};
  p.paint(t, {0, 0, 40, 40}, [&](UiPainter& u) { u.solid(d, Color{1, 0, 0, 0.5f}); });
  int covered = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const uint8_t a = t.at(x, y)[3];
      EXPECT_TRUE(a == 0 || a == 128) << "pixel " << x << "," << y << " blended " << int(a);
      covered += a != 0;
    }
  EXPECT_NEAR(covered, 200, 12);
}

TEST(UiRaster, ThePixelsOfAnyPartEqualThoseOfTheWhole) {
  auto tex = checker();
  Vec2 turned[4] = {{5, 40}, {12, 6}, {50, 14}, {43, 48}};
  Vec2 upright[4];
  box(upright, 3.3f, 7.6f, 41.2f, 29.9f);
  Vec2 clip[4];
  box(clip, 10.5f, 20, 30, 44.5f);
  auto draw = [&](UiPainter& u, bool withClipped) {
    u.quad(tex.get(), 4, 2, {0, 0, 4, 2}, upright, Color{0.9f, 0.5f, 1, 0.7f});
    u.quad(tex.get(), 4, 2, {1, 0, 2, 2}, turned, Color{1, 1, 1, 0.6f});
    if (!withClipped) return;
    u.setClip(clip);
    u.solid(turned, Color{0, 0, 1, 0.3f});
  };
  Raster whole(56, 56), parts(56, 56), unclipped(56, 56);
  Painted p;
  p.paint(whole, {0, 0, 56, 56}, [&](UiPainter& u) { draw(u, true); });
  // Odd strips, painted one after the other: every pixel the same as in one go.
  const int cuts[] = {0, 7, 19, 20, 33, 56};
  for (int i = 0; i + 1 < 6; ++i) p.paint(parts, {0, cuts[i], 56, cuts[i + 1]}, [&](UiPainter& u) { draw(u, true); });
  EXPECT_EQ(whole.px, parts.px);
  // The clipped quad reaches exactly the pixels whose centre is inside the clip box.
  p.paint(unclipped, {0, 0, 56, 56}, [&](UiPainter& u) { draw(u, false); });
  int changedInside = 0;
  for (int y = 0; y < 56; ++y)
    for (int x = 0; x < 56; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 20 && y < 44;
      const bool same = std::memcmp(whole.at(x, y), unclipped.at(x, y), 4) == 0;
      if (!inside) EXPECT_TRUE(same) << "drawn outside the clip at " << x << "," << y;
      changedInside += !same;
    }
  EXPECT_GT(changedInside, 300);
}

// ---- the cache on a canvas ----

class CanvasCacheTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    surface = SDL_CreateRGBSurfaceWithFormat(0, 750, 1334, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    // A cache keeps a CPU copy of its pixels only while compared; these tests compare every frame.
    CanvasCache::setVerify(true);
  }
  void TearDown() override {
    CanvasCache::setVerify(false);
    root.reset();
    releaseRenderResources(sdl);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
    UiTest::TearDown();
  }
  // One frame: the canvas drawn through its cache onto a cleared screen.
  void draw() {
    SDL_SetRenderDrawColor(sdl, 10, 20, 30, 255);
    SDL_RenderClear(sdl);
    Camera cam;
    RenderContext ctx;
    ctx.sdl = sdl;
    ctx.camera = &cam;
    ctx.worldToTarget = cam.worldToScreenMatrix();
    ctx.targetWidth = 750;
    ctx.targetHeight = 1334;
    canvas->draw(ctx);
    SDL_RenderFlush(sdl);
  }
  // What the cache holds against a full redraw of the same tree.
  std::string againstFullRedraw() {
    CanvasCache fresh;
    fresh.paintAll(*canvas, sdl, Camera().worldToScreenMatrix(), 750, 1334);
    return canvas->cache()->differenceFrom(fresh);
  }
  // What the cache holds against every command painted in tree order over the whole target, none
  // skipped: the tiles a cache starts from an opaque cover must come out the same.
  bool equalsPaintingInOrder() {
    RecordingUiPainter rec;
    rec.reset(sdl, Camera().worldToScreenMatrix(), 750, 1334);
    canvas->drawUi(rec);
    std::vector<uint8_t> px(size_t(750) * 1334 * 4, 0);
    for (auto& c : rec.commands) rasterize({px.data(), 750, 1334}, c, rec.vertices.data(), rec.indices.data(), {0, 0, 750, 1334});
    const uint8_t* cached = canvas->cache()->pixels();
    return cached && std::memcmp(px.data(), cached, px.size()) == 0;
  }
  // The screen against the same painting laid over the cleared screen, at every pixel the painting
  // leaves fully opaque or fully clear: a tile drawn out as opaque that is not, or as empty that is
  // not, shows there.
  std::string screenAgainstPaintingInOrder() {
    RecordingUiPainter rec;
    rec.reset(sdl, Camera().worldToScreenMatrix(), 750, 1334);
    canvas->drawUi(rec);
    std::vector<uint8_t> px(size_t(750) * 1334 * 4, 0);
    for (auto& c : rec.commands) rasterize({px.data(), 750, 1334}, c, rec.vertices.data(), rec.indices.data(), {0, 0, 750, 1334});
    for (int y = 0; y < 1334; ++y)
      for (int x = 0; x < 750; ++x) {
        const uint8_t* p = &px[(size_t(y) * 750 + x) * 4];
        if (p[3] != 0 && p[3] != 255) continue;
        uint32_t want = p[3] == 255 ? (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) : (10u << 16 | 20u << 8 | 30u);
        uint32_t got;
        std::memcpy(&got, static_cast<const uint8_t*>(surface->pixels) + size_t(y) * surface->pitch + size_t(x) * 4, 4);
        if ((got & 0xFFFFFF) != want)
          return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(got & 0xFFFFFF) +
                 " on screen, " + std::to_string(want) + " painted";
      }
    return "";
  }
  std::vector<uint8_t> screen() {
    std::vector<uint8_t> px(size_t(surface->pitch) * surface->h);
    std::memcpy(px.data(), surface->pixels, px.size());
    return px;
  }
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
};

TEST_F(CanvasCacheTest, EveryKindOfChangeShowsAndEqualsAFullRedraw) {
  // A panel of images and labels, a masked list and a faded group over a partly empty canvas.
  Node& panel = widget(*root, "Panel", {600, 500}, {0, 200});
  auto& back = panel.addComponent<UiImage>();
  back.setColor(Color::rgba8(250, 230, 240));
  Node& icon = widget(panel, "Icon", {80, 80}, {-200, 150});
  auto& iconImage = icon.addComponent<UiImage>();
  iconImage.setSprite(Sprite::create(checker()));
  Node& title = widget(panel, "Title", {400, 60}, {50, 150});
  auto& label = title.addComponent<Label>();
  label.setText("Hello");
  label.setColor(Color::rgba8(40, 40, 40));
  Node& bar = widget(panel, "Bar", {400, 30}, {0, 40});
  auto& fill = bar.addComponent<UiImage>();
  fill.type = UiImage::Type::Filled;
  fill.fillAmount = 0.3f;
  fill.setColor(Color::rgba8(230, 60, 120));
  Node& view = widget(panel, "View", {500, 200}, {0, -120});
  view.addComponent<RectMask>();
  Node& content = widget(view, "Content", {500, 600}, {0, 0});
  std::vector<Node*> rows;
  for (int i = 0; i < 6; ++i) {
    // 130 high every 100: neighbours overlap, so their order shows.
    Node& row = widget(content, ("Row" + std::to_string(i)).c_str(), {480, 130}, {0, 250.f - 100 * i});
    row.addComponent<UiImage>().setColor(i % 2 ? Color::white() : Color::rgba8(200, 220, 255));
    rows.push_back(&row);
  }
  Node& faded = widget(*root, "Faded", {200, 100}, {0, -300});
  auto& group = faded.addComponent<CanvasGroup>();
  group.alpha = 0.5f;
  faded.addComponent<UiImage>().setColor(Color::rgba8(120, 80, 200));
  Node& spinner = widget(*root, "Spinner", {60, 60}, {250, -300});
  spinner.addComponent<UiImage>().setColor(Color::rgba8(20, 160, 90));

  struct Case {
    const char* what;
    std::function<void()> change;
    bool local;  // a small part of the canvas is painted again
  };
  const std::vector<Case> cases = {
      {"label text", [&] { label.setText("Hello, world"); }, true},
      {"label colour", [&] { label.setColor(Color::rgba8(200, 0, 0)); }, true},
      {"image colour", [&] { iconImage.setColor(Color{1, 1, 1, 0.4f}); }, true},
      {"image sprite", [&] { iconImage.setSprite(nullptr); }, true},
      {"texture pixels", [&] {
         iconImage.setSprite(Sprite::create(checker()));
         iconImage.sprite()->texture->setPixel(1, 1, Color{0, 0, 0, 1});
         iconImage.sprite()->texture->apply();
       }, true},
      {"fill amount", [&] { fill.fillAmount = 0.8f; }, true},
      {"rect size", [&] { rectOf(title).setSizeDelta({300, 80}); }, true},
      {"moved", [&] { rectOf(icon).setAnchoredPosition({-150, 120}); }, true},
      {"turned", [&] { spinner.setLocalRotation(30.f); }, true},
      {"scaled", [&] { spinner.setLocalScale({1.4f, 1.4f}); }, true},
      {"group alpha", [&] { group.alpha = 0.2f; }, true},
      {"scrolled under the mask", [&] { rectOf(content).setAnchoredPosition({0, 37}); }, true},
      {"order of siblings alone", [&] { rows[2]->setSiblingIndex(5); }, true},
      {"hidden", [&] { icon.setActive(false); }, true},
      {"shown again", [&] { icon.setActive(true); }, true},
      {"group faded out", [&] { group.alpha = 0.f; }, true},
      {"destroyed", [&] { title.destroy(); root->flushDestroyed(); }, true},
      {"new widget", [&] { widget(*root, "Late", {100, 100}, {-250, -500}).addComponent<UiImage>(); }, true},
      {"whole panel moved", [&] { rectOf(panel).setAnchoredPosition({0, 150}); }, false},
  };
  draw();
  ASSERT_EQ(againstFullRedraw(), "");
  ASSERT_EQ(screenAgainstPaintingInOrder(), "");
  for (const Case& c : cases) {
    const auto before = screen();
    c.change();
    draw();
    EXPECT_EQ(againstFullRedraw(), "") << c.what;
    EXPECT_TRUE(equalsPaintingInOrder()) << c.what;
    EXPECT_EQ(screenAgainstPaintingInOrder(), "") << c.what;
    EXPECT_NE(screen(), before) << c.what << ": the change never reached the screen";
    if (c.local) EXPECT_LT(canvas->cache()->lastRepaintedPixels(), 750u * 1334u / 4) << c.what;
    draw();
    EXPECT_EQ(canvas->cache()->lastRepaintedPixels(), 0u) << c.what << ": an unchanged frame paints nothing";
  }
}

// The real Showcase on a script of taps, a language switch, scrolling, a carousel swipe, typing
// and tweens, every frame of every canvas checked against a full redraw by the game itself.
// A cover or overlay that has never shown anything owns no pixels; once it shows something it is
// painted whole, and when it empties again it draws nothing over the screen.
TEST_F(CanvasCacheTest, ACanvasHoldsNoPixelsUntilItFirstDrawsSomething) {
  Node& cover = widget(*root, "Cover", {750, 1334});
  cover.addComponent<UiImage>().setColor(Color::rgba8(200, 40, 90));
  cover.setActive(false);
  auto centre = [&] { return static_cast<const uint32_t*>(surface->pixels)[size_t(667) * (surface->pitch / 4) + 375] & 0xFFFFFF; };
  const uint32_t cleared = 0x0A141E, shown = 0xC8285A;
  draw();
  EXPECT_FALSE(canvas->cache()->holdsPixels());
  EXPECT_EQ(centre(), cleared) << "nothing drawn over the screen";

  cover.setActive(true);
  draw();
  ASSERT_TRUE(canvas->cache()->holdsPixels());
  EXPECT_EQ(againstFullRedraw(), "");
  EXPECT_EQ(centre(), shown);

  cover.setActive(false);
  draw();
  EXPECT_EQ(againstFullRedraw(), "");
  EXPECT_EQ(centre(), cleared);
}

TEST(CanvasCacheSession, AScriptedShowcaseSessionEqualsAFullRedrawEveryFrame) {
  fs::path dir = fs::temp_directory_path() / ("stylora_uicache_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  std::ofstream(dir / "script.txt") << R"(wait-for Canvas/Buttons/Tap 2
tap Canvas/Buttons/Tap
tap Canvas/Buttons/Tap
tap Canvas/Languages/FR
wait 0.3
tap Canvas/Languages/CN
wait 0.3
press 375 1100
move 375 1060
move 375 1000
move 375 930
release
wait 0.6
press 600 840
move 500 840
move 350 840
move 200 840
release
wait 0.4
tap Canvas/CarouselNav/Next
tap Canvas/NameField
type Lê Minh
tap-at 700 1300
wait 1.5
)";
  std::string cmd = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + STYLORA_BINARY_DIR +
                    "/stylora' --headless --offline --seed 3 --scene Showcase --verify-ui-cache --data-dir '" +
                    (dir / "data").string() + "' --script script.txt 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_EQ(out.find("differ"), std::string::npos) << out;
  auto at = out.find("UI cache: all ");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_GT(std::stoi(out.substr(at + 14)), 200) << "frames checked";
  fs::remove_all(dir);
}
