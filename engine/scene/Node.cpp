/*
 * Keeps a tree of nodes that own their children and components, and decides when component hooks
 * run. Whenever a node's active state or parent changes, reconcile compares each component's
 * wanted state with enabledCalled_ and fires onEnable or onDisable on a difference. World matrices
 * are computed on demand: a local change marks the subtree dirty, and the next read recomputes and
 * takes a new version. Destruction has two steps: destroy() flags the node and switches it off,
 * and a later flushDestroyed() on an ancestor frees it and runs onDestroy.
 */
#include "engine/scene/Node.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace eng {
namespace {
// One counter serves all nodes, so two recomputed matrices never share a version. It hands out 2
// first, which leaves a node's initial worldVersion_ of 1 to mean "never computed".
uint64_t nextTransformVersion() {
  static uint64_t counter = 1;
  return ++counter;
}
}  // namespace

// ---- Component ----

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Without a node just the flag is kept. The scene loader relies on this to switch a component
  // off before attaching it.
  if (!node_) return;
  bool want = enabled_ && node_->activeInHierarchy();
  if (want && !enabledCalled_) {
    enabledCalled_ = true;
    onEnable();
  } else if (!want && enabledCalled_) {
    enabledCalled_ = false;
    onDisable();
  }
}

bool Component::isActiveAndEnabled() const { return enabled_ && node_ && node_->activeInHierarchy(); }

// ---- Node ----

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
  // Children go first so that a parent's components can still be reached from a child's onDestroy.
  children_.clear();
  runDestroyHooks();
}

bool Node::activeInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->active_) return false;
  return true;
}

// Brings every component's enable state in line with "enabled and active in the hierarchy".
static void reconcile(Node& n, bool parentActive, bool recurse);

void Node::propagateActive(bool) { reconcile(*this, parent_ ? parent_->activeInHierarchy() : true, true); }

void Node::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  propagateActive(!active);
}

// Component befriends this struct, which lets the free function reconcile reach its private flags.
struct NodeAccess {
  static bool& started(Component& c) { return c.started_; }
  static bool& enabledCalled(Component& c) { return c.enabledCalled_; }
  static bool enabledFlag(Component& c) { return c.enabled_; }
};

// Goes top down and passes the active state along, so no node has to climb to the root. Repeating
// the call fires nothing new. Example: under a node just switched off, an enabled component has
// want false and called true, so its onDisable runs.
static void reconcile(Node& n, bool parentActive, bool recurse) {
  bool active = parentActive && n.activeSelf();
  // Index loops: hooks may add components or children.
  for (size_t i = 0; i < n.components().size(); ++i) {
    Component& c = *n.components()[i];
    bool want = active && NodeAccess::enabledFlag(c);
    bool& called = NodeAccess::enabledCalled(c);
    if (want && !called) {
      called = true;
      c.onEnable();
    } else if (!want && called) {
      called = false;
      c.onDisable();
    }
  }
  if (!recurse) return;
  for (size_t i = 0; i < n.childCount(); ++i) reconcile(*n.child(i), active, true);
}

// The child, which must not be null, goes last. For a clone, which is awake but not yet enabled,
// the reconcile here is what runs onEnable, provided this node is active.
Node& Node::addChild(std::unique_ptr<Node> child) {
  Node& ref = *child;
  child->parent_ = this;
  children_.push_back(std::move(child));
  ref.markTransformDirty();
  reconcile(ref, activeInHierarchy(), true);
  return ref;
}

Node& Node::createChild(std::string name) { return addChild(std::make_unique<Node>(std::move(name))); }

int Node::siblingIndex() const {
  if (!parent_) return 0;
  for (size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i].get() == this) return int(i);
  return -1;
}

