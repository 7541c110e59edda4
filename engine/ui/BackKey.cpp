/*
 * Sends each press of the back key to one entry of a shared table. An enabled BackKey component
 * adds an entry whose action clicks its button, and takes it out when disabled; code can add
 * entries directly. Visibility is not stored: pick() tests every owner at the moment of the press,
 * prefers pop-ups to screens, and settles ties within a role with drawnAbove(). press() then runs
 * the chosen action.
 */
#include "engine/ui/BackKey.h"

#include <algorithm>

#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"

namespace eng {

BackKeys& backKeys() {
  static BackKeys keys;
  return keys;
}

bool shownToPlayer(const Node& n) {
  if (!n.activeInHierarchy() || n.destroyed()) return false;
  if (CanvasGroup::alphaOf(n) <= 0.f) return false;
  // A zero scale on either axis makes the determinant 0, so a node squashed flat in one direction
  // also counts as hidden.
  return n.worldMatrix().determinant() != 0.f;
}

namespace {

// Tree position as the render system walks it: the persistent root before the scene, then child
// order, so a later node draws over an earlier one and a child over its parent.
std::vector<int> treePlace(const Node& n) {
  std::vector<int> place;
  const Node* top = &n;
  for (const Node* p = &n; p->parent(); p = p->parent()) {
    place.push_back(p->siblingIndex());
    top = p->parent();
  }
  place.push_back(top == &scenes().persistentRoot() ? 0 : 1);
  std::reverse(place.begin(), place.end());
  return place;
}

bool pressable(const Node& n) {
  auto* b = n.getComponent<Button>();
  return b && b->interactable() && shownToPlayer(n) && CanvasGroup::interactableOf(n);
}

}  // namespace

bool drawnAbove(const Node& a, const Node& b) {
  Canvas* ca = Canvas::of(a);
  Canvas* cb = Canvas::of(b);
  if (ca != cb) {
    if (!ca || !cb) return ca != nullptr;  // the UI draws over the sprites
    if (ca->above(*cb)) return true;
    if (cb->above(*ca)) return false;
  }
  // Vectors compare element by element and a prefix is the smaller: {1, 2, 0}, the first child of
  // {1, 2}, ranks above its parent but below {1, 3}.
  return treePlace(a) > treePlace(b);
}

int BackKeys::add(Node& owner, BackRole role, std::function<void()> action) {
  int id = nextId_++;
  int listener = owner.destroyListeners.add([this, id](Node&) { remove(id); });
  entries_.push_back({id, &owner, role, std::move(action), listener});
  return id;
}

void BackKeys::remove(int id) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
  if (it == entries_.end()) return;
  if (!it->owner->destroyed()) it->owner->destroyListeners.remove(it->destroyListener);
  entries_.erase(it);
}

const BackKeys::Entry* BackKeys::pick() const {
  const Entry* popup = nullptr;
  const Entry* screen = nullptr;
  for (const Entry& e : entries_) {
    if (!shownToPlayer(*e.owner)) continue;
    // A reference to the pointer, so the assignment below updates the best of the entry's own
    // role.
    const Entry*& best = e.role == BackRole::Popup ? popup : screen;
    if (!best || drawnAbove(*e.owner, *best->owner)) best = &e;
  }
  return popup ? popup : screen;
}

Node* BackKeys::target() const {
  const Entry* e = pick();
  return e ? e->owner : nullptr;
}

bool BackKeys::press() {
  const Entry* e = pick();
  if (!e) return false;
  // A copy: the action may close the pop-up, and with it remove this very entry.
  auto action = e->action;
  if (action) action();
  // An empty action still counts as taken, which keeps the key from anything behind the pop-up.
  return true;
}

// ---- BackKey -------------------------------------------------------------------------------------

void BackKey::onAwake() {
  if (!button_.empty()) bind<Button>(button_);
}

void BackKey::onEnable() {
  if (id_) return;
  id_ = backKeys().add(node(), role_, [this] { pressButton(); });
}

void BackKey::onDisable() {
  if (id_) backKeys().remove(id_);
  id_ = 0;
}

// The table holds its own copy of the role, so a changed role_ takes effect only by joining again;
// button_ is read at each press.
void BackKey::fieldsLoaded() {
  if (!id_) return;
  onDisable();
  onEnable();
}

void BackKey::pressButton() {
  Node* target = button_.empty() ? &node() : node().find(button_);
  if (!target || !pressable(*target)) return;
  target->getComponent<Button>()->click();
}

namespace {
constexpr FieldNames<BackRole> kRoles[] = {{"popup", BackRole::Popup}, {"screen", BackRole::Screen}};
}

void BackKey::fields(FieldList& f) {
  f("role", role_, kRoles);
  f("button", button_);
}

}  // namespace eng
