#pragma once
// The design canvas every position of the game refers to: a portrait 750 x 1334 picture at 100
// pixels per world unit. Scene files, the camera, the headless output, pointer input and the
// content generator all lay things out on it, so these numbers live here and nowhere else.
namespace eng::design {

inline constexpr int kWidth = 750;
inline constexpr int kHeight = 1334;
inline constexpr float kPixelsPerUnit = 100.f;

}  // namespace eng::design
