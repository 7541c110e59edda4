/*
 * Moves values over time: factory functions pack a getter, a setter and an end value into a shared
 * state, the manager steps it once per update, and the returned handle adjusts or kills that same
 * state. A state waits out its delay, reads its start value once, then applies eased progress
 * until its loops are used up. Ending only marks the state dead; the next pass of update drops it
 * from the list, so callbacks can kill tweens while the list is being walked. Path tweens turn
 * their waypoints into a polyline with running lengths, and progress becomes distance along it.
 */
#include "engine/motion/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace eng {

// Held jointly by the manager's lists and the handles, so a handle kept after the end can still
// ask whether the tween is active.
struct TweenState {
  float duration = 0.f;
  float delay = 0.f;
  Ease ease = Ease::OutQuad;
  float overshoot = 1.70158f;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  bool unscaled = false;
  // Compared by address in killTweensOf; null means tied to no node.
  Node* target = nullptr;

  std::function<void()> begin;       // reads the start value
  std::function<void(float)> apply;  // eased progress 0..1 (beyond for overshoots)
  std::function<void()> onComplete;
  std::function<void()> onUpdate;

  // Sums of many frame deltas: double, so a 1 s tween ends on the frame its second is up.
  double elapsed = 0.0;  // time since the delay ended
  // Time counted against the delay; whatever exceeds it becomes the first slice of elapsed.
  double waited = 0.0;
  bool started = false;
  bool dead = false;
};

// ---- Tween handle ----

Tween& Tween::ease(Ease e, float overshoot) {
  if (s_) { s_->ease = e; s_->overshoot = overshoot; }
  return *this;
}
Tween& Tween::delay(float seconds) {
  if (s_) s_->delay = std::max(0.f, seconds);
  return *this;
}
Tween& Tween::loops(int count, LoopType type) {
  // Zero plays would never count as done in step, which needs loops above 0, so 0 becomes 1.
  // Negative counts stay and run until killed.
  if (s_) { s_->loops = count == 0 ? 1 : count; s_->loopType = type; }
  return *this;
}
Tween& Tween::unscaled(bool on) {
  if (s_) s_->unscaled = on;
  return *this;
}
Tween& Tween::onComplete(std::function<void()> fn) {
  if (s_) s_->onComplete = std::move(fn);
  return *this;
}
Tween& Tween::onUpdate(std::function<void()> fn) {
  if (s_) s_->onUpdate = std::move(fn);
  return *this;
}
Tween& Tween::target(Node* node) {
  if (s_) {
    s_->target = node;
    if (node) tweens().watch(node);
  }
  return *this;
}

// Common ending for natural completion and kill. The dead check makes a second call do nothing, so
// onComplete runs at most once.
static void finish(TweenState& s, bool runComplete) {
  if (s.dead) return;
  if (runComplete) {
    // Completing a tween still in its delay must read the start value first, because apply
    // interpolates from it.
    if (!s.started) {
      s.started = true;
      if (s.begin) s.begin();
    }
    // A yoyo with an even number of plays ends where it began.
    bool endsAtStart = s.loopType == LoopType::Yoyo && s.loops > 0 && s.loops % 2 == 0;
    if (s.apply) s.apply(endsAtStart ? 0.f : 1.f);
  }
  // Marked dead before onComplete, so a callback that kills this tween or its node's tweens does
  // not end it twice.
  s.dead = true;
  if (runComplete && s.onComplete) {
    auto fn = std::move(s.onComplete);
    fn();
  }
}

void Tween::kill(bool complete) {
  if (s_) finish(*s_, complete);
}

bool Tween::active() const { return s_ && !s_->dead; }

// ---- Manager ----

TweenManager& tweens() {
  static TweenManager m;
  return m;
}

Tween TweenManager::add(std::shared_ptr<TweenState> state) {
  (updating_ ? added_ : tweens_).push_back(state);
  return Tween(state);
}

// One listener serves a node however many tweens target it. It removes its own entry, so a later
// node at the same address is watched afresh.
void TweenManager::watch(Node* node) {
  if (watched_.count(node)) return;
  int id = node->destroyListeners.add([this](Node& n) {
    watched_.erase(&n);
    killTweensOf(&n, false);
  });
  watched_[node] = id;
}

static void step(TweenState& s, float dt) {
  if (s.dead) return;
  if (!s.started) {
    s.waited += dt;
    if (s.waited < s.delay) return;
    // Carries the excess over the delay into play: with a 0.5 s delay and 0.48 s waited, a 0.04 s
    // frame starts the tween 0.02 s in.
    dt = float(s.waited - s.delay);
    s.started = true;
    if (s.begin) s.begin();
  }
  s.elapsed += dt;
  // Also keeps the division below away from zero; such a tween ends on its first step after the
  // delay, even when set to loop forever.
  if (s.duration <= 0.f) {
    finish(s, true);
    return;
  }
  double cycles = s.elapsed / s.duration;
  // Frame deltas are floats: a microsecond short of the end is the end.
  bool done = s.loops > 0 && cycles >= double(s.loops) - 1e-6 / s.duration;
  if (done) {
    finish(s, true);
    return;
  }
  // With a 0.5 s duration and 0.8 s elapsed, cycles is 1.6: cycle 1, t 0.6. A yoyo plays odd
  // cycles backwards, giving 0.4.
  int cycle = int(std::floor(cycles));
  float t = float(cycles - double(cycle));
  if (s.loopType == LoopType::Yoyo && (cycle % 2) == 1) t = 1.f - t;
  if (s.apply) s.apply(applyEase(s.ease, t, s.overshoot));
  if (s.onUpdate) s.onUpdate();
}

