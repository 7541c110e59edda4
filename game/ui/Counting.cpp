#include "game/ui/Counting.h"

#include <cmath>

#include "engine/ui/Widgets.h"

namespace stylora {

void Counting::SetValue(int v) {
  value_ = to_ = from_ = v;
  counting_ = false;
  show();
}

void Counting::CountTo(int destination, float seconds) { CountFrom(value_, destination, seconds); }

void Counting::CountFrom(int from, int destination, float seconds) {
  if (seconds <= 0) return SetValue(destination);
  from_ = value_ = from;
  to_ = destination;
  elapsed_ = 0;
  duration_ = seconds;
  counting_ = true;
  show();
}

void Counting::onUpdate(float dt) {
  if (!counting_) return;
  elapsed_ += dt;
  float k = std::min(1.f, elapsed_ / duration_);
  value_ = from_ + int(std::lround(double(to_ - from_) * k));
  if (k >= 1.f) counting_ = false;
  show();
}

void Counting::show() {
  if (auto* l = node().getComponent<eng::Label>()) l->setText(std::to_string(value_));
}

std::unique_ptr<eng::Component> Counting::clone() const {
  auto c = std::make_unique<Counting>();
  c->value_ = c->from_ = c->to_ = value_;
  return c;
}

}  // namespace stylora
