#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <nlohmann/json.hpp>

#include "engine/motion/Particles.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Node.h"

using namespace eng;

namespace {
void run(Node& root, float seconds, float dt = 0.02f) {
  for (float t = 0; t < seconds - 1e-6f; t += dt) root.update(dt);
}
}  // namespace

TEST(Particles, BurstsAndRateEmitTheRightCountsAndDieAfterTheirLifetime) {
  Node root("root");
  auto& ps = root.addComponent<ParticleSystem>();
  ps.playOnAwake = false;
  ps.duration = 1.f;
  ps.startLifetime = 0.5f;
  ps.bursts = {{0.f, 10}, {0.5f, 5}};
  ps.rateOverTime = 20.f;
  ps.play();
  root.update(0.02f);
  EXPECT_EQ(ps.particleCount(), 10u);  // the burst at 0, rate has not added a whole particle yet
  run(root, 0.48f);
  // 0.5 s: the first burst still alive (age < lifetime until just now), plus ~10 from the rate
  EXPECT_GE(ps.particleCount(), 14u);
  run(root, 1.2f);
  EXPECT_FALSE(ps.isPlaying());  // one non-looping cycle
  EXPECT_EQ(ps.particleCount(), 0u);
}

TEST(Particles, LoopingSystemRepeatsBurstsEachCycleAndRespectsTheCap) {
  Node root("root");
  auto& ps = root.addComponent<ParticleSystem>();
  ps.playOnAwake = false;
  ps.looping = true;
  ps.duration = 0.5f;
  ps.startLifetime = 10.f;
  ps.bursts = {{0.f, 3}};
  ps.maxParticles = 100;
  ps.play();
  run(root, 2.01f);  // cycles start at 0, 0.5, 1.0, 1.5, 2.0
  EXPECT_EQ(ps.particleCount(), 15u);
  ps.maxParticles = 16;
  run(root, 2.0f);
  EXPECT_EQ(ps.particleCount(), 16u);
  ps.stop(true);
  EXPECT_EQ(ps.particleCount(), 0u);
}

TEST(Particles, GravityPullsDownAndWorldSpaceParticlesStayWhenTheEmitterMoves) {
  Node root("root");
  Node& e = root.createChild("emitter");
  auto& ps = e.addComponent<ParticleSystem>();
  ps.playOnAwake = false;
  ps.startSpeed = 0.f;
  ps.startLifetime = 5.f;
  ps.gravity = 2.f;
  ps.emit(1);
  e.setLocalPosition({3, 0});
  run(root, 1.0f);
  ASSERT_EQ(ps.particleCount(), 1u);
  const Particle& p = ps.particles()[0];
  EXPECT_NEAR(p.position.x, 0.f, 1e-4f);  // born at the old place, world space
  EXPECT_NEAR(p.position.y, -1.0f, 0.05f);  // ~ g t^2 / 2
}

TEST(Particles, SameSeedGivesSameParticlesAndTheyDraw) {
  auto positions = [](uint64_t seed) {
    eng::random().seed(seed);
    Node root("root");
    auto& ps = root.addComponent<ParticleSystem>();
    ps.playOnAwake = false;
    ps.shape = EmitShape::Circle;
    ps.startSpeed = MinMax(0.5f, 2.f);
    ps.startSize = 0.5f;
    ps.play();
    ps.emit(20);
    run(root, 0.2f);
    std::vector<float> out;
    for (auto& p : ps.particles()) out.push_back(p.position.x);
    return out;
  };
  EXPECT_EQ(positions(7), positions(7));
  EXPECT_NE(positions(7), positions(8));

  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 750, 1334, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  {
    Node root("root");
    auto& ps = root.addComponent<ParticleSystem>();
    ps.playOnAwake = false;
    ps.startSpeed = 0.f;
    ps.startSize = 1.f;  // 100 px wide dot at the canvas centre
    ps.startColorA = ps.startColorB = Color{1, 0, 0, 1};
    ps.emit(1);
    RenderSystem rs;
    rs.render(sdl, {&root});
    uint32_t centre = static_cast<uint32_t*>(surface->pixels)[667 * (surface->pitch / 4) + 375];
    EXPECT_GT((centre >> 16) & 0xff, 200u);  // red where the dot is
    uint32_t far = static_cast<uint32_t*>(surface->pixels)[100 * (surface->pitch / 4) + 100];
    EXPECT_EQ((far >> 16) & 0xff, 0u);
  }
  releaseRenderResources(sdl);
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

TEST(Particles, SceneFieldsLoadBeforeTheSystemJoinsANode) {
  // Scene files hand fields over before the component is attached: an unknown value must not
  // reach for the node.
  ParticleSystem ps;
  ps.load(nlohmann::json::parse(R"({"shape": "hexagon", "bursts": [{"time": 0.5, "count": 3}, {"count": 2}],
                                    "startSize": [0.1, 0.3], "sortingLayer": "Effect"})"));
  EXPECT_EQ(ps.shape, EmitShape::Point);
  ASSERT_EQ(ps.bursts.size(), 2u);
  EXPECT_FLOAT_EQ(ps.bursts[0].time, 0.f);  // sorted by time
  EXPECT_FLOAT_EQ(ps.startSize.max, 0.3f);
}
