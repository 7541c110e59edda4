#pragma once
// Tweens: a value moved from where it is to where it should be over a duration, with an ease.
// Every moving, scaling and fading element of the game goes through here. A tween reads its start
// value when it begins (after its delay), so chained tweens continue from wherever the previous
// one left the value. Tweens tied to a node die with it; killTweensOf stops them on purpose.
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/motion/Ease.h"

namespace eng {

class Node;
struct TweenState;

enum class LoopType { Restart, Yoyo };
// How a path goes through its waypoints: straight segments, or a smooth curve through every point.
enum class PathMode { Linear, CatmullRom };

// A handle; copies share the same tween. An empty handle ignores every call.
class Tween {
public:
  Tween() = default;
  explicit Tween(std::shared_ptr<TweenState> s) : s_(std::move(s)) {}

  Tween& ease(Ease e, float overshoot = 1.70158f);
  Tween& delay(float seconds);
  // count < 0 loops forever; count 1 is a single play.
  Tween& loops(int count, LoopType type = LoopType::Restart);
  // Runs on real time, so it keeps moving while the game clock is paused (a full-screen ad).
  Tween& unscaled(bool on = true);
  Tween& onComplete(std::function<void()> fn);
  Tween& onUpdate(std::function<void()> fn);
  // Ties the tween to a node: killed when the node is destroyed, found by killTweensOf.
  Tween& target(Node* node);

  // Stops the tween; with complete it jumps to the end value and runs onComplete first.
  void kill(bool complete = false);
  bool active() const;
  explicit operator bool() const { return s_ != nullptr; }

private:
  std::shared_ptr<TweenState> s_;
};

class TweenManager {
public:
  // dt is game time, unscaledDt real time; the frame loop calls it once per frame.
  void update(float dt, float unscaledDt);
  Tween add(std::shared_ptr<TweenState> state);
  int killTweensOf(const Node* target, bool complete = false);
  void killAll();
  size_t activeCount() const;

private:
  void watch(Node* node);
  std::vector<std::shared_ptr<TweenState>> tweens_;
  std::vector<std::shared_ptr<TweenState>> added_;  // started during an update: run from the next one
  std::unordered_map<const Node*, int> watched_;
  bool updating_ = false;
  friend class Tween;
};

// The one tween runner of the program.
TweenManager& tweens();

// Generic tweens over any getter and setter.
Tween tweenFloat(std::function<float()> get, std::function<void(float)> set, float to, float duration);
Tween tweenVec2(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to, float duration);
Tween tweenColor(std::function<Color()> get, std::function<void(Color)> set, Color to, float duration);
// A fixed start, for values that have no getter ("count from 0 to 250").
Tween tweenValue(float from, float to, float duration, std::function<void(float)> set);

// Node transforms; each is tied to the node.
Tween tweenMove(Node& node, Vec2 worldTo, float duration);
Tween tweenMoveLocal(Node& node, Vec2 localTo, float duration);
Tween tweenMoveX(Node& node, float worldX, float duration);
Tween tweenMoveY(Node& node, float worldY, float duration);
Tween tweenScale(Node& node, Vec2 to, float duration);
Tween tweenScale(Node& node, float uniform, float duration);
Tween tweenRotate(Node& node, float degrees, float duration);
// From the node's position through the waypoints (world, or local with localSpace), at an even speed.
Tween tweenPath(Node& node, std::vector<Vec2> waypoints, float duration, PathMode mode = PathMode::Linear,
                bool localSpace = false);

int killTweensOf(const Node* target, bool complete = false);

// The point at fraction t (0..1) of the path's length; exposed for flight curves and tests.
Vec2 samplePath(const std::vector<Vec2>& points, float t, PathMode mode);

}  // namespace eng
