#pragma once
// Easing curves for tweens. t runs 0..1; every curve maps 0 to 0 and 1 to 1, the back and elastic
// ones overshoot in between.
#include <optional>
#include <string_view>

namespace eng {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
  SmoothStep, SmootherStep,
  // The pop-in most panels use: out-back with the classic overshoot.
  Overshoot = OutBack,
};

// overshoot only matters to the back curves (1.70158 gives a 10% overshoot).
float applyEase(Ease ease, float t, float overshoot = 1.70158f);
// Scene and clip files name eases in lower case with dashes: "out-back", "in-out-sine", "smootherstep".
std::optional<Ease> easeFromName(std::string_view name);

}  // namespace eng
