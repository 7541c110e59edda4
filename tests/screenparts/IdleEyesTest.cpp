#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Random.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "game/match/screen/parts/IdleEyes.h"

using namespace eng;
using stylora::EyeBlink;
using stylora::EyeMotion;

namespace {

// A face as the match scene holds it: the moving lens, the opening layers with their mask, the
// eyelid, and the two eye components on the model.
struct Face {
  std::unique_ptr<Node> model = std::make_unique<Node>("Player");
  Node* lens = nullptr;
  Node* socket = nullptr;
  SpriteRenderer* whites = nullptr;
  SpriteRenderer* lid = nullptr;
  EyeBlink* blink = nullptr;
  EyeMotion* motion = nullptr;

  // Fixed ranges make the timing exact; `spread` widens every range so each one is really drawn.
  explicit Face(std::vector<Vec2> targets = {{0.03f, 0.f}}, bool spread = false) {
    lens = &model->createChild("Lens");
    lens->addComponent<SpriteRenderer>();
    lens->setLocalPosition({0.f, 4.73f});
    Node& eyes = model->createChild("Eyes");
    socket = &eyes.createChild("Socket");
    socket->addComponent<SpriteMask>();
    whites = &socket->createChild("Whites").addComponent<SpriteRenderer>();
    lid = &eyes.createChild("Lids").addComponent<SpriteRenderer>();
    lid->setColor({1, 1, 1, 0});

    // Fields first, then the node, as a scene file wakes a component.
    auto b = std::make_unique<EyeBlink>();
    b->load({{"eyeBlink", "Eyes/Lids"},
             {"repeatOne", spread ? nlohmann::json{1, 3} : nlohmann::json{2, 2}},
             {"repeatTime", spread ? nlohmann::json{0.5, 2.5} : nlohmann::json{1, 1}},
             {"duration", 0.2}});
    blink = b.get();
    model->addComponent(std::move(b));
    auto m = std::make_unique<EyeMotion>();
    nlohmann::json t = nlohmann::json::array();
    for (Vec2 v : targets) t.push_back({v.x, v.y});
    m->load({{"eye", "Lens"}, {"socket", "Eyes/Socket"}, {"targets", t}, {"moveTimeTo", 0.2},
             {"moveTimeBack", 0.2}, {"stayTime", 1.0},
             {"minTime", spread ? nlohmann::json{1, 3} : nlohmann::json{2, 2}}});
    motion = m.get();
    model->addComponent(std::move(m));
  }
  // Runs the model's frames; `each` runs once a frame before it.
  void run(float seconds, const std::function<void()>& each = {}) {
    const float dt = 1.f / 60.f;
    for (int i = 0, n = int(seconds * 60.f + 0.5f); i < n; ++i) {
      if (each) each();
      model->update(dt);
    }
  }
};

}  // namespace

TEST(IdleEyes, SeededGameplayDrawsAreTheSameWhetherTheEyesRunOrNot) {
  // What a seeded match draws, frame by frame (opponent, items, countdown), with nothing else running.
  auto gameplayDraws = [](Face* face) {
    eng::random().seed(1234);
    std::vector<int> draws;
    auto draw = [&] { draws.push_back(eng::random().range(0, 1000000)); };
    if (face) face->run(40.f, draw);
    else
      for (int i = 0; i < 40 * 60; ++i) draw();
    return draws;
  };
  const std::vector<int> alone = gameplayDraws(nullptr);

  Face face({{0.03f, 0.f}, {-0.03f, 0.f}, {0.02f, 0.01f}}, true);
  float maxLid = 0.f;
  std::vector<Vec2> looks;
  auto watch = [&] {
    maxLid = std::max(maxLid, face.blink->lidAlpha());
    Vec2 p = face.lens->localPosition();
    if (looks.empty() || (p - looks.back()).length() > 0.005f) looks.push_back(p);
  };
  eng::random().seed(1234);
  std::vector<int> withEyes;
  face.run(40.f, [&] {
    watch();
    withEyes.push_back(eng::random().range(0, 1000000));
  });
  EXPECT_EQ(withEyes, alone);
  // ...and the eyes did draw: they blinked and looked around more than one way.
  EXPECT_GT(maxLid, 0.9f);
  EXPECT_GT(looks.size(), 4u);
}

TEST(IdleEyes, ABurstBlinksItsCountAndStoppingOpensTheEyeAtOnce) {
  Face face;
  face.motion->StopEyeMotion();
  // Count the lid's closings over 1.5 s: the first burst comes after 1 s and blinks exactly twice.
  int closings = 0;
  bool shut = false;
  face.run(1.5f, [&] {
    bool now = face.blink->lidAlpha() > 0.8f;
    if (now && !shut) ++closings;
    shut = now;
  });
  EXPECT_EQ(closings, 2);
  EXPECT_FLOAT_EQ(face.blink->lidAlpha(), 0.f) << "the burst is over: the eye is open";

  // Stopped half-way through a blink, the lid lifts at once and no burst follows.
  face.run(1.0f - 0.5f + 0.05f);  // into the next burst's first blink
  ASSERT_GT(face.blink->lidAlpha(), 0.f);
  face.blink->StopEyeBlink();
  EXPECT_FLOAT_EQ(face.blink->lidAlpha(), 0.f);
  face.run(5.f, [&] { ASSERT_FLOAT_EQ(face.blink->lidAlpha(), 0.f); });

  face.blink->RestartEyeBlink();
  float maxLid = 0.f;
  face.run(1.5f, [&] { maxLid = std::max(maxLid, face.blink->lidAlpha()); });
  EXPECT_GT(maxLid, 0.9f) << "blinking again after the restart";
}

