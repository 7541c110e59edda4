#pragma once
// The tooltip of the strip's locked placeholder: it pops up over the lock that was tapped and goes
// away at the next press anywhere.
#include "engine/core/Math.h"
#include "engine/scene/Fields.h"

namespace stylora {

class LockTooltip : public eng::Cloneable<LockTooltip> {
public:
  float seconds = 0.25f;
  eng::Vec2 offset{0, 120};  // from the lock, in the tooltip's parent space
  // Opens at a world position (the lock's); ignored while it is closing.
  void Open(eng::Vec2 at);
  void Close();
  bool isOpen() const { return open_; }
  bool isClosing() const { return closing_; }

  void onAwake() override;
  void onUpdate(float dt) override;
  void fields(eng::FieldList& f) override { f("seconds", seconds), f("offset", offset); }

private:
  bool open_ = false, closing_ = false;
  bool armed_ = false;  // the press that opened it does not close it
};

}  // namespace stylora
