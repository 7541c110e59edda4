/*
 * Checks small screen components by their visible effect: which button a tap reaches, where a
 * particle burst starts, and what animation events do to a node. Each test builds only the nodes
 * it needs, then moves time on by hand with frames, simulate or update, since the components act
 * when they start or as time passes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../ui/UiFixture.h"
#include "engine/motion/Animator.h"
#include "engine/motion/Particles.h"
#include "engine/render/Texture.h"
#include "game/match/screen/parts/ScreenParts.h"

using namespace eng;
using eng::testui::UiTest;
using stylora::DisableObject;
using stylora::ParticleController;
using stylora::RaycastWithAlpha;
using stylora::StartButton;

TEST_F(UiTest, RaycastWithAlphaTakesTapsOnlyWhereThePictureIsAtLeastHalfOpaque) {
  int under = 0, shape = 0;
  // Lies beneath the shape and is larger, so it catches the taps the shape lets through.
  button(*root, "Under", {400, 400}, {}, &under);
  Button& b = button(*root, "Shape", {200, 100}, {}, &shape);
  // Four columns across the picture: opaque, 60 %, 40 %, clear.
  auto tex = std::make_shared<Texture>(4, 1);
  // 0.6 and 0.4 sit on either side of the one-half threshold.
  const float alphas[] = {1.f, 0.6f, 0.4f, 0.f};
  for (int x = 0; x < 4; ++x) tex->setPixel(x, 0, {1, 1, 1, alphas[x]});
  tex->apply();
  b.node().getComponent<UiImage>()->setSprite(Sprite::create(tex));
  b.node().addComponent<RaycastWithAlpha>();
  frames(1);  // it sets the threshold when it starts

  const Vec2 c = centre(b.node());
  struct Case {
    float dx;
    // The 200-wide button shows four columns of 50, so these offsets from the centre hit the
    // middle of each column.
    bool reachesShape;
  } cases[] = {{-75, true}, {-25, true}, {25, false}, {75, false}};
  for (const Case& k : cases) {
    // The counters run on through all the cases, so each case compares against their values before
    // its tap.
    int u = under, s = shape;
    tap(c + Vec2{k.dx, 0});
    EXPECT_EQ(shape - s, k.reachesShape ? 1 : 0) << "column at " << k.dx;
    EXPECT_EQ(under - u, k.reachesShape ? 0 : 1) << "column at " << k.dx;
  }
}

TEST(ParticleController, TheDressUpSparkleStartsAfreshWhereTheNewItemIs) {
  Node scene("GamePlay");
  Node& sparkle = scene.createChild("Sparkle");
  auto& p = sparkle.addComponent<ParticleSystem>();
  p.playOnAwake = false;
  p.bursts = {{0.f, 10}};
  // Far longer than the 0.1 s simulated below, so the first ten sparks are still alive when the
  // second item arrives.
  p.startLifetime = 5.f;
  auto pc = std::make_unique<ParticleController>();
  // The path is loaded before the component joins the scene, so it is already set when the
  // component wakes.
  pc->load({{"dressUpParticle", "/Sparkle"}});
  ParticleController* ctl = pc.get();
  scene.createChild("Controllers").addComponent(std::move(pc));
  ASSERT_EQ(ParticleController::instance(), ctl);

  ctl->PlayDressUpParticle({1.f, 2.f}, {0.5f, 0.8f});
  p.simulate(0.1f);
  ASSERT_EQ(p.particleCount(), 10u);
  // A second item before the first burst died: the old sparks go, the new burst is at the new item.
  ctl->PlayDressUpParticle({-1.f, 0.5f}, {2.f, 3.f});
  // Zero because the old sparks were cleared and the new burst is not emitted until time moves on.
  EXPECT_EQ(p.particleCount(), 0u);
  EXPECT_TRUE(p.isPlaying());
  EXPECT_EQ(sparkle.position().x, -1.f);
  EXPECT_EQ(sparkle.position().y, 0.5f);
  EXPECT_EQ(p.shapeScale.x, 2.f);
  EXPECT_EQ(p.shapeScale.y, 3.f);
  // Effects the scene does not have are simply not played.
  ctl->PlayModelAppear();
  ctl->PlayCompetitorAppear();
  ctl->PlayBuyComplete();
}

TEST(ScreenParts, AnimationEventsHideTheObjectAndPlayTheButtonsEffect) {
  AnimatorController c;
  ASSERT_TRUE(AnimatorController::fromJson(nlohmann::json::parse(R"({
    "default": "Pop",
    "clips": {"Pop": {"length": 1.0, "events": [{"time": 0.3, "function": "PlayParticle"},
                                                  {"time": 0.9, "function": "Disable"}]}},
    "states": [{"name": "Pop"}], "transitions": []})"),
                                           c));
  Node scene("Menu");
  Node& button = scene.createChild("StartButton");
  Node& glow = button.createChild("Glow");
  auto& fx = glow.addComponent<ParticleSystem>();
  // Left off so that only the animation event can start the effect.
  fx.playOnAwake = false;
  auto sb = std::make_unique<StartButton>();
  sb->load({{"particle", "Glow"}});
  button.addComponent(std::move(sb));
  button.addComponent<DisableObject>();
  button.addComponent<Animator>(std::move(c));

  // Stops between the events: 0.5 s is past PlayParticle at 0.3 s but short of Disable at 0.9 s.
  for (int i = 0; i < 30; ++i) scene.update(1.f / 60.f);  // 0.5 s
  EXPECT_TRUE(fx.isPlaying());
  EXPECT_TRUE(button.activeSelf());
  // Brings the clip to about 1.0 s, past the Disable event.
  for (int i = 0; i < 30; ++i) scene.update(1.f / 60.f);
  EXPECT_FALSE(button.activeSelf());
}
