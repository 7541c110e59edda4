#include "game/ui/Counting.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Widgets.h"

namespace stylora {

void Counting::StartCounting(bool ascending, std::string_view pre, std::string_view suf, int cap) {
  isAscending = ascending;
  prefix = pre;
  suffix = suf;
  maxValue = cap;
  // At least one step: a zero (or negative) duration jumps in one step instead of dividing by 0.
  float steps = std::max(1.f, duration / kStepSeconds);
  step = (destination - recentNumber) / steps;
  isStart = true;
}

void Counting::Step() {
  if (!isStart) return;
  if (maxValue != -1 && recentNumber >= float(maxValue)) {
    show(std::to_string(maxValue));
    isStart = false;
    return;
  }
  recentNumber += step;
  long shown = std::lround(recentNumber);
  // The step that crosses the cap would otherwise show a number past it for one frame.
  if (maxValue != -1) shown = std::min(shown, long(maxValue));
  show(std::to_string(shown));
  bool arrived = isAscending ? destination - 0.3f < recentNumber : recentNumber - 0.3f < destination;
  if (arrived) isStart = false;
}

int Counting::value() const { return int(std::lround(recentNumber)); }

void Counting::SetValue(int v) {
  recentNumber = destination = float(v);
  isStart = false;
  show(std::to_string(v));
}

void Counting::CountTo(int target, float seconds) {
  float keep = duration;
  duration = seconds;
  destination = float(target);
  StartCounting(destination >= recentNumber, prefix, suffix, maxValue);
  duration = keep;
}

void Counting::CountFrom(int from, int target, float seconds) {
  recentNumber = float(from);
  show(std::to_string(from));
  CountTo(target, seconds);
}

void Counting::show(const std::string& number) {
  if (auto* l = node().getComponent<eng::Label>()) l->setText(prefix + number + suffix);
}

}  // namespace stylora
