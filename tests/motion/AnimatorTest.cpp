/*
 * Steps an Animator, built from a JSON controller, by updating its node with chosen time steps,
 * and compares state, node values and events with figures that follow from the JSON. Events are
 * observed through a receiver component on the same node or a handler registered by name. The last
 * case feeds the parser malformed data.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/motion/Animator.h"

using namespace eng;

namespace {
// Appear gives no length. Its last key and its events sit at 0.5 s, and the first test expects
// Idle again by 0.55 s, so exitTime 1.0 means the whole clip, not one second.
const char* kController = R"({
  "default": "Idle",
  "clips": {
    "Idle": {"length": 1.0, "loop": true, "events": [{"time": 0.5, "function": "Blink"}]},
    "Appear": {"curves": [{"path": "Body", "property": "scale.x", "keys": [[0, 0], [0.5, 1]]},
                          {"path": "Body", "property": "active", "keys": [[0, 0], [0.1, 1]]}],
               "events": [{"time": 0.5, "function": "PossitionChanged", "int": 2},
                          {"time": 0.5, "function": "AcceptChangeScreen"}]}
  },
  "states": [{"name": "Idle"}, {"name": "Appear"}],
  "transitions": [{"from": "Any", "to": "Appear", "trigger": "Appear"},
                  {"from": "Appear", "to": "Idle", "exitTime": 1.0}]
})";

struct Receiver : Component, AnimationEventReceiver {
  std::vector<std::string> calls;
  bool onAnimationEvent(std::string_view f, std::optional<int> arg) override {
    calls.push_back(std::string(f) + (arg ? "(" + std::to_string(*arg) + ")" : ""));
    return true;
  }
};

// The node owns the Animator, so the reference must not outlive the node. EXPECT is used because
// gtest's ASSERT macros need a void function.
Animator& makeAnimator(Node& n) {
  AnimatorController c;
  EXPECT_TRUE(AnimatorController::fromJson(nlohmann::json::parse(kController), c));
  return n.addComponent<Animator>(std::move(c));
}
}  // namespace

TEST(Animator, TriggerPlaysClipFiresEventsAndReturnsOnExitTime) {
  Node root("model");
  Node& body = root.createChild("Body");
  body.setActive(false);
  auto& rec = root.addComponent<Receiver>();
  Animator& anim = makeAnimator(root);
  root.update(0.f);
  EXPECT_EQ(anim.currentState(), "Idle");

  anim.setTrigger("Appear");
  root.update(0.f);
  EXPECT_EQ(anim.currentState(), "Appear");
  EXPECT_FALSE(anim.isTriggerSet("Appear"));  // consumed by the transition
  // 0.25 s is halfway between the scale keys at 0 and 0.5, hence 0.5; the active key at 0.1 has
  // passed.
  root.update(0.25f);
  EXPECT_TRUE(body.activeSelf());
  EXPECT_NEAR(body.localScale().x, 0.5f, 1e-5f);
  root.update(0.3f);  // crosses 0.5: both events once, in order; the clip ends and Idle resumes
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"PossitionChanged(2)", "AcceptChangeScreen"}));
  EXPECT_EQ(anim.currentState(), "Idle");
  // Idle has no curves, so the last scale written by Appear stays.
  EXPECT_FLOAT_EQ(body.localScale().x, 1.f);
}

TEST(Animator, LoopingClipFiresItsEventOncePerCycleEvenOnLongFrames) {
  Node root("n");
  int blinks = 0;
  Animator& anim = makeAnimator(root);
  anim.on("Blink", [&](std::optional<int>) { ++blinks; });
  root.update(0.f);
  // Blink sits at 0.5 in a 1 s loop, so 3 s crosses 0.5, 1.5 and 2.5; the long frame below crosses
  // 3.5 and 4.5.
  for (int i = 0; i < 100; ++i) root.update(0.03f);  // 3 s
  EXPECT_EQ(blinks, 3);
  root.update(2.0f);  // one long frame over two more cycles
  EXPECT_EQ(blinks, 5);
  anim.pause();
  root.update(1.0f);
  EXPECT_EQ(blinks, 5);
}

TEST(Animator, BadControllerDataIsRejectedWithALogLine) {
  LogCapture log;
  AnimatorController c;
  EXPECT_FALSE(AnimatorController::fromJson(
      nlohmann::json::parse(R"({"clips": {"A": {"curves": [{"property": "wobble"}]}}})"), c, "menu.anim"));
  EXPECT_TRUE(log.contains("menu.anim"));
  EXPECT_FALSE(AnimatorController::fromJson(nlohmann::json::parse("[1]"), c));
}
