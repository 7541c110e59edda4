/*
 * Pops a panel's window in and out with tweens while fading the backdrop behind it. Opening and
 * closing both begin by killing the tweens on the panel and its window, so a newer call takes over
 * from one still running. Both measure the window's travel from a rest position kept in a
 * component on the window itself, so interrupted calls still move it between the same two heights.
 * Hiding the panel is tied to the end of the backdrop's fade, not to the window's tweens.
 */
#include "game/ui/PanelTransition.h"

#include "engine/motion/Tween.h"
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/services/sound/SoundController.h"

namespace stylora {

namespace {

constexpr float kDrop = 700.f;

// Where the window rests, remembered the first time the panel opens so an interrupted close never
// shifts it.
class PanelRest : public eng::Component {
public:
  eng::Vec2 rest{};
};

// The first call fixes the rest position and later calls return it, even while the window is
// mid-flight: one first seen at y 40 and reopened at y -200 still rests at 40.
PanelRest& restOf(eng::Node& window) {
  if (auto* r = window.getComponent<PanelRest>()) return *r;
  auto& r = window.addComponent<PanelRest>();
  if (auto* rt = eng::RectTransform::of(window)) r.rest = rt->anchoredPosition();
  return r;
}

// The tween is empty when the panel has no image; ClosePanel tests for that and hides the panel at
// once.
eng::Tween fadeBackdrop(eng::Node& panel, float to, float seconds) {
  auto* img = panel.getComponent<eng::UiImage>();
  if (!img) return {};
  return eng::tweenFloat([img] { return img->color().a; },
                         [img](float a) { img->setColor({1, 1, 1, a}); }, to, seconds)
      .target(&panel);
}

eng::Tween moveWindowY(eng::Node& window, float y, float seconds) {
  auto* rt = eng::RectTransform::of(window);
  if (!rt) return {};
  return eng::tweenFloat([rt] { return rt->anchoredPosition().y; }, [rt](float v) { rt->setAnchoredY(v); }, y,
                         seconds)
      .target(&window);
}

}  // namespace

void ShowPanel(eng::Node& panel, const PanelSounds& sounds) {
  playSfx(sounds.open);
  if (sounds.tapAfterOpen) playSfx("sfx_tap");
  eng::killTweensOf(&panel);
  if (auto* img = panel.getComponent<eng::UiImage>()) img->setColor({1, 1, 1, 0});
  eng::Node* window = panel.child(0);
  if (window) {
    eng::killTweensOf(window);
    PanelRest& r = restOf(*window);
    window->setLocalScale({0, 0});
    // Set before the panel becomes active, so the window is not shown at its resting place first.
    // With rest at y 40 it starts at 40 - 700 = -660.
    if (auto* rt = eng::RectTransform::of(*window)) rt->setAnchoredPosition({r.rest.x, r.rest.y - kDrop});
  }
  panel.setActive(true);
  fadeBackdrop(panel, 1.f, 0.3f);
  if (window) {
    eng::tweenScale(*window, 1.f, 0.3f).ease(eng::Ease::OutBack);
    moveWindowY(*window, restOf(*window).rest.y, 0.3f);
  }
}

void ClosePanel(eng::Node& panel, float backdropSeconds) {
  playSfx("close_popup");
  playSfx("sfx_tap");
  eng::killTweensOf(&panel);
  eng::Node* window = panel.child(0);
  if (window) {
    eng::killTweensOf(window);
    PanelRest& r = restOf(*window);
    eng::tweenScale(*window, 0.f, 0.2f);
    moveWindowY(*window, r.rest.y - kDrop, 0.2f);
  }
  eng::Node* p = &panel;
  // The window is put back only after the panel is inactive, so the jump is not seen. Its tweens
  // are killed first because a backdrop time under 0.2 s would leave them running and moving it
  // again.
  auto hide = [p, window] {
    p->setActive(false);
    if (window) {
      eng::killTweensOf(window);
      window->setLocalScale({1, 1});
      if (auto* rt = eng::RectTransform::of(*window))
        if (auto* r = window->getComponent<PanelRest>()) rt->setAnchoredPosition(r->rest);
    }
  };
  if (eng::Tween t = fadeBackdrop(panel, 0.f, backdropSeconds)) t.onComplete(hide);
  else hide();
}

bool panelOpen(const eng::Node& panel) { return panel.activeSelf(); }

}  // namespace stylora