TEST(IdleEyes, TheEyeGlancesAfterFiveSecondsComesBackBlinkingAndStopsAtRest) {
  Face face;
  face.blink->StopEyeBlink();  // only the burst the glance asks for may shut the lid
  const Vec2 rest{0.f, 4.73f}, away{0.03f, 4.73f};
  auto* lensRenderer = face.lens->getComponent<SpriteRenderer>();
  EXPECT_TRUE(face.socket->activeSelf());
  EXPECT_EQ(lensRenderer->maskInteraction(), MaskInteraction::VisibleInsideMask);

  face.run(4.9f);
  EXPECT_NEAR(face.lens->localPosition().x, rest.x, 1e-5f) << "no glance during the entrance";
  face.run(0.4f);  // 5 s + the 0.2 s move
  EXPECT_NEAR(face.lens->localPosition().x, away.x, 1e-4f);
  face.run(1.15f);  // held for stayTime + moveTimeTo from the start of the move, then back over 0.2 s
  EXPECT_NEAR(face.lens->localPosition().x, rest.x, 1e-4f);
  EXPECT_TRUE(face.blink->burstRunning() || face.blink->lidAlpha() > 0.f) << "one burst on the way back";

  // Stopped in the middle of the next glance: at rest at once, drawn whole again, no more glances.
  face.run(2.05f);
  ASSERT_GT(face.lens->localPosition().x, rest.x + 0.005f);
  face.motion->StopEyeMotion();
  EXPECT_EQ(face.lens->localPosition().x, rest.x);
  EXPECT_FALSE(face.socket->activeSelf());
  EXPECT_EQ(lensRenderer->maskInteraction(), MaskInteraction::None);
  face.run(10.f, [&] { ASSERT_EQ(face.lens->localPosition().x, rest.x); });

  // A restart glances at once; a second restart does not cut that glance short.
  face.motion->RestartEyeMotion();
  EXPECT_TRUE(face.socket->activeSelf());
  face.run(0.5f);
  face.motion->RestartEyeMotion();
  face.run(0.1f);
  EXPECT_NEAR(face.lens->localPosition().x, away.x, 1e-4f);
}

TEST(IdleEyes, TheOpeningFollowsTheLensWhereverAndHoweverTheWardrobeShowsIt) {
  Face face;
  auto* lens = face.lens->getComponent<SpriteRenderer>();
  auto* mask = face.socket->getComponent<SpriteMask>();
  face.run(0.1f);
  EXPECT_EQ(face.whites->color().a, 0.f) << "no lens picture yet: nothing to frame";

  // The model's defaults arrive: the lens gets its picture, its place and its layer, and fades in
  // with the entrance; the opening's layers and the lid fade with it.
  lens->setSprite(Sprite::create(std::make_shared<Texture>(4, 4)));
  face.lens->setLocalPosition({0.f, 5.11f});
  lens->setSortingLayer("Default");
  lens->setSortingOrder(32);
  lens->setColor({1, 1, 1, 0.25f});
  face.run(0.1f);
  EXPECT_FLOAT_EQ(face.whites->color().a, 0.25f);
  EXPECT_TRUE(mask->covers(lens->sortValue()));
  EXPECT_FALSE(mask->covers({lens->sortValue().layer, 31})) << "the whites below the lens stay unclipped";
  float maxLid = 0.f;
  face.run(1.4f, [&] { maxLid = std::max(maxLid, face.blink->lidAlpha()); });  // the first burst
  EXPECT_GT(maxLid, 0.2f);
  EXPECT_LE(maxLid, 0.25f + 1e-6f) << "a lid never shows more than the eye it closes (the motion's lens)";
  lens->setColor({1, 1, 1, 1});

  // Every glance and the stop come back to the lens's new place, not to where it woke.
  face.run(4.f);  // 5.6 s: looking away
  EXPECT_NEAR(face.lens->localPosition().x, 0.03f, 1e-4f);
  EXPECT_NEAR(face.lens->localPosition().y, 5.11f, 1e-4f);
  face.run(1.2f);
  EXPECT_NEAR(face.lens->localPosition().y, 5.11f, 1e-4f);
  EXPECT_NEAR(face.lens->localPosition().x, 0.f, 1e-4f);
  // Placed again mid-glance (a lens put on): the glance carries on around the new place.
  face.run(2.1f);
  face.lens->setLocalPosition({0.f, 6.f});
  face.motion->StopEyeMotion();
  EXPECT_EQ(face.lens->localPosition().y, 6.f);
  EXPECT_EQ(face.lens->localPosition().x, 0.f);
  // Placed while stopped (a lens taken off in the make-up room): the restart glances from there.
  face.lens->setLocalPosition({0.f, 5.5f});
  face.motion->RestartEyeMotion();
  face.run(0.3f);
  EXPECT_NEAR(face.lens->localPosition().x, 0.03f, 1e-4f);
  EXPECT_NEAR(face.lens->localPosition().y, 5.5f, 1e-4f);
}
