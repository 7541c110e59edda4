/*
 * Feeds hand-made SDL events to the shared Input object and checks the single pointer and the back
 * action it derives from them, then checks collider point queries and trigger contacts on small
 * node trees. Press and release edges and the event list build up until endFrame clears them, so
 * each test decides where a frame ends. Input and the contact list outlive a single test, so the
 * input fixture resets the first and the contact test resets the second.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/input/Collider.h"
#include "engine/input/Input.h"

using namespace eng;

namespace {

// SDL_Event is a union, so the position has to go into the member that matches the type: motion
// for moves, button for presses and releases.
SDL_Event mouse(uint32_t type, int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

// SDL itself reports touches as fractions of the window, but these tests pass positions such as
// 300, 400 and expect them back unchanged, so Input must receive coordinates that are already
// converted.
SDL_Event finger(uint32_t type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

class InputTest : public ::testing::Test {
protected:
  // Without the reset, a finger still down at the end of one test would make the next test's touch
  // a second finger.
  void SetUp() override { input().reset(); }
  Input& in() { return input(); }
};

}  // namespace

TEST_F(InputTest, PressDragReleaseIsOnePointerAndAFrameKeepsBothEdges) {
  in().handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
  in().handleEvent(mouse(SDL_MOUSEMOTION, 120, 260));
  in().handleEvent(mouse(SDL_MOUSEBUTTONUP, 130, 300));
  EXPECT_TRUE(in().pressedThisFrame());
  EXPECT_TRUE(in().releasedThisFrame()) << "a quick tap inside one frame is not lost";
  EXPECT_FALSE(in().pointerDown());
  EXPECT_EQ(in().pressPosition(), (Vec2{100, 200}));
  EXPECT_EQ(in().pointerPosition(), (Vec2{130, 300}));
  // One entry each for press, move and release; the edges and the list are read before endFrame
  // because it clears both.
  ASSERT_EQ(in().pointerEvents().size(), 3u);
  in().endFrame();
  EXPECT_FALSE(in().pressedThisFrame());
  EXPECT_TRUE(in().pointerEvents().empty());
  // Right button and the mouse events SDL makes up from touches are not the pointer.
  EXPECT_FALSE(in().handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT)));
  SDL_Event synthetic = mouse(SDL_MOUSEBUTTONDOWN, 5, 5);
  // SDL marks mouse events it derives from touches with this id. Taking them as well would count
  // one touch twice, once as a finger and once as a mouse.
  synthetic.button.which = SDL_TOUCH_MOUSEID;
  EXPECT_FALSE(in().handleEvent(synthetic));
  EXPECT_FALSE(in().pointerDown());
}

TEST_F(InputTest, OnlyTheFirstFingerCounts) {
  in().handleEvent(finger(SDL_FINGERDOWN, 1, 300, 400));
  in().handleEvent(finger(SDL_FINGERDOWN, 2, 600, 100));   // a second finger: ignored
  in().handleEvent(finger(SDL_FINGERMOTION, 2, 650, 120));
  in().handleEvent(finger(SDL_FINGERUP, 2, 650, 120));
  EXPECT_TRUE(in().pointerDown());
  EXPECT_EQ(in().pointerPosition(), (Vec2{300, 400}));
  in().handleEvent(finger(SDL_FINGERMOTION, 1, 310, 420));
  in().handleEvent(finger(SDL_FINGERUP, 1, 310, 420));
  EXPECT_FALSE(in().pointerDown());
  // All three come from finger 1: down, motion and up. The three events of finger 2 added nothing.
  EXPECT_EQ(in().pointerEvents().size(), 3u);
  in().endFrame();
  in().handleEvent(finger(SDL_FINGERDOWN, 2, 10, 10));  // a new touch may use any finger
  EXPECT_TRUE(in().pointerDown());
}

TEST_F(InputTest, EscapeAndBackKeyArriveAsOneBackEvent) {
  int backs = 0;
  int id = in().backListeners.add([&] { ++backs; });
  // Each key is sent twice, first as a fresh press and then as a repeat, so four events must give
  // two calls.
  for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_AC_BACK}) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    in().handleEvent(e);
    e.key.repeat = 1;  // a held key does not repeat the back action
    in().handleEvent(e);
  }
  EXPECT_EQ(backs, 2);
  EXPECT_TRUE(in().backPressed());
  // The listener holds a reference to the local counter while Input lives on, so it has to go
  // before this test returns.
  in().backListeners.remove(id);
}

TEST(Colliders, PointQueriesRespectShapeTransformAndLayers) {
  Node root("root");
  Node& box = root.createChild("Box");
  box.setLocalPosition({2, 0});
  // The rotation decides two cases below. Point (2.9, 0) is 0.9 from the centre, inside the
  // unrotated half width of 1, but turned back by 45 degrees it is about (0.64, -0.64), past the
  // half height of 0.5. Point (2.6, 0.6) turns back to about (0.85, 0) and is inside.
  box.setLocalRotation(45);
  auto& b = box.addComponent<BoxCollider2D>();
  b.size = {2, 1};
  b.layer = 3;
  Node& circle = root.createChild("Circle");
  circle.setLocalPosition({-2, 0});
  circle.setLocalScale({2, 2});
  circle.addComponent<CircleCollider2D>().radius = 0.5f;  // world radius 1
  Node& poly = root.createChild("L");
  auto& p = poly.addComponent<PolygonCollider2D>();
  // The bar covers y 3 to 4 and the leg x 0 to 1. Point (2, 2.5) is inside the bounding box but in
  // neither part, so a test against the bounds alone would wrongly hit.
  p.points = {{0, 2}, {1, 2}, {1, 3}, {3, 3}, {3, 4}, {0, 4}};  // an L, not convex
  p.layer = 5;

  struct Case { Vec2 point; uint32_t mask; const Collider2D* want; } cases[] = {
      {{2, 0}, physics2d::kAllLayers, &b},
      {{2.6f, 0.6f}, physics2d::kAllLayers, &b},     // along the rotated long side
      {{2.9f, 0}, physics2d::kAllLayers, nullptr},    // outside once rotated
      {{2, 0}, physics2d::layerBit(0), nullptr},      // wrong layer
      {{-2.9f, 0}, physics2d::kAllLayers, circle.getComponent<Collider2D>()},
      {{0.5f, 3.5f}, physics2d::layerBit(5), &p},
      {{2, 2.5f}, physics2d::kAllLayers, nullptr},    // inside the L's notch
  };
  for (auto& c : cases)
    EXPECT_EQ(physics2d::overlapPoint(c.point, c.mask), c.want) << c.point.x << "," << c.point.y;
  circle.setActive(false);
  EXPECT_EQ(physics2d::overlapPoint({-2.9f, 0}), nullptr) << "inactive colliders are not hit";
}

namespace {
// Logs its own node's name, then + for enter or - for exit, then the other node's name. The log is
// borrowed and must outlive the component.
struct Recorder : Component, TriggerHandler {
  std::vector<std::string>* log;
  explicit Recorder(std::vector<std::string>* l) : log(l) {}
  void onTriggerEnter2D(Collider2D& o) override { log->push_back(node().name() + "+" + o.node().name()); }
  void onTriggerExit2D(Collider2D& o) override { log->push_back(node().name() + "-" + o.node().name()); }
};
}  // namespace

TEST(Colliders, TriggerContactsReportEnterOnceAndExit) {
  physics2d::resetContacts();
  // Declared before root so that it is destroyed after the recorders that point to it.
  std::vector<std::string> log;
  Node root("root");
  Node& cursor = root.createChild("Cursor");
  auto& cc = cursor.addComponent<CircleCollider2D>();
  cc.radius = 0.2f;
  cc.isTrigger = true;
  cursor.addComponent<Recorder>(&log);
  Node& target = root.createChild("Lips");
  target.setLocalPosition({1, 0});
  target.addComponent<BoxCollider2D>().size = {0.5f, 0.5f};
  target.addComponent<Recorder>(&log);
  Node& solid = root.createChild("Solid");  // two non-triggers never report
  solid.addComponent<BoxCollider2D>();
  solid.setLocalPosition({1, 0});

  physics2d::updateContacts();
  EXPECT_TRUE(log.empty());
  cursor.setLocalPosition({0.9f, 0.1f});
  physics2d::updateContacts();
  physics2d::updateContacts();  // still touching: no second enter
  // Solid has no recorder, so its contact gives one line instead of two. Lips and Solid share a
  // position, but neither is a trigger, so they form no pair.
  EXPECT_EQ(log, (std::vector<std::string>{"Cursor+Lips", "Lips+Cursor", "Cursor+Solid"}));
  log.clear();
  cursor.setLocalPosition({5, 5});
  physics2d::updateContacts();
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "Cursor-Lips");
  // Disabling a collider mid-contact ends it for the other side.
  log.clear();
  cursor.setLocalPosition({1, 0});
  physics2d::updateContacts();
  log.clear();
  // No updateContacts follows, so the exit has to come from the deactivation itself.
  target.setActive(false);
  EXPECT_NE(std::find(log.begin(), log.end(), "Cursor-Lips"), log.end());
  physics2d::resetContacts();
}
