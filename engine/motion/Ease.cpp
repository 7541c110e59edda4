/*
 * Bends linear progress into eased progress and looks curves up by name. applyEase settles both
 * ends first and then evaluates one closed formula, with the three bounce curves built from
 * outBounce. Nothing is stored between calls, so a tween can ask for any t in any order.
 */
#include "engine/motion/Ease.h"

#include <cmath>
#include <string>

namespace eng {
namespace {
constexpr float kPi = 3.14159265358979f;

// Four parabolas of equal steepness, each resting on a higher floor. The first reaches 1 at t = 1
// / 2.75, because 2.75 squared is 7.5625. For t = 0.5 the second applies: 7.5625 * 0.04545 squared
// + 0.75 = 0.7656.
float outBounce(float t) {
  const float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
  if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}
}  // namespace

// The two guards make the ends exact, which some formulas are not: InExpo close to 0 gives 2^-10,
// about 0.001. They also keep the square roots of the circular curves within range.
float applyEase(Ease e, float t, float s) {
  if (t <= 0.f) return 0.f;
  if (t >= 1.f) return 1.f;
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // The in-out power curves join two mirrored halves at 0.5, and the leading factor (2, 4, 8,
    // 16) makes them meet there. Here t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - std::pow(1 - t, 4.f);
    case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.f) / 2;
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: return 1 - std::pow(1 - t, 5.f);
    case Ease::InOutQuint: return t < 0.5f ? 16 * t * t * t * t * t : 1 - std::pow(-2 * t + 2, 5.f) / 2;
    case Ease::InExpo: return std::pow(2.f, 10 * t - 10);
    case Ease::OutExpo: return 1 - std::pow(2.f, -10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.f, 20 * t - 10) / 2 : (2 - std::pow(2.f, -20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2.f)) + 1) / 2;
    case Ease::InBack: return (s + 1) * t * t * t - s * t * t;
    // u runs from -1 to 0, which mirrors InBack. With the default s, t = 0.5 gives 1 - 0.3377 +
    // 0.4254 = 1.088, already past the target.
    case Ease::OutBack: {
      float u = t - 1;
      return 1 + (s + 1) * u * u * u + s * u * u;
    }
    case Ease::InOutBack: {
      float s2 = s * 1.525f;
      return t < 0.5f ? (std::pow(2 * t, 2.f) * ((s2 + 1) * 2 * t - s2)) / 2
                      : (std::pow(2 * t - 2, 2.f) * ((s2 + 1) * (t * 2 - 2) + s2) + 2) / 2;
    }
    case Ease::InElastic: {
      const float c = 2 * kPi / 3;
      return -std::pow(2.f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c);
    }
    // A sine with a period of 0.3 in t, damped by the power of two. The 0.75 shift puts the sine
    // at -1 for t = 0, so the curve starts at 0.
    case Ease::OutElastic: {
      const float c = 2 * kPi / 3;
      return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * c) + 1;
    }
    case Ease::InOutElastic: {
      const float c = 2 * kPi / 4.5f;
      return t < 0.5f ? -(std::pow(2.f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c)) / 2
                      : (std::pow(2.f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c)) / 2 + 1;
    }
    case Ease::InBounce: return 1 - outBounce(1 - t);
    case Ease::OutBounce: return outBounce(t);
    // Each half runs outBounce at double speed and half height: t = 0.25 gives (1 - 0.7656) / 2 =
    // 0.117.
    case Ease::InOutBounce: return t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
    case Ease::SmoothStep: return t * t * (3 - 2 * t);
    case Ease::SmootherStep: return t * t * t * (t * (t * 6 - 15) + 10);
  }
  // Reached just for a value outside the enumerators. Overshoot shares OutBack's value and so its
  // case.
  return t;
}

// The match is exact and case-sensitive. A new curve needs a row here as well as a case in
// applyEase.
std::optional<Ease> easeFromName(std::string_view name) {
  struct Named {
    const char* name;
    Ease ease;
  };
  static const Named table[] = {
      {"linear", Ease::Linear},         {"in-sine", Ease::InSine},         {"out-sine", Ease::OutSine},
      {"in-out-sine", Ease::InOutSine}, {"in-quad", Ease::InQuad},         {"out-quad", Ease::OutQuad},
      {"in-out-quad", Ease::InOutQuad}, {"in-cubic", Ease::InCubic},       {"out-cubic", Ease::OutCubic},
      {"in-out-cubic", Ease::InOutCubic}, {"in-quart", Ease::InQuart},     {"out-quart", Ease::OutQuart},
      {"in-out-quart", Ease::InOutQuart}, {"in-quint", Ease::InQuint},     {"out-quint", Ease::OutQuint},
      {"in-out-quint", Ease::InOutQuint}, {"in-expo", Ease::InExpo},       {"out-expo", Ease::OutExpo},
      {"in-out-expo", Ease::InOutExpo}, {"in-circ", Ease::InCirc},         {"out-circ", Ease::OutCirc},
      {"in-out-circ", Ease::InOutCirc}, {"in-back", Ease::InBack},         {"out-back", Ease::OutBack},
      {"in-out-back", Ease::InOutBack}, {"in-elastic", Ease::InElastic},   {"out-elastic", Ease::OutElastic},
      {"in-out-elastic", Ease::InOutElastic}, {"in-bounce", Ease::InBounce}, {"out-bounce", Ease::OutBounce},
      {"in-out-bounce", Ease::InOutBounce}, {"smoothstep", Ease::SmoothStep}, {"smootherstep", Ease::SmootherStep},
      {"overshoot", Ease::Overshoot},
  };
  for (const Named& n : table)
    if (name == n.name) return n.ease;
  return std::nullopt;
}

}  // namespace eng
