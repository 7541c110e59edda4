#pragma once
// The static `instance` pattern, made safe across scene changes.
//
//   class WorldTime : public eng::SingleInstance<WorldTime, true> { ... };
//   WorldTime::instance()->GetLocalUnixTime();
//
// SingleInstance<T>: the first copy registers when it joins its node; a later copy destroys its own
// node, so give each service a node of its own. With `persistent = true` (the long-lived services)
// the first copy's node moves under the one host node "Services" of the persistent root, where it
// outlives every scene change; the first scene that holds a service creates it.
// SceneInstance<T>: the newest copy registers (screen controllers, one per scene).
// Both clear the reference when their copy is destroyed, so nothing dangles after a scene change.
// A copy that is not on a node yet (built in code, not awake) is not registered.
#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"

namespace eng {

// The persistent node that holds every long-lived service: "DontDestroyOnLoad/Services".
inline Node& serviceHost() {
  Node& root = scenes().persistentRoot();
  if (Node* host = root.find("Services")) return *host;
  return root.createChild("Services");
}

// What both forms share: the static reference, cleared when the copy it names is destroyed.
template <class T>
class InstanceRef : public Component {
public:
  static T* instance() { return instance_; }
  // What the registered copy does on creation; a duplicate never runs it.
  virtual void onInstanceAwake() {}

protected:
  ~InstanceRef() override {
    if (instance_ == this) instance_ = nullptr;
  }
  void registerThis() { instance_ = static_cast<T*>(this); }

private:
  inline static T* instance_ = nullptr;
};

template <class T, bool persistent = false>
class SingleInstance : public InstanceRef<T> {
public:
  bool isDuplicate() const { return duplicate_; }

  void onAwake() final {
    if (T* first = InstanceRef<T>::instance(); first && first != this) {
      duplicate_ = true;
      this->node().destroy();
      return;
    }
    this->registerThis();
    if constexpr (persistent) {
      if (this->node().parent()) this->node().setParent(&serviceHost(), false);
    }
    this->onInstanceAwake();
  }

private:
  bool duplicate_ = false;
};

template <class T>
class SceneInstance : public InstanceRef<T> {
public:
  void onAwake() final {
    this->registerThis();
    this->onInstanceAwake();
  }
};

}  // namespace eng