// The index counts positions after this node is taken out: moving A to 2 in A B C D leaves B C D,
// then gives B C A D.
void Node::setSiblingIndex(int index) {
  if (!parent_) return;
  auto& v = parent_->children_;
  int cur = siblingIndex();
  if (cur < 0) return;
  std::unique_ptr<Node> self = std::move(v[cur]);
  v.erase(v.begin() + cur);
  if (index < 0 || index > int(v.size())) index = int(v.size());
  v.insert(v.begin() + index, std::move(self));
}

// No hooks run here, so components keep their enable state. setParent builds on that: a move
// between two active parents fires neither onDisable nor onEnable.
std::unique_ptr<Node> Node::detachChild(Node* child) {
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].get() == child) {
      std::unique_ptr<Node> out = std::move(children_[i]);
      children_.erase(children_.begin() + i);
      out->parent_ = nullptr;
      out->markTransformDirty();
      return out;
    }
  }
  return nullptr;
}

void Node::setParent(Node* newParent, bool keepWorldTransform) {
  if (!newParent || newParent == parent_ || !parent_) return;
  for (Node* n = newParent; n; n = n->parent_)
    if (n == this) return;  // would make a cycle
  // Must be read before detaching, which clears parent_ and dirties the matrix.
  Affine2 world = worldMatrix();
  std::unique_ptr<Node> self = parent_->detachChild(this);
  newParent->children_.push_back(std::move(self));
  parent_ = newParent;
  if (keepWorldTransform) {
    // Solves newParent.world * local = world, then splits local into position, rotation and scale.
    // The determinant divided by sx keeps its sign, so a mirror ends up in y. With a = 0, b = 2
    // and determinant 6 this gives sx 2, sy 3 and 90 degrees. Skew has no field to hold it and is
    // dropped.
    Affine2 local = newParent->worldMatrix().inverse() * world;
    localPosition_ = {local.tx, local.ty};
    float sx = std::sqrt(local.a * local.a + local.b * local.b);
    float det = local.determinant();
    float sy = sx != 0.f ? det / sx : 0.f;
    localRotation_ = std::atan2(local.b, local.a) * 180.f / 3.14159265358979f;
    localScale_ = {sx, sy};
  }
  markTransformDirty();
  reconcile(*this, newParent->activeInHierarchy(), true);
}

// Takes the first live child matching each name and does not go back to try a later namesake.
// Empty parts are skipped, so "/A//B" equals "A/B", and an empty path returns this node.
Node* Node::find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Node* next = nullptr;
    if (!part.empty()) {
      for (auto& ch : cur->children_)
        if (!ch->destroyed_ && ch->name_ == part) {
          next = ch.get();
          break;
        }
      if (!next) return nullptr;
      cur = next;
    }
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Node*>(cur);
}

Node* Node::findDeep(std::string_view name) const {
  for (auto& ch : children_) {
    if (ch->destroyed_) continue;
    if (ch->name_ == name) return ch.get();
    if (Node* n = ch->findDeep(name)) return n;
  }
  return nullptr;
}

std::string Node::path() const {
  if (!parent_) return name_;
  return parent_->path() + "/" + name_;
}

