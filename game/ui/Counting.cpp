#include "game/ui/Counting.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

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
  show(std::to_string(long(std::lround(recentNumber))));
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

void Counting::load(const nlohmann::json& f) {
  if (auto it = f.find("duration"); it != f.end() && it->is_number()) duration = it->get<float>();
  if (auto it = f.find("prefix"); it != f.end() && it->is_string()) prefix = it->get<std::string>();
  if (auto it = f.find("suffix"); it != f.end() && it->is_string()) suffix = it->get<std::string>();
  if (auto it = f.find("maxValue"); it != f.end() && it->is_number_integer()) maxValue = it->get<int>();
}

std::unique_ptr<eng::Component> Counting::clone() const {
  auto c = std::make_unique<Counting>();
  c->recentNumber = c->destination = recentNumber;
  c->duration = duration;
  c->prefix = prefix;
  c->suffix = suffix;
  c->maxValue = maxValue;
  return c;
}

}  // namespace stylora
