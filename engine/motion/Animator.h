#pragma once
// Animators play keyframed clips on a node and its children, switch between states on named
// triggers ("Appear", "ZoomIn", "In", "Out"…) or when a clip ends, and fire events at set times
// that call a named operation on the owner (AcceptChangeScreen, PlayParticle, PossitionChanged(2)).
// Clips and state machines are data (JSON), so timing lives with the scene, not in code.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Fields.h"

namespace eng {

enum class AnimProperty { PosX, PosY, ScaleX, ScaleY, Rotation, ColorR, ColorG, ColorB, ColorA, Active };

struct AnimKey {
  float time = 0.f;
  float value = 0.f;
};

struct AnimCurve {
  std::string path;  // child path from the animator's node; "" is the node itself
  AnimProperty property = AnimProperty::PosX;
  std::vector<AnimKey> keys;  // sorted by time; linear in between, held before the first and after the last
  float evaluate(float t) const;
};

struct AnimEvent {
  float time = 0.f;
  std::string function;
  std::optional<int> intArg;
};

struct AnimClip {
  std::string name;
  float length = 0.f;
  bool loop = false;
  std::vector<AnimCurve> curves;
  std::vector<AnimEvent> events;  // sorted by time
};

struct AnimState {
  std::string name;
  std::string clip;
  float speed = 1.f;
};

struct AnimTransition {
  std::string from;  // a state name, or "Any"
  std::string to;
  std::string trigger;               // empty: taken when the clip reaches exitTime
  std::optional<float> exitTime;     // normalised time (1 = the end of the clip)
};

struct AnimatorController {
  std::map<std::string, AnimClip, std::less<>> clips;
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;
  std::string defaultState;

  // Reads the JSON form; false with a log line naming what was wrong.
  static bool fromJson(const nlohmann::json& j, AnimatorController& out, std::string_view what = "animator");
};

// Components on the animator's node that want its events implement this.
class AnimationEventReceiver {
public:
  virtual ~AnimationEventReceiver() = default;
  // True when the receiver knew the function.
  virtual bool onAnimationEvent(std::string_view function, std::optional<int> intArg) = 0;
};

class Animator : public Cloneable<Animator> {
public:
  Animator() = default;
  explicit Animator(AnimatorController controller) : controller_(std::move(controller)) {}

  void setController(AnimatorController controller);
  const AnimatorController& controller() const { return controller_; }

  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool isTriggerSet(std::string_view name) const;
  // Jumps to a state and plays it from the start (normalizedTime 0) or from a given point.
  void play(std::string_view state, float normalizedTime = 0.f);
  // Stop halts the state machine where it is; resume continues. Pause/resume are the same pair
  // with clearer names at call sites that pause for a pop-up.
  void stop() { playing_ = false; }
  void pause() { playing_ = false; }
  void resume() { playing_ = true; }
  bool playing() const { return playing_; }
  void setSpeed(float s) { speed_ = s; }
  // Plays on real time, so it keeps moving while the game clock is paused (a full-screen ad).
  bool unscaledTime = false;
  float speed() const { return speed_; }

  const std::string& currentState() const { return state_; }
  float normalizedTime() const;

  // A handler by function name; it wins over AnimationEventReceiver components.
  void on(std::string function, std::function<void(std::optional<int>)> handler);

  // Advances by dt seconds (the node's update calls it with game time, or real time when unscaled).
  void advance(float dt);

  void onStart() override;
  void onUpdate(float dt) override;
  // "speed", "unscaledTime", and "controller": a resource name of the clips and states, or the
  // same data inline.
  void fields(FieldList& f) override;

private:
  const AnimState* findState(std::string_view name) const;
  const AnimClip* clipOf(const AnimState* s) const;
  void enter(const AnimState* s, float normalizedTime);
  bool takeTransition();
  void fireEvents(const AnimClip& clip, float from, float to, bool includeFrom);
  void applyPose(const AnimClip& clip, float t);
  void dispatch(const AnimEvent& e);

  AnimatorController controller_;
  std::set<std::string, std::less<>> triggers_;
  std::map<std::string, std::function<void(std::optional<int>)>, std::less<>> handlers_;
  std::string state_;
  float time_ = 0.f;  // seconds into the current state's clip, counting loops
  bool playing_ = true;
  bool entered_ = false;
  float speed_ = 1.f;
};

}  // namespace eng
