#include "game/match/browser/LockTooltip.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/motion/Tween.h"
#include "engine/scene/Node.h"
#include "game/services/sound/SoundController.h"

namespace stylora {

void LockTooltip::onAwake() {
  if (!open_) node().setActive(false);
}

void LockTooltip::Open(eng::Vec2 at) {
  if (closing_) return;
  playSfx("sfx_tap");
  eng::killTweensOf(&node());
  // Above the lock, kept inside the screen (the placeholder is the strip's last cell, at its edge).
  eng::Vec2 local = node().parent() ? node().parent()->worldMatrix().inverse().apply(at) : at;
  local = local + offset;
  auto* self = eng::RectTransform::of(node());
  auto* parent = node().parent() ? eng::RectTransform::of(*node().parent()) : nullptr;
  if (self && parent) {
    eng::UiRect r = parent->rect();
    float half = self->size().x * 0.5f;
    local.x = std::clamp(local.x, r.x + half + 8.f, r.x + r.w - half - 8.f);
  }
  node().setLocalPosition(local);
  node().setLocalScale({0, 0});
  node().setActive(true);
  open_ = true;
  armed_ = false;
  eng::tweenScale(node(), 1.f, seconds).ease(eng::Ease::OutBack).target(&node());
}

void LockTooltip::Close() {
  if (!open_ || closing_) return;
  closing_ = true;
  playSfx("close_popup");
  eng::killTweensOf(&node());
  eng::Node* n = &node();
  eng::tweenScale(node(), 0.f, seconds)
      .ease(eng::Ease::InBack)
      .target(&node())
      .onComplete([this, n] {
        n->setActive(false);
        open_ = closing_ = false;
      });
}

void LockTooltip::onUpdate(float) {
  if (!open_ || closing_) return;
  // The press that opened it ends in the frame it was made; from the next frame on any press closes.
  if (!armed_) {
    armed_ = !eng::input().pointerDown();
    return;
  }
  if (eng::input().pressedThisFrame()) Close();
}

}  // namespace stylora
