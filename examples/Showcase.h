#pragma once
// Drives the Showcase scene: every widget in one screen, so a change to the toolkit can be seen
// (and screenshotted headless) at a glance. The layout lives in the scene file; this component
// only gives the widgets their behaviour (counters, the 1,000-row list, the language buttons).
#include <string>

#include "engine/scene/Fields.h"

namespace examples {

class ShowcaseController : public eng::Component {
public:
  // Set in the scene: the music it plays ("music") and the sound of the Tap button ("tapSound").
  void fields(eng::FieldList& f) override {
    f("music", music_);
    f("tapSound", tapSound_);
  }
  void onStart() override;
  void onUpdate(float dt) override;
  std::unique_ptr<eng::Component> clone() const override { return nullptr; }

private:
  int taps_ = 0;
  int events_ = 0;
  float time_ = 0;
  std::string music_, tapSound_;
  eng::Node* spinner_ = nullptr;
};

// Registers the example components with the scene registry (the game binary does at start).
void registerExampleComponents();

}  // namespace examples