Node* Node::root() {
  Node* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

void Node::markTransformDirty() {
  worldDirty_ = true;
  for (auto& ch : children_) ch->markTransformDirty();
}

void Node::setLocalPosition(Vec2 p) {
  if (p == localPosition_) return;
  localPosition_ = p;
  markTransformDirty();
}
void Node::setLocalRotation(float degrees) {
  if (degrees == localRotation_) return;
  localRotation_ = degrees;
  markTransformDirty();
}
void Node::setLocalScale(Vec2 s) {
  if (s == localScale_) return;
  localScale_ = s;
  markTransformDirty();
}

Affine2 Node::localMatrix() const { return Affine2::trs(localPosition_, localRotation_, localScale_); }

// Asks the parent first, so dirty ancestors are brought up to date from the top. Several changes
// between two reads yield one new version.
const Affine2& Node::worldMatrix() const {
  if (worldDirty_) {
    world_ = parent_ ? parent_->worldMatrix() * localMatrix() : localMatrix();
    worldDirty_ = false;
    worldVersion_ = nextTransformVersion();
  }
  return world_;
}

uint64_t Node::transformVersion() const {
  worldMatrix();
  return worldVersion_;
}

Vec2 Node::position() const {
  const Affine2& m = worldMatrix();
  return {m.tx, m.ty};
}

void Node::setPosition(Vec2 world) {
  if (!parent_) {
    setLocalPosition(world);
    return;
  }
  setLocalPosition(parent_->worldMatrix().inverse().apply(world));
}

// The angle of the matrix's x axis, from -180 to 180 degrees: a parentless node with local
// rotation 270 and positive scale reads -90.
float Node::rotation() const {
  const Affine2& m = worldMatrix();
  return std::atan2(m.b, m.a) * 180.f / 3.14159265358979f;
}

// Multiplies local scales axis by axis and leaves rotation out, so it is approximate where a
// rotated node sits under uneven scale.
Vec2 Node::lossyScale() const {
  Vec2 s = localScale_;
  for (const Node* n = parent_; n; n = n->parent_) s = {s.x * n->localScale_.x, s.y * n->localScale_.y};
  return s;
}

void Node::attachAll(std::vector<std::pair<Node*, std::unique_ptr<Component>>>& pending) {
  std::vector<std::pair<Node*, Component*>> joined;
  joined.reserve(pending.size());
  for (auto& [node, c] : pending) {
    c->node_ = node;
    joined.emplace_back(node, c.get());
    node->components_.push_back(std::move(c));
  }
  pending.clear();
  auto present = [](Node* node, Component* c) {
    for (auto& own : node->components_)
      if (own.get() == c) return true;
    return false;
  };
  for (auto& [node, c] : joined) {
    // An earlier onAwake may have removed this component, or destroyed its node (a duplicate
    // single instance removes itself).
    if (!present(node, c)) continue;
    c->onAwake();
    // Tested again before c is read, since its own onAwake may have removed it. The enabledCalled_
    // test below covers an onAwake that already caused onEnable by activating the node.
    if (node->destroyed_ || !present(node, c)) continue;
    if (c->enabled_ && !c->enabledCalled_ && node->activeInHierarchy()) {
      c->enabledCalled_ = true;
      c->onEnable();
    }
  }
}

// The component joins the list before onAwake, so the hook can use node() and find its siblings.
// onAwake runs even when the node is inactive.
Component& Node::attach(std::unique_ptr<Component> c) {
  Component& ref = *c;
  c->node_ = this;
  components_.push_back(std::move(c));
  ref.onAwake();
  if (ref.enabled_ && activeInHierarchy() && !destroyed_) {
    ref.enabledCalled_ = true;
    ref.onEnable();
  }
  return ref;
}

void Node::removeComponent(Component* c) {
  for (size_t i = 0; i < components_.size(); ++i) {
    if (components_[i].get() == c) {
      // Leaves the list before its hooks run; owned keeps it alive until they return.
      std::unique_ptr<Component> owned = std::move(components_[i]);
      components_.erase(components_.begin() + i);
      if (owned->enabledCalled_) owned->onDisable();
      owned->onDestroy();
      return;
    }
  }
}

// Flags this node alone, not its descendants, though onDisable runs across the whole subtree now.
// An inactive node has no onDisable left to run.
void Node::destroy() {
  if (destroyed_) return;
  bool wasActive = activeInHierarchy();
  destroyed_ = true;
  if (wasActive) {
    active_ = false;
    reconcile(*this, false, true);
  }
}

// All components are disabled before the first onDestroy, and they are freed only after the
// listeners were told, so each can still reach the others. The loops hold iterators: a hook run
// from here must not add or remove this node's components.
void Node::runDestroyHooks() {
  if (components_.empty() && destroyListeners.empty()) return;
  for (auto& c : components_) {
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->onDisable();
    }
  }
  for (auto& c : components_) c->onDestroy();
  destroyListeners.notify(*this);
  destroyListeners.clear();
  components_.clear();
}

