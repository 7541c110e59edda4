#pragma once
// A number label that counts from where it is to a destination over a time (coins landing, a score
// rising). Counts on game time.
#include "engine/scene/Node.h"

namespace stylora {

class Counting : public eng::Component {
public:
  // The number shown now.
  int value() const { return value_; }
  // Shows `v` at once and stops any count.
  void SetValue(int v);
  // Counts from the number shown to `destination` over `seconds` (0: at once).
  void CountTo(int destination, float seconds);
  void CountFrom(int from, int destination, float seconds);
  bool counting() const { return counting_; }

  void onUpdate(float dt) override;
  std::unique_ptr<eng::Component> clone() const override;

private:
  void show();
  int value_ = 0, from_ = 0, to_ = 0;
  float elapsed_ = 0, duration_ = 0;
  bool counting_ = false;
};

}  // namespace stylora
