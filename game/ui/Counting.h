#pragma once
// A number label that counts from the number it shows to a destination in a fixed time: scores
// rising during the grading, coins landing on a balance. It moves on the fixed step (0.02 s), one
// equal step each, so a count of the default 0.5 s takes 25 steps whatever the frame rate, and it
// stops once it has come within 0.3 of the destination. A second count continues from the number
// already shown. A duration of 0 is one step.
#include <memory>
#include <string>

#include "engine/scene/Fields.h"
#include "game/judging/scoring/ScoreController.h"

namespace stylora {

class Counting : public eng::Cloneable<Counting>, public ScoreCounter {
public:
  static constexpr float kStepSeconds = 0.02f;

  float recentNumber = 0.f;  // the value shown now
  float destination = 0.f;
  float duration = 0.5f;     // set in the scene per label
  float step = 0.f;
  bool isStart = false;
  bool isAscending = true;
  int maxValue = -1;         // -1: no cap
  std::string prefix, suffix;

  // Starts counting towards `destination` (set before the call).
  void StartCounting(bool ascending, std::string_view prefix, std::string_view suffix, int maxValue);

  // The number shown, rounded.
  int value() const;
  bool counting() const { return isStart; }
  // Shows `v` at once and stops any count.
  void SetValue(int v);
  // Counts from the number shown to `target` over `seconds`, keeping prefix, suffix and cap.
  void CountTo(int target, float seconds);
  void CountFrom(int from, int target, float seconds);

  // The scoring side's view of a label.
  void setDestination(float value) override { destination = value; }
  void startCounting(bool up, std::string_view pre, std::string_view suf, int cap) override {
    StartCounting(up, pre, suf, cap);
  }

  // One fixed step of the count (the frame loop calls it 50 times a second).
  void Step();
  void onFixedUpdate(float) override { Step(); }
  // Set in the scene: the counting time, the text around the number and the cap.
  void fields(eng::FieldList& f) override {
    f("duration", duration), f("prefix", prefix), f("suffix", suffix), f("maxValue", maxValue);
  }

private:
  void show(const std::string& number);
};

}  // namespace stylora
