#pragma once
// The node tree every scene is made of. A node has a name, a tag, an active flag, ordered children
// (the game addresses children by index as well as by name), a local transform and components.
//
// Ownership: a parent owns its children, a node owns its components. Destroy() is deferred to the
// end of the frame (the owner of the tree calls Node::flushDestroyed), so a component may destroy
// itself or others from inside its own update without invalidating the iteration in progress.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Listeners.h"
#include "engine/core/Math.h"

namespace eng {

class Node;
struct NodeAccess;
class FieldList;

class Component {
public:
  virtual ~Component() = default;

  Node& node() const { return *node_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Enabled and its node active in the hierarchy: only then do the hooks run.
  bool isActiveAndEnabled() const;

  // Runs once when the component joins a node (addComponent, a clone, a scene's activation), before
  // onEnable: single instances register here.
  virtual void onAwake() {}
  // Hooks. onStart runs once, before the first onUpdate, the first time the component is active and enabled.
  virtual void onStart() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onUpdate(float dt) {}
  virtual void onFixedUpdate(float dt) {}
  virtual void onLateUpdate(float dt) {}
  virtual void onDestroy() {}
  // App events: focus lost/gained, pause (background) and resume.
  virtual void onAppFocus(bool hasFocus) {}
  virtual void onAppPause(bool paused) {}

  // The fields a scene file may set, declared once (see Fields.h): they drive load, clone (through
  // Cloneable) and the automation driver's tree dump. A subclass declares its base's fields first.
  virtual void fields(FieldList& f) {}
  // Runs after a scene file's fields were read (derived values, versions to bump).
  virtual void fieldsLoaded() {}
  // Scene files and prefabs set a component's fields from JSON; by default through fields().
  virtual void load(const nlohmann::json& fields);
  // Copies this component for a clone of its node (instantiate). Components that cannot be copied
  // return nullptr and are left out of the clone; Cloneable copies the field table.
  virtual std::unique_ptr<Component> clone() const { return nullptr; }

  // A node or a component this one needs, by path from its own node ("Buttons/Play"; "" is the
  // node itself; a leading "/" starts at the top of its tree, the scene's root). A screen's
  // controller binds what it uses in onAwake or onStart. Nothing is silently null: when the node
  // or the component is missing, an error line names the scene, this component, the path and the
  // type it expected, and the answer is nullptr. T = Node binds the node itself.
  template <class T>
  T* bind(std::string_view path) const;

private:
  friend class Node;
  friend struct NodeAccess;
  Node* bindTarget(std::string_view path, const std::type_info& expected) const;
  void reportUnbound(std::string_view path, const std::type_info& expected, bool nodeFound) const;
  Node* node_ = nullptr;
  bool enabled_ = true;
  bool started_ = false;
  bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
};

class Node {
public:
  explicit Node(std::string name = "Node");
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Identity
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }

  // Active flag: a node is active in the hierarchy when it and every ancestor are active.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void setActive(bool active);

  // Children
  Node* parent() const { return parent_; }
  size_t childCount() const { return children_.size(); }
  Node* child(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
  Node& addChild(std::unique_ptr<Node> child);
  Node& createChild(std::string name);
  int siblingIndex() const;
  void setSiblingIndex(int index);  // clamped; -1 or past the end moves it last
  // Moves this node under another parent (nullptr is refused: roots are owned by their scene).
  // With keepWorldTransform the world position, rotation and scale stay as they were.
  void setParent(Node* newParent, bool keepWorldTransform = true);
  // Takes a child out of this node and hands it to the caller.
  std::unique_ptr<Node> detachChild(Node* child);

  // A direct child by name, or a path of names joined by "/" ("Panel/Buttons/Play").
  Node* find(std::string_view path) const;
  // The first node of that name anywhere below (depth first, in child order).
  Node* findDeep(std::string_view name) const;
  // The path of names from the topmost ancestor, joined by "/".
  std::string path() const;
  Node* root();

  // Transform (world units; rotation in degrees, counter-clockwise).
  Vec2 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec2 p);
  float localRotation() const { return localRotation_; }
  void setLocalRotation(float degrees);
  Vec2 localScale() const { return localScale_; }
  void setLocalScale(Vec2 s);
  Affine2 localMatrix() const;
  const Affine2& worldMatrix() const;
  Vec2 position() const;  // world position
  void setPosition(Vec2 world);
  float rotation() const;  // world rotation
  Vec2 lossyScale() const;
  // Bumped on any change of this node's world transform (own or an ancestor's): caches compare it.
  uint64_t transformVersion() const;

  // Components
  template <class T, class... A>
  T& addComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  Component& addComponent(std::unique_ptr<Component> c) { return attach(std::move(c)); }
  // Components for the nodes of a tree that was just built (a scene's activation, a prefab): all
  // join first, then each wakes in order (onAwake, then onEnable where active), so every onAwake
  // sees the whole tree with its components.
  static void attachAll(std::vector<std::pair<Node*, std::unique_ptr<Component>>>& pending);
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This node first, then its descendants depth first; inactive ones only with includeInactive.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collect<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (auto* t = n->getComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  void removeComponent(Component* c);

  // Deferred destruction (see the header comment). A destroyed node is inactive at once.
  void destroy();
  bool destroyed() const { return destroyed_; }
  // Removes destroyed nodes below this one and runs their onDestroy hooks; called once a frame.
  void flushDestroyed();
  // Destroys every child at once (scene unload).
  void destroyChildrenNow();

  // A deep copy: names, tags, active flags, transforms, children and the components that can clone.
  // The copies' onAwake runs once the whole copy is built.
  std::unique_ptr<Node> clone() const;

  // Frame hooks, run on the active part of the tree in child order. The frame loop calls them on
  // each root; they are public so tests can drive a tree without a window.
  void update(float dt);
  void fixedUpdate(float dt);
  void lateUpdate(float dt);
  void broadcastAppFocus(bool hasFocus);
  void broadcastAppPause(bool paused);
  // Visits this node and every descendant (active or not) depth first in child order.
  void visit(const std::function<void(Node&)>& fn);

  // Told when the node is destroyed: used by owners of things tied to a node (routines, tweens,
  // requests). Each is told once.
  Listeners<void(Node&)> destroyListeners;

private:
  Component& attach(std::unique_ptr<Component> c);
  template <class T>
  void collect(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->collect<T>(out, includeInactive);
  }
  void markTransformDirty();
  void propagateActive(bool wasActive);
  void runDestroyHooks();
  std::unique_ptr<Node> cloneTree() const;
  void awakeTree();

  std::string name_;
  std::string tag_;
  bool active_ = true;
  bool destroyed_ = false;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec2 localPosition_{};
  float localRotation_ = 0.f;
  Vec2 localScale_{1.f, 1.f};
  mutable Affine2 world_{};
  mutable bool worldDirty_ = true;
  mutable uint64_t worldVersion_ = 1;
};

template <class T>
T* Component::bind(std::string_view path) const {
  Node* n = bindTarget(path, typeid(T));
  if (!n) return nullptr;
  if constexpr (std::is_same_v<T, Node>) {
    return n;
  } else {
    if (T* t = n->getComponent<T>()) return t;
    reportUnbound(path, typeid(T), true);
    return nullptr;
  }
}

// A readable type name for log lines ("Button", "stylora::MenuController" reads "MenuController").
std::string readableTypeName(const std::type_info& type);

}  // namespace eng
