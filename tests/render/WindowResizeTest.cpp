// A resizable window: after every resize the whole design canvas is drawn as large as it fits,
// centred, with bars on the long side, sprites and UI alike, in the same window and renderer.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/App.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/WidgetBuild.h"
#include "engine/ui/Widgets.h"
#include "tests/render/RenderFixture.h"

namespace eng {
namespace {

class WindowResize : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("resize", 0, 0, 750, 1334, SDL_WINDOW_RESIZABLE);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    ui.reset();
    scene.reset();
    releaseRenderResources(sdl);
    SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  void resize(int w, int h) {
    SDL_SetWindowSize(window, w, h);
    SDL_PumpEvents();  // the renderer hears of the new size through the window event
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void frame() {
    rs.render(sdl, {scene.get(), ui.get()});
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl, &w, &h);
    width = w, height = h;
    pixels.assign(size_t(w) * h, 0);
    ASSERT_EQ(SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4), 0) << SDL_GetError();
  }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x] & 0xFFFFFF; }
  // The output pixel that shows design pixel (x, y).
  uint32_t atDesign(float x, float y) const {
    Letterbox b = Letterbox::fit(width, height);
    return at(int(b.x + x * b.scale), int(b.y + y * b.scale));
  }

  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;
  RenderSystem rs;
  std::unique_ptr<Node> scene = std::make_unique<Node>("Scene");
  std::unique_ptr<Node> ui = std::make_unique<Node>("Canvas");
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
};

TEST_F(WindowResize, TheCanvasIsLetterboxedAfterEveryResize) {
  // A red backdrop over the whole design canvas and a blue UI square in its top-left corner.
  test::addSprite(*scene, "Backdrop", test::solidSprite(750, 1334, {255, 0, 0, 255}), "Default", 0);
  ui->addComponent<Canvas>().place();
  Node& corner = addWidget(*ui, "Corner", {100, 100}, {50, -50}, {0, 1});
  corner.addComponent<UiImage>().setColor(Color::rgba8(0, 0, 255));
  const uint32_t red = 0xFF0000, blue = 0x0000FF, bar = 0x000000;

  struct Case {
    int w, h;
    const char* shape;
  } cases[] = {{750, 1334, "the design size"}, {1500, 1334, "wide: bars left and right"},
               {750, 2000, "tall: bars above and below"}, {375, 667, "half size"},
               {1280, 720, "landscape"}, {1000, 1000, "square"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    resize(c.w, c.h);
    frame();
    ASSERT_EQ(width, c.w);
    ASSERT_EQ(height, c.h);
    Letterbox b = Letterbox::fit(width, height);
    EXPECT_EQ(atDesign(375, 667), red);
    EXPECT_EQ(atDesign(750 - 10, 1334 - 10), red);
    EXPECT_EQ(atDesign(20, 20), blue) << "the UI follows the same letterbox";
    EXPECT_EQ(atDesign(80, 80), blue);
    EXPECT_EQ(atDesign(130, 130), red);
    if (b.x >= 2) {
      EXPECT_EQ(at(0, height / 2), bar);
      EXPECT_EQ(at(int(b.x) - 2, height / 2), bar);
      EXPECT_EQ(at(width - 1, height / 2), bar);
    }
    if (b.y >= 2) {
      EXPECT_EQ(at(width / 2, 0), bar);
      EXPECT_EQ(at(width / 2, int(b.y) - 2), bar);
      EXPECT_EQ(at(width / 2, height - 1), bar);
    }
  }
}

}  // namespace
}  // namespace eng