void TweenManager::update(float dt, float unscaledDt) {
  updating_ = true;
  // Indexed with the size read each time, since a callback may call killAll and empty the list
  // mid-loop.
  for (size_t i = 0; i < tweens_.size(); ++i) {
    auto s = tweens_[i];  // keeps it alive while its callbacks run
    step(*s, s->unscaled ? unscaledDt : dt);
  }
  updating_ = false;
  std::erase_if(tweens_, [](const auto& s) { return s->dead; });
  // Merged only after the loop, so a tween started by a callback does not receive the delta of a
  // frame it did not live through.
  for (auto& s : added_) tweens_.push_back(std::move(s));
  added_.clear();
}

int TweenManager::killTweensOf(const Node* target, bool complete) {
  int n = 0;
  for (auto* list : {&tweens_, &added_})
    for (size_t i = 0; i < list->size(); ++i) {
      // The copy and the index hold up when onComplete adds tweens and the vector reallocates.
      auto s = (*list)[i];
      if (s->target == target && !s->dead) {
        finish(*s, complete);
        ++n;
      }
    }
  return n;
}

void TweenManager::killAll() {
  // Marking comes before clearing so that outstanding handles report inactive. No onComplete runs.
  for (auto& s : tweens_) s->dead = true;
  for (auto& s : added_) s->dead = true;
  tweens_.clear();
  added_.clear();
}

size_t TweenManager::activeCount() const {
  size_t n = 0;
  for (auto& s : tweens_) n += !s->dead;
  for (auto& s : added_) n += !s->dead;
  return n;
}

int killTweensOf(const Node* target, bool complete) { return tweens().killTweensOf(target, complete); }

// ---- Factories ----

static Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
static Color lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Tween tweenFloat(std::function<float()> get, std::function<void(float)> set, float to, float duration) {
  auto s = std::make_shared<TweenState>();
  // Shared by both lambdas: begin writes the start value, apply reads it on each step.
  auto start = std::make_shared<float>(0.f);
  s->duration = duration;
  s->begin = [get, start] { *start = get(); };
  s->apply = [set, start, to](float t) { set(*start + (to - *start) * t); };
  return tweens().add(s);
}

Tween tweenVec2(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to, float duration) {
  auto s = std::make_shared<TweenState>();
  auto start = std::make_shared<Vec2>();
  s->duration = duration;
  s->begin = [get, start] { *start = get(); };
  s->apply = [set, start, to](float t) { set(lerp(*start, to, t)); };
  return tweens().add(s);
}

Tween tweenColor(std::function<Color()> get, std::function<void(Color)> set, Color to, float duration) {
  auto s = std::make_shared<TweenState>();
  auto start = std::make_shared<Color>();
  s->duration = duration;
  s->begin = [get, start] { *start = get(); };
  s->apply = [set, start, to](float t) { set(lerp(*start, to, t)); };
  return tweens().add(s);
}

Tween tweenValue(float from, float to, float duration, std::function<void(float)> set) {
  auto s = std::make_shared<TweenState>();
  s->duration = duration;
  s->apply = [set, from, to](float t) { set(from + (to - from) * t); };
  return tweens().add(s);
}

Tween tweenMove(Node& node, Vec2 worldTo, float duration) {
  // The lambdas keep a raw pointer, so target(n) is required: it kills the tween when the node is
  // destroyed.
  Node* n = &node;
  return tweenVec2([n] { return n->position(); }, [n](Vec2 v) { n->setPosition(v); }, worldTo, duration).target(n);
}
Tween tweenMoveLocal(Node& node, Vec2 localTo, float duration) {
  Node* n = &node;
  return tweenVec2([n] { return n->localPosition(); }, [n](Vec2 v) { n->setLocalPosition(v); }, localTo, duration)
      .target(n);
}
Tween tweenMoveX(Node& node, float worldX, float duration) {
  Node* n = &node;
  // Y is read anew on each step, so a separate tween can move it at the same time.
  return tweenFloat([n] { return n->position().x; }, [n](float x) { n->setPosition({x, n->position().y}); },
                    worldX, duration)
      .target(n);
}
Tween tweenMoveY(Node& node, float worldY, float duration) {
  Node* n = &node;
  return tweenFloat([n] { return n->position().y; }, [n](float y) { n->setPosition({n->position().x, y}); },
                    worldY, duration)
      .target(n);
}
Tween tweenScale(Node& node, Vec2 to, float duration) {
  Node* n = &node;
  return tweenVec2([n] { return n->localScale(); }, [n](Vec2 v) { n->setLocalScale(v); }, to, duration).target(n);
}
Tween tweenScale(Node& node, float uniform, float duration) { return tweenScale(node, Vec2{uniform, uniform}, duration); }
Tween tweenRotate(Node& node, float degrees, float duration) {
  Node* n = &node;
  // Plain interpolation of degrees, not the shortest turn: from 350 to 10 goes back through 340
  // degrees.
  return tweenFloat([n] { return n->localRotation(); }, [n](float r) { n->setLocalRotation(r); }, degrees, duration)
      .target(n);
}

