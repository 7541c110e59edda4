/*
 * Turns pointer input into calls on UI components. Each press is resolved by a raycast through the
 * sorted canvases, and the node and handler found are kept as state until release, so later moves
 * and the release act on what was pressed. A press ends either as a click or as a drag, since
 * starting a drag drops the press handler. The held pointers are raw, so a destroy listener on the
 * pressed node clears them if it dies mid-press. Events must arrive as down, moves, up; moves and
 * releases without a press are ignored.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"

namespace eng {

namespace {

// Reverse draw order: children last-to-first before the node itself, so the first hit is the top.
Graphic* hitBelow(Node& n, Vec2 world) {
  // An inactive node hides its whole subtree from the ray, as do the group and mask tests below,
  // which also run before any child is visited.
  if (!n.activeInHierarchy()) return nullptr;
  if (auto* g = n.getComponent<CanvasGroup>(); g && g->enabled() && !CanvasGroup::blocksRaycastsOf(n)) return nullptr;
  if (auto* m = n.getComponent<RectMask>(); m && m->enabled())
    if (auto* rt = RectTransform::of(n); rt && !rt->containsWorldPoint(world)) return nullptr;
  auto& kids = n.children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (auto* g = hitBelow(**it, world)) return g;
  auto& comps = n.components();
  for (auto it = comps.rbegin(); it != comps.rend(); ++it) {
    auto* g = dynamic_cast<Graphic*>(it->get());
    if (!g || !g->enabled() || !g->raycastTarget) continue;
    auto* rt = RectTransform::of(n);
    // A zero determinant, such as from a scale of 0 on one axis, means the matrix has no inverse,
    // so no local point exists to test.
    if (!rt || n.worldMatrix().determinant() == 0.f) continue;
    if (g->hitTestLocal(rt->worldToLocal(world))) return g;
  }
  return nullptr;
}

}  // namespace

namespace {
// Tree position as the render system walks it: the persistent root before the scene, then child
// order. Canvases of equal layer and order draw in this order, so the raycast must agree.
std::vector<int> treePosition(const Node& n) {
  // Collected from the node upwards and reversed at the end. A node at sibling index 2 under one
  // at index 0 in the scene gives {1, 0, 2}. Vectors compare lexicographically, so a parent, being
  // a prefix, sorts before its descendants.
  std::vector<int> path;
  const Node* top = &n;
  for (const Node* p = &n; p->parent(); p = p->parent()) {
    path.push_back(p->siblingIndex());
    top = p->parent();
  }
  path.push_back(top == &scenes().persistentRoot() ? 0 : 1);
  std::reverse(path.begin(), path.end());
  return path;
}
}  // namespace

// Sorts the canvases bottom to top, then walks them backwards. The first canvas with a hit ends
// the search even if that hit is not interactable, so a disabled panel still covers what lies
// beneath it.
UiHit uiRaycast(Vec2 world) {
  auto canvases = Canvas::active();
  std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) {
    if (b->above(*a)) return true;
    if (a->above(*b)) return false;
    return treePosition(a->node()) < treePosition(b->node());
  });
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    if (Graphic* g = hitBelow((*it)->node(), world)) {
      UiHit h;
      h.graphic = g;
      h.canvas = *it;
      h.interactable = CanvasGroup::interactableOf(g->node());
      return h;
    }
  }
  return {};
}

EventSystem& eventSystem() {
  static EventSystem es;
  return es;
}

// Climbs from the node to the root and returns the first enabled handler. The handler interfaces
// are separate from Component, hence the dynamic_cast across the object.
template <class H>
H* EventSystem::findHandler(Node* from) const {
  for (Node* n = from; n; n = n->parent())
    for (auto& c : n->components())
      if (auto* h = dynamic_cast<H*>(c.get()); h && c->isActiveAndEnabled()) return h;
  return nullptr;
}

// Must run before another node is listened to, or the old node would keep a callback that wipes
// the state of a newer press.
void EventSystem::forgetDestroyed() {
  if (listenedNode_ && pressListener_) listenedNode_->destroyListeners.remove(pressListener_);
  listenedNode_ = nullptr;
  pressListener_ = 0;
}

void EventSystem::reset() {
  forgetDestroyed();
  down_ = dragging_ = false;
  pressNode_ = nullptr;
  pressHandler_ = dragHandler_ = nullptr;
  lastPress_ = nullptr;
}

bool EventSystem::pointerOverUi(Vec2 design) const {
  return down_ && pressNode_ ? true : bool(uiRaycast(Input::designToWorld(design)));
}

void EventSystem::pointerDown(Vec2 design) {
  // A second press while one is held is dropped, so the first keeps its state until its release.
  if (down_) return;
  down_ = true;
  dragging_ = false;
  pressDesign_ = design;
  pressWorld_ = lastWorld_ = Input::designToWorld(design);
  pressHandler_ = dragHandler_ = nullptr;
  forgetDestroyed();
  UiHit hit = uiRaycast(pressWorld_);
  pressNode_ = hit ? &hit.graphic->node() : nullptr;
  lastPress_ = pressNode_;
  if (!pressNode_) return;
  // A press on something that goes away mid-press must not leave us holding it.
  listenedNode_ = pressNode_;
  // Zeroing the listener fields here keeps forgetDestroyed() from later touching the dead node.
  pressListener_ = pressNode_->destroyListeners.add([this](Node&) {
    pressNode_ = nullptr;
    pressHandler_ = dragHandler_ = nullptr;
    lastPress_ = nullptr;
    listenedNode_ = nullptr;
    pressListener_ = 0;
  });
  // The node stays recorded, so pointerOverUi() remains true while held, but no handler is chosen.
  if (!hit.interactable) return;
  PointerData e{design, pressWorld_, pressWorld_, {}, pressNode_, false};
  // Down handlers are searched all the way up first; a click handler is considered only if none
  // exists. pressHandler_ is set before the call, so a node destroyed inside it still gets
  // cleared.
  if (auto* h = findHandler<PointerDownHandler>(pressNode_)) {
    pressHandler_ = dynamic_cast<Component*>(h);
    h->onPointerDown(e);
  } else if (auto* c = findHandler<PointerClickHandler>(pressNode_)) {
    pressHandler_ = dynamic_cast<Component*>(c);
  }
}

void EventSystem::pointerMove(Vec2 design) {
  if (!down_) return;
  Vec2 world = Input::designToWorld(design);
  PointerData e{design, world, pressWorld_, world - lastWorld_, pressNode_, dragging_};
  // Measured from the press point, not the last event: with a threshold of 10, going from (100,
  // 100) to (106, 108) is exactly 10 and qualifies. If no handler accepts, the press stays alive
  // and the next move asks again with the new total.
  if (!dragging_ && pressNode_ && Vec2::distance(design, pressDesign_) >= dragThreshold &&
      CanvasGroup::interactableOf(*pressNode_)) {
    Vec2 total = world - pressWorld_;
    for (Node* n = pressNode_; n && !dragHandler_; n = n->parent())
      for (auto& c : n->components())
        if (auto* d = dynamic_cast<DragHandler*>(c.get()); d && c->isActiveAndEnabled() && d->acceptsDrag(total)) {
          dragHandler_ = c.get();
          break;
        }
    if (dragHandler_) {
      dragging_ = true;
      // The press turns into a drag: the pressed button lets go without clicking.
      if (auto* up = dynamic_cast<PointerUpHandler*>(pressHandler_)) {
        PointerData ue = e;
        ue.dragging = true;
        up->onPointerUp(ue);
      }
      pressHandler_ = nullptr;
      e.dragging = true;
      e.deltaWorld = total;  // the threshold's worth of movement is not lost
      auto* d = dynamic_cast<DragHandler*>(dragHandler_);
      d->onBeginDrag(e);
      d->onDrag(e);
    }
  } else if (dragging_ && dragHandler_) {
    dynamic_cast<DragHandler*>(dragHandler_)->onDrag(e);
  }
  lastWorld_ = world;
}

void EventSystem::pointerUp(Vec2 design) {
  if (!down_) return;
  // Applies the final position first, so a release that jumps past the threshold ends as a drag,
  // not a click.
  pointerMove(design);
  down_ = false;
  Vec2 world = Input::designToWorld(design);
  PointerData e{design, world, pressWorld_, world - lastWorld_, pressNode_, dragging_};
  if (dragging_ && dragHandler_) {
    dynamic_cast<DragHandler*>(dragHandler_)->onEndDrag(e);
  } else if (pressHandler_) {
    // Kept in a local so the member can be compared with it after the up handler has run.
    Component* handler = pressHandler_;
    if (auto* up = dynamic_cast<PointerUpHandler*>(handler)) up->onPointerUp(e);
    // Still ours? (the up handler may have destroyed it; the destroy listener clears pressHandler_)
    if (pressHandler_ == handler) {
      UiHit hit = uiRaycast(world);
      Node* over = hit ? &hit.graphic->node() : nullptr;
      bool same = false;
      // Climbing from the node under the release lets a release on a button's child graphic count
      // as being over the button.
      for (Node* n = over; n && !same; n = n->parent())
        for (auto& c : n->components())
          if (c.get() == handler) same = true;
      if (same && hit.interactable)
        if (auto* click = dynamic_cast<PointerClickHandler*>(handler)) click->onPointerClick(e);
    }
  }
  dragging_ = false;
  pressHandler_ = dragHandler_ = nullptr;
  pressNode_ = nullptr;
  forgetDestroyed();
}

void EventSystem::scroll(Vec2 design, Vec2 notches) {
  // A held drag owns the list; the wheel would fight the hand.
  if (dragging_) return;
  UiHit hit = uiRaycast(Input::designToWorld(design));
  if (!hit || !hit.interactable) return;
  // Handlers that return false are passed over, so an inner list at its end can hand the wheel to
  // an outer one.
  for (Node* n = &hit.graphic->node(); n; n = n->parent())
    for (auto& c : n->components())
      if (auto* s = dynamic_cast<ScrollHandler*>(c.get()); s && c->isActiveAndEnabled() && s->onScroll(notches)) return;
}

void EventSystem::update() {
  for (auto& ev : input().pointerEvents()) {
    switch (ev.phase) {
      case Input::PointerPhase::Down: pointerDown(ev.position); break;
      case Input::PointerPhase::Move: pointerMove(ev.position); break;
      case Input::PointerPhase::Up: pointerUp(ev.position); break;
    }
  }
  // Handled after the pointer events, so a drag begun this frame already blocks the wheel.
  if (Vec2 w = input().wheel(); w.x != 0.f || w.y != 0.f) scroll(input().pointerPosition(), w);
}

}  // namespace eng
