#include "UiFixture.h"

#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/locale/Localization.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/text/Text.h"
#include "engine/ui/UiPainter.h"

using namespace eng;
using eng::testui::UiTest;

class LabelTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    setResourceRoot(STYLORA_BINARY_DIR "/resources");
    fonts().loadDefaults();
  }
};

TEST_F(LabelTest, RendersAgainOnlyWhenTextStyleOrBoxChange) {
  Node& n = widget(*root, "Score", {300, 80});
  auto& label = n.addComponent<Label>();
  label.setText("120");
  CountingUiPainter p;
  label.drawUi(p);
  label.drawUi(p);
  EXPECT_EQ(label.renderCount(), 1u);
  label.setColor({1, 0, 0, 1});  // tinted at draw time: no re-render
  n.setLocalPosition({10, 10});
  label.drawUi(p);
  EXPECT_EQ(label.renderCount(), 1u);
  struct Step { const char* what; std::function<void()> change; } steps[] = {
      {"text", [&] { label.setText("121"); }},
      {"size", [&] { label.setFontSize(40); }},
      {"box", [&] { rectOf(n).setSizeDelta({200, 80}); }},
      {"parent stretch", [&] {
         rectOf(n).setAnchors({0, 0}, {1, 1});
         rectOf(n).setSizeDelta({-50, -50});
       }},
  };
  uint64_t expected = 1;
  for (auto& s : steps) {
    s.change();
    label.drawUi(p);
    EXPECT_EQ(label.renderCount(), ++expected) << s.what;
  }
  label.setText("121");  // the same text again
  label.drawUi(p);
  EXPECT_EQ(label.renderCount(), expected);
  // A screen with more pixels per canvas pixel rasterises once at its own scale, twice as big.
  struct Scaled : CountingUiPainter {
    float pixelScale() const override { return 2.f; }
  } big;
  int w1 = label.image().width;
  label.drawUi(big);
  label.drawUi(big);
  EXPECT_EQ(label.renderCount(), expected + 1);
  EXPECT_NEAR(label.image().width, 2 * w1, 4);
}

TEST_F(LabelTest, LocalizedTextFollowsTheLocaleAndFillsTheSlot) {
  runMainThreadTasks();
  auto& loc = localization();
  loc.reset();
  loc.setTables({"CN", "EN"}, {{{"popup_confirm_description_coin", "花费 XXX 金币？"}}, {{"popup_confirm_description_coin", "Buy for XXX coins?"}}});
  loc.selectLocale(1);
  runMainThreadTasks();
  Node& n = widget(*root, "Description", {400, 80});
  auto& label = n.addComponent<Label>();
  auto& lt = n.addComponent<LocalizedText>();
  lt.setEntry("popup_confirm_description_coin");
  lt.setArgument("250");
  EXPECT_EQ(label.text(), "Buy for 250 coins?");
  loc.selectLocale(0);
  runMainThreadTasks();
  EXPECT_EQ(label.text(), "花费 250 金币？");
  n.setActive(false);  // a hidden label stops listening and catches up when shown
  loc.selectLocale(1);
  runMainThreadTasks();
  n.setActive(true);
  EXPECT_EQ(label.text(), "Buy for 250 coins?");
  root.reset();  // destroyed labels stop listening
  loc.selectLocale(0);
  runMainThreadTasks();
  loc.reset();
}

TEST_F(LabelTest, CameraCanvasSortsBetweenSpriteLayers) {
  // The match moves its backdrop canvas to a sprite layer: it must draw between the sprites of
  // the layers below and above it.
  Node scene("Scene");
  // Renderers with something to draw: empty ones are left out of the frame.
  auto picture = Sprite::create(std::make_shared<Texture>(4, 4, Color32{200, 100, 50, 255}), 100.f);
  Node& back = scene.createChild("Back");
  back.addComponent<SpriteRenderer>().setSortingLayer("Background");
  back.getComponent<SpriteRenderer>()->setSprite(picture);
  Node& model = scene.createChild("Model");
  model.addComponent<SpriteRenderer>().setSortingLayer("DressUp");
  model.getComponent<SpriteRenderer>()->setSprite(picture);
  Node& stage = scene.createChild("StageCanvas");
  auto& c = stage.addComponent<Canvas>();
  c.setMode(CanvasMode::Camera);
  c.setSortingLayer("PlayerLose");
  root->setActive(false);
  RenderSystem rs;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 750, 1334, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  rs.render(r, {&scene});
  auto order = rs.lastDrawOrder();
  std::vector<std::string> names;
  for (auto* x : order) names.push_back(x->node().name());
  EXPECT_EQ(names, (std::vector<std::string>{"Back", "StageCanvas", "Model"}));
  releaseRenderResources(r);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(surface);
}