namespace {
// Gives p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the bend.
Vec2 catmull(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
  float t2 = t * t, t3 = t2 * t;
  return (p1 * 2.f + (p2 - p0) * t + (p0 * 2.f - p1 * 5.f + p2 * 4.f - p3) * t2 + (p1 * 3.f - p0 - p2 * 3.f + p3) * t3) *
         0.5f;
}

// The path as a polyline: the points themselves, or the smooth curve sampled finely.
std::vector<Vec2> polyline(const std::vector<Vec2>& pts, PathMode mode) {
  if (mode == PathMode::Linear || pts.size() < 3) return pts;
  std::vector<Vec2> out;
  const int perSegment = 16;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    // The end segments lack an outer neighbour, so one is mirrored: for a first pair (0,0), (1,0)
    // it is (-1,0).
    Vec2 p0 = i == 0 ? pts[0] * 2.f - pts[1] : pts[i - 1];
    Vec2 p3 = i + 2 < pts.size() ? pts[i + 2] : pts[i + 1] * 2.f - pts[i];
    // Stops at 15/16 because the next segment's k = 0 supplies the joint; the last point is added
    // after the loop. Three points give 33.
    for (int k = 0; k < perSegment; ++k) out.push_back(catmull(p0, pts[i], pts[i + 1], p3, float(k) / perSegment));
  }
  out.push_back(pts.back());
  return out;
}

Vec2 alongPolyline(const std::vector<Vec2>& line, const std::vector<float>& cumulative, float t) {
  if (line.empty()) return {};
  if (line.size() == 1 || cumulative.back() <= 0.f) return line.front();
  // Clamped, so an overshooting ease stops at the path's ends.
  float want = std::clamp(t, 0.f, 1.f) * cumulative.back();
  auto it = std::lower_bound(cumulative.begin(), cumulative.end(), want);
  // At least 1, because distance 0 finds index 0, which has no previous point. With lengths 0, 3,
  // 7 and t 0.5, want is 3.5, i is 2 and f is 0.125.
  size_t i = size_t(std::max<ptrdiff_t>(1, it - cumulative.begin()));
  if (i >= line.size()) return line.back();
  float segLen = cumulative[i] - cumulative[i - 1];
  // Repeated points make a segment of zero length; its start is used instead of dividing by zero.
  float f = segLen > 0.f ? (want - cumulative[i - 1]) / segLen : 0.f;
  return line[i - 1] + (line[i] - line[i - 1]) * f;
}

std::vector<float> lengths(const std::vector<Vec2>& line) {
  std::vector<float> c(line.size(), 0.f);
  for (size_t i = 1; i < line.size(); ++i) c[i] = c[i - 1] + Vec2::distance(line[i - 1], line[i]);
  return c;
}
}  // namespace

// Measures the given points as they are and rebuilds the line on each call, whereas tweenPath
// builds it once.
Vec2 samplePath(const std::vector<Vec2>& points, float t, PathMode mode) {
  auto line = polyline(points, mode);
  if (line.empty()) return {};
  return alongPolyline(line, lengths(line), t);
}

Tween tweenPath(Node& node, std::vector<Vec2> waypoints, float duration, PathMode mode, bool localSpace) {
  Node* n = &node;
  auto s = std::make_shared<TweenState>();
  struct Path {
    std::vector<Vec2> line;
    std::vector<float> cumulative;
  };
  auto path = std::make_shared<Path>();
  s->duration = duration;
  // Replaces the default OutQuad, which would spoil the even speed along the path.
  s->ease = Ease::Linear;
  s->begin = [n, path, waypoints = std::move(waypoints), mode, localSpace] {
    std::vector<Vec2> pts;
    // The node's position at begin, after the delay, is the first point, so one waypoint already
    // makes a path.
    pts.push_back(localSpace ? n->localPosition() : n->position());
    pts.insert(pts.end(), waypoints.begin(), waypoints.end());
    path->line = polyline(pts, mode);
    path->cumulative = lengths(path->line);
  };
  s->apply = [n, path, localSpace](float t) {
    Vec2 p = alongPolyline(path->line, path->cumulative, t);
    if (localSpace) n->setLocalPosition(p);
    else n->setPosition(p);
  };
  return tweens().add(s).target(n);
}

}  // namespace eng
