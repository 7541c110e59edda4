/*
 * Reads, sets and tweens the opacity of a node, using its canvas group first, then its image, then
 * its label.
 */
#include "game/judging/show/ShowFades.h"

#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"

namespace stylora::show {

namespace {
eng::ColorTarget* colorOf(const eng::Node& node) {
  if (auto* i = node.getComponent<eng::UiImage>()) return i;
  if (auto* l = node.getComponent<eng::Label>()) return l;
  return nullptr;
}
}  // namespace

void setAlpha(eng::Node& node, float alpha) {
  if (auto* g = node.getComponent<eng::CanvasGroup>()) {
    g->alpha = alpha;
  } else if (eng::ColorTarget* c = colorOf(node)) {
    // The colour is read back first so that only alpha changes and the tint stays.
    eng::Color col = c->color();
    col.a = alpha;
    c->setColor(col);
  }
}

float alphaOf(const eng::Node& node) {
  if (auto* g = node.getComponent<eng::CanvasGroup>()) return g->alpha;
  if (eng::ColorTarget* c = colorOf(node)) return c->color().a;
  // A node with nothing to fade counts as opaque, and setAlpha leaves it untouched.
  return 1.f;
}

eng::Tween fade(eng::Node& node, float to, float seconds) {
  eng::Node* n = &node;
  // The lambdas hold a bare node pointer, so the tween must not outlive the node; target(n) ties
  // them.
  return eng::tweenFloat([n] { return alphaOf(*n); }, [n](float a) { setAlpha(*n, a); }, to, seconds).target(n);
}

}  // namespace stylora::show
