/*
 * Plays keyframed clips on a node and its children and runs the state machine that picks the clip.
 * AnimatorController::fromJson turns JSON into clips, states and transitions, with keys and events
 * sorted by time. Each frame advance tries a transition, moves time_ forward, poses the nodes,
 * fires the events the step crossed, and tries a transition again. The current state is held by
 * name and looked up when needed. Event handlers may call back into play, so code that follows an
 * event checks whether the state changed.
 */
#include "engine/motion/Animator.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/scene/ColorTarget.h"
#include "engine/time/Time.h"

namespace eng {

// The early returns leave t strictly between the first and last key, so upper_bound finds neither
// begin nor end and both neighbours exist. Keys must be sorted. With keys (0, 10) and (2, 20), t =
// 0.5 gives 10 + 10 * 0.5 / 2 = 12.5.
float AnimCurve::evaluate(float t) const {
  if (keys.empty()) return 0.f;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const AnimKey& k) { return v < k.time; });
  const AnimKey& b = *it;
  const AnimKey& a = *(it - 1);
  if (property == AnimProperty::Active) return a.value;  // the active flag switches, never blends
  float span = b.time - a.time;
  return span > 0.f ? a.value + (b.value - a.value) * (t - a.time) / span : b.value;
}

namespace {
std::optional<AnimProperty> propertyFromName(std::string_view n) {
  static const std::pair<const char*, AnimProperty> table[] = {
      {"position.x", AnimProperty::PosX}, {"position.y", AnimProperty::PosY}, {"scale.x", AnimProperty::ScaleX},
      {"scale.y", AnimProperty::ScaleY},  {"rotation", AnimProperty::Rotation}, {"color.r", AnimProperty::ColorR},
      {"color.g", AnimProperty::ColorG},  {"color.b", AnimProperty::ColorB},  {"color.a", AnimProperty::ColorA},
      {"active", AnimProperty::Active}};
  for (auto& [name, p] : table)
    if (n == name) return p;
  return std::nullopt;
}

bool readClip(const std::string& name, const nlohmann::json& j, AnimClip& clip, std::string& error) {
  if (!j.is_object()) return error = "clip " + name + " is not an object", false;
  clip.name = name;
  clip.length = j.value("length", 0.f);
  clip.loop = j.value("loop", false);
  if (auto c = j.find("curves"); c != j.end()) {
    if (!c->is_array()) return error = "clip " + name + ": curves is not a list", false;
    for (const auto& cj : *c) {
      AnimCurve curve;
      curve.path = cj.value("path", "");
      auto prop = propertyFromName(cj.value("property", ""));
      if (!prop) return error = "clip " + name + ": unknown property " + cj.value("property", ""), false;
      curve.property = *prop;
      const nlohmann::json keys = cj.value("keys", nlohmann::json::array());
      for (const auto& k : keys) {
        if (k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_number())
          curve.keys.push_back({k[0].get<float>(), k[1].get<float>()});
        else if (k.is_object())
          curve.keys.push_back({k.value("time", 0.f), k.value("value", 0.f)});
        else
          return error = "clip " + name + ": a key is neither [time, value] nor an object", false;
      }
      std::sort(curve.keys.begin(), curve.keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
      // A clip lasts at least until its last key: a length of 1 with a key at 1.5 becomes 1.5.
      // Events do not stretch it, so an event set beyond the length is not reached.
      if (!curve.keys.empty()) clip.length = std::max(clip.length, curve.keys.back().time);
      clip.curves.push_back(std::move(curve));
    }
  }
  const nlohmann::json events = j.value("events", nlohmann::json::array());
  for (const auto& ej : events) {
    AnimEvent e;
    e.time = ej.value("time", 0.f);
    e.function = ej.value("function", "");
    if (ej.contains("int") && ej["int"].is_number_integer()) e.intArg = ej["int"].get<int>();
    if (e.function.empty()) return error = "clip " + name + ": an event names no function", false;
    clip.events.push_back(std::move(e));
  }
  std::stable_sort(clip.events.begin(), clip.events.end(), [](auto& a, auto& b) { return a.time < b.time; });
  return true;
}
}  // namespace

// Everything is read into a local controller and moved to out at the end, so rejected data leaves
// out as it was. The first error stops the reading.
bool AnimatorController::fromJson(const nlohmann::json& j, AnimatorController& out, std::string_view what) {
  std::string error;
  AnimatorController c;
  if (!j.is_object()) {
    error = "not an object";
  } else {
    const nlohmann::json clips = j.value("clips", nlohmann::json::object());
    for (auto& [name, cj] : clips.items()) {
      AnimClip clip;
      if (!readClip(name, cj, clip, error)) break;
      c.clips[name] = std::move(clip);
    }
    if (error.empty()) {
      const nlohmann::json states = j.value("states", nlohmann::json::array());
      for (const auto& sj : states) {
        AnimState s;
        s.name = sj.value("name", "");
        s.clip = sj.value("clip", s.name);
        s.speed = sj.value("speed", 1.f);
        if (s.name.empty()) { error = "a state has no name"; break; }
        c.states.push_back(std::move(s));
      }
    }
    if (error.empty()) {
      const nlohmann::json transitions = j.value("transitions", nlohmann::json::array());
      for (const auto& tj : transitions) {
        AnimTransition t;
        t.from = tj.value("from", "Any");
        t.to = tj.value("to", "");
        t.trigger = tj.value("trigger", "");
        if (tj.contains("exitTime") && tj["exitTime"].is_number()) t.exitTime = tj["exitTime"].get<float>();
        if (t.to.empty()) { error = "a transition has no target state"; break; }
        // takeTransition dereferences exitTime when there is no trigger, so a transition with
        // neither gets the clip's end. Controllers built in code have to keep the same rule.
        if (t.trigger.empty() && !t.exitTime) t.exitTime = 1.f;
        c.transitions.push_back(std::move(t));
      }
    }
    c.defaultState = j.value("default", c.states.empty() ? std::string() : c.states.front().name);
  }
  if (!error.empty()) {
    logError("Animator data ", what, " rejected: ", error);
    return false;
  }
  out = std::move(c);
  return true;
}

// Clearing entered_ makes the next advance enter the new default state. Pending triggers and
// registered handlers carry over.
void Animator::setController(AnimatorController controller) {
  controller_ = std::move(controller);
  entered_ = false;
  state_.clear();
}

void Animator::setTrigger(std::string_view name) { triggers_.emplace(name); }
void Animator::resetTrigger(std::string_view name) {
  auto it = triggers_.find(name);
  if (it != triggers_.end()) triggers_.erase(it);
}
bool Animator::isTriggerSet(std::string_view name) const { return triggers_.find(name) != triggers_.end(); }

const AnimState* Animator::findState(std::string_view name) const {
  for (const auto& s : controller_.states)
    if (s.name == name) return &s;
  return nullptr;
}

const AnimClip* Animator::clipOf(const AnimState* s) const {
  if (!s) return nullptr;
  auto it = controller_.clips.find(s->clip);
  return it == controller_.clips.end() ? nullptr : &it->second;
}

// Not limited to 1: a looping clip of 2 s reads 2.5 after 5 s. Without a clip or a length it goes
// from 0 to 1 as soon as time passes, so exit-time transitions still work in such a state.
float Animator::normalizedTime() const {
  const AnimClip* clip = clipOf(findState(state_));
  if (!clip || clip->length <= 0.f) return time_ > 0.f ? 1.f : 0.f;
  return time_ / clip->length;
}

void Animator::on(std::string function, std::function<void(std::optional<int>)> handler) {
  handlers_[std::move(function)] = std::move(handler);
}

void Animator::play(std::string_view state, float normalizedTime) {
  const AnimState* s = findState(state);
  if (!s) {
    logWarning("Animator on ", node().name(), ": no state ", state);
    return;
  }
  playing_ = true;
  enter(s, normalizedTime);
}

// play may have entered a state before the node starts; the entered_ check keeps the default from
// replacing it.
void Animator::onStart() {
  if (!entered_ && !controller_.defaultState.empty())
    if (const AnimState* s = findState(controller_.defaultState)) enter(s, 0.f);
}

// State and time are set before the pose and the events, because a handler may call play and enter
// another state from inside fireEvents. Setting them afterwards would undo that nested change.
void Animator::enter(const AnimState* s, float normalizedTime) {
  entered_ = true;
  state_ = s->name;
  const AnimClip* clip = clipOf(s);
  time_ = clip ? normalizedTime * clip->length : 0.f;
  if (!clip) return;
  applyPose(*clip, clip->loop && clip->length > 0 ? std::fmod(time_, clip->length) : std::min(time_, clip->length));
  // Events at time 0 fire here, on entry from the start. Entering part-way fires none, and advance
  // later leaves out the point it starts from.
  if (normalizedTime == 0.f) fireEvents(*clip, 0.f, 0.f, true);
}

// Transitions are tried in list order and the first that fits wins. One with both a trigger and an
// exit time waits, its trigger still set, until the clip gets that far. "Any" also matches the
// current state, so a trigger can restart it.
bool Animator::takeTransition() {
  const AnimState* cur = findState(state_);
  float nt = normalizedTime();
  for (const auto& t : controller_.transitions) {
    if (t.from != "Any" && t.from != state_) continue;
    if (!t.trigger.empty()) {
      if (!isTriggerSet(t.trigger)) continue;
      if (t.exitTime && nt < *t.exitTime) continue;
      // Spent before enter, so a time-0 event handler that sets the same trigger again keeps its
      // new request.
      resetTrigger(t.trigger);
    } else {
      // "Any" never leaves on time alone: it would fire every frame.
      if (t.from == "Any" || !cur || nt < *t.exitTime) continue;
    }
    if (const AnimState* to = findState(t.to)) {
      enter(to, 0.f);
      return true;
    }
  }
  return false;
}

void Animator::dispatch(const AnimEvent& e) {
  if (auto it = handlers_.find(e.function); it != handlers_.end()) {
    it->second(e.intArg);
    return;
  }
  for (auto* r : node().getComponents<AnimationEventReceiver>())
    if (r->onAnimationEvent(e.function, e.intArg)) return;
  logDebug("Animation event ", e.function, " on ", node().name(), " has no receiver");
}

// Successive steps cover (from, to], so an event on a frame boundary fires once: 0.6 belongs to
// (0.4, 0.6] and not to (0.6, 0.8]. includeFrom closes the left end for the start of a cycle.
void Animator::fireEvents(const AnimClip& clip, float from, float to, bool includeFrom) {
  std::string stateAtStart = state_;
  float timeAtStart = time_;
  for (const auto& e : clip.events) {
    bool hit = includeFrom ? (e.time >= from && e.time <= to) : (e.time > from && e.time <= to);
    if (!hit) continue;
    dispatch(e);
    // A handler that switched or restarted the state ends this clip's events.
    if (state_ != stateAtStart || time_ != timeAtStart) return;
  }
}

void Animator::applyPose(const AnimClip& clip, float t) {
  for (const auto& curve : clip.curves) {
    if (curve.keys.empty()) continue;
    Node* target = curve.path.empty() ? &node() : node().find(curve.path);
    if (!target) continue;
    float v = curve.evaluate(t);
    switch (curve.property) {
      case AnimProperty::PosX: target->setLocalPosition({v, target->localPosition().y}); break;
      case AnimProperty::PosY: target->setLocalPosition({target->localPosition().x, v}); break;
      case AnimProperty::ScaleX: target->setLocalScale({v, target->localScale().y}); break;
      case AnimProperty::ScaleY: target->setLocalScale({target->localScale().x, v}); break;
      case AnimProperty::Rotation: target->setLocalRotation(v); break;
      case AnimProperty::Active: target->setActive(v >= 0.5f); break;
      case AnimProperty::ColorR:
      case AnimProperty::ColorG:
      case AnimProperty::ColorB:
      case AnimProperty::ColorA:
        for (auto* ct : target->getComponents<ColorTarget>()) {
          Color c = ct->color();
          if (curve.property == AnimProperty::ColorR) c.r = v;
          else if (curve.property == AnimProperty::ColorG) c.g = v;
          else if (curve.property == AnimProperty::ColorB) c.b = v;
          else c.a = v;
          ct->setColor(c);
        }
        break;
    }
  }
}

// A transition taken at the start uses up the frame: the new state shows its first pose, and its
// time moves from the next call on.
void Animator::advance(float dt) {
  if (!entered_) onStart();
  if (!playing_ || !entered_) return;
  if (takeTransition()) return;
  const AnimState* s = findState(state_);
  const AnimClip* clip = clipOf(s);
  float step = dt * speed_ * (s ? s->speed : 1.f);
  if (!clip || clip->length <= 0.f) {
    time_ += step;
  } else if (clip->loop) {
    float prev = time_;
    time_ += step;
    std::string stateBefore = state_;
    // Walk the cycles the step crossed so every event fires once per cycle, even on a long frame.
    double len = clip->length;
    // With a length of 1, going from 0.8 to 2.3 walks three pieces: (0.8, 1], [0, 1] and [0, 0.3].
    // An event at 0 fires twice, once for each cycle begun.
    long first = long(std::floor(prev / len)), last = long(std::floor(time_ / len));
    // After this cut, from comes out negative for the first cycle walked, so that cycle is covered
    // from its very start.
    if (last - first > 64) first = last - 64;  // a huge stall: older cycles would only replay
    for (long c = first; c <= last; ++c) {
      float from = c == first ? float(prev - c * len) : 0.f;
      float to = c == last ? float(time_ - c * len) : clip->length;
      fireEvents(*clip, from, to, c != first);
      if (state_ != stateBefore) return;
    }
    applyPose(*clip, std::fmod(time_, clip->length));
  } else {
    // time_ runs on past the end while the clamped values stay at the length, so the last pose
    // holds, an event at the very end fires once, and exit times above 1 can still be reached.
    float prev = std::min(time_, clip->length);
    time_ += step;
    float cur = std::min(time_, clip->length);
    std::string stateBefore = state_;
    // Posed before the events, so handlers see this frame's pose and the pose of a state they
    // enter is not overwritten.
    applyPose(*clip, cur);
    if (cur > prev) fireEvents(*clip, prev, cur, false);
    if (state_ != stateBefore) return;
  }
  // Transitions on exit time take effect in the same frame the clip reaches it.
  takeTransition();
}

void Animator::onUpdate(float dt) { advance(unscaledTime ? gameTime().unscaledDeltaTime() : dt); }

template <>
struct FieldCodec<AnimatorController> {
  static bool read(const nlohmann::json& j, AnimatorController& v, std::string& why) {
    nlohmann::json data;
    std::string what = "inline";
    if (j.is_string()) {
      what = j.get<std::string>();
      auto text = readResourceText(what);
      if (!text) return why = "animator data \"" + what + "\" not found", false;
      // Parsing without exceptions turns malformed text into a discarded value, which fromJson
      // rejects as not an object.
      data = nlohmann::json::parse(*text, nullptr, false);
    } else if (j.is_object()) {
      data = j;
    } else {
      return why = "expects a resource name or the animator data", false;
    }
    AnimatorController ctl;
    if (!AnimatorController::fromJson(data, ctl, what)) return why = "animator data \"" + what + "\" does not read", false;
    v = std::move(ctl);
    return true;
  }
  // Clips are data of their own, too large for the tree dump.
  static nlohmann::json write(const AnimatorController&) { return nullptr; }
};

// The field is bound to controller_ itself, not to setController, so the callback repeats that
// method's reset. A change to one belongs in the other.
void Animator::fields(FieldList& f) {
  f("speed", speed_);
  f("unscaledTime", unscaledTime);
  // New clips start over from the default state.
  f("controller", controller_).then([this] {
    entered_ = false;
    state_.clear();
  });
}

}  // namespace eng
