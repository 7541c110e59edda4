#pragma once
namespace stylora {
// `zoom-face` and `compare-shots` (see README, automation driver).
void registerMakeupDriverVerbs();
}  // namespace stylora
