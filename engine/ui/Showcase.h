#pragma once
// Drives the Showcase scene: every widget in one screen, so a change to the toolkit can be seen
// (and screenshotted headless) at a glance. The layout lives in the scene file; this component
// only gives the widgets their behaviour (counters, the 1,000-row list, the language buttons).
#include <string>

#include "engine/scene/Node.h"

namespace eng {

class ShowcaseController : public Component {
public:
  // Set in the scene: the music it plays and the sound of the Tap button.
  void load(const nlohmann::json& fields) override;
  void onStart() override;
  void onUpdate(float dt) override;
  std::unique_ptr<Component> clone() const override { return nullptr; }

private:
  int taps_ = 0;
  int events_ = 0;
  float time_ = 0;
  std::string music_, tapSound_;
  Node* spinner_ = nullptr;
};

}  // namespace eng