// Looks only below this node, so a flagged root is left to its owner. After an erase i stays,
// because the next child has moved into that slot.
void Node::flushDestroyed() {
  for (size_t i = 0; i < children_.size();) {
    if (children_[i]->destroyed_) {
      std::unique_ptr<Node> dead = std::move(children_[i]);
      children_.erase(children_.begin() + i);
      dead.reset();  // the destructor runs the hooks, children first
    } else {
      children_[i]->flushDestroyed();
      ++i;
    }
  }
}

void Node::destroyChildrenNow() {
  while (!children_.empty()) {
    std::unique_ptr<Node> last = std::move(children_.back());
    children_.pop_back();
    last.reset();
  }
}

std::unique_ptr<Node> Node::clone() const {
  auto copy = cloneTree();
  copy->awakeTree();
  return copy;
}

// Runs onAwake alone; onEnable follows once addChild puts the copy under an active parent.
void Node::awakeTree() {
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->onAwake();
  // A waking service may move its node to the persistent host: walk a copy of the child list.
  std::vector<Node*> kids;
  kids.reserve(children_.size());
  for (auto& c : children_) kids.push_back(c.get());
  for (Node* k : kids) k->awakeTree();
}

std::unique_ptr<Node> Node::cloneTree() const {
  auto copy = std::make_unique<Node>(name_);
  copy->tag_ = tag_;
  copy->active_ = active_;
  copy->localPosition_ = localPosition_;
  copy->localRotation_ = localRotation_;
  copy->localScale_ = localScale_;
  for (auto& c : components_) {
    if (auto cc = c->clone()) {
      cc->node_ = copy.get();
      cc->enabled_ = c->enabled_;
      cc->started_ = false;
      cc->enabledCalled_ = false;
      copy->components_.push_back(std::move(cc));
    }
  }
  for (auto& ch : children_) {
    if (ch->destroyed_) continue;
    auto cc = ch->cloneTree();
    cc->parent_ = copy.get();
    copy->children_.push_back(std::move(cc));
  }
  return copy;
}

// Tests this node's own flags and counts on the caller having come down through active ancestors.
// They are tested again after each hook, because a component may switch off or destroy its node.
void Node::update(float dt) {
  if (!active_ || destroyed_) return;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->enabled_) continue;
    if (!c->started_) {
      c->started_ = true;
      c->onStart();
      if (!active_ || destroyed_) return;
      // onStart may have removed this component, so the pointer is compared before c is read.
      if (i >= components_.size() || components_[i].get() != c || !c->enabled_) continue;
    }
    c->onUpdate(dt);
    if (!active_ || destroyed_) return;
  }
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->update(dt);
}

// started_ is set in update, so a component gets no fixed or late step before its onStart.
void Node::fixedUpdate(float dt) {
  if (!active_ || destroyed_) return;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->enabled_ && c->started_) c->onFixedUpdate(dt);
    if (!active_ || destroyed_) return;
  }
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->fixedUpdate(dt);
}

void Node::lateUpdate(float dt) {
  if (!active_ || destroyed_) return;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->enabled_ && c->started_) c->onLateUpdate(dt);
    if (!active_ || destroyed_) return;
  }
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->lateUpdate(dt);
}

void Node::broadcastAppFocus(bool hasFocus) {
  if (!active_ || destroyed_) return;
  // App events also reach enabled components whose onStart has not run yet.
  for (size_t i = 0; i < components_.size(); ++i)
    if (components_[i]->enabled_) components_[i]->onAppFocus(hasFocus);
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->broadcastAppFocus(hasFocus);
}

void Node::broadcastAppPause(bool paused) {
  if (!active_ || destroyed_) return;
  for (size_t i = 0; i < components_.size(); ++i)
    if (components_[i]->enabled_) components_[i]->onAppPause(paused);
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->broadcastAppPause(paused);
}

void Node::visit(const std::function<void(Node&)>& fn) {
  fn(*this);
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->visit(fn);
}

}  // namespace eng
