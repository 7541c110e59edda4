#pragma once
// The static `instance` pattern, made safe across scene changes.
//
//   class WorldTime : public eng::SingleInstance<WorldTime> { ... };
//   WorldTime::instance()->GetLocalUnixTime();
//
// SingleInstance<T>: the first copy registers when it joins its node; a later copy destroys its own
// node (the long-lived services: the first one, kept on the persistent root, stays). Pass
// `persistent = true` to also move the first copy's node to the persistent root.
// SceneInstance<T>: the newest copy registers (screen controllers, one per scene).
// Both clear the reference when their copy is destroyed, so nothing dangles after a scene change.
#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"

namespace eng {

template <class T, bool persistent = false>
class SingleInstance : public Component {
public:
  static T* instance() { return instance_; }
  bool isDuplicate() const { return duplicate_; }

  void onAwake() final {
    if (instance_ && instance_ != this) {
      duplicate_ = true;
      node().destroy();
      return;
    }
    instance_ = static_cast<T*>(this);
    if constexpr (persistent) {
      if (node().parent()) scenes().dontDestroyOnLoad(node());
    }
    onInstanceAwake();
  }
  // What the surviving copy does on creation; a duplicate never runs it.
  virtual void onInstanceAwake() {}

protected:
  ~SingleInstance() override {
    if (instance_ == this) instance_ = nullptr;
  }

private:
  inline static T* instance_ = nullptr;
  bool duplicate_ = false;
};

template <class T>
class SceneInstance : public Component {
public:
  static T* instance() { return instance_; }
  void onAwake() final {
    instance_ = static_cast<T*>(this);
    onInstanceAwake();
  }
  virtual void onInstanceAwake() {}

protected:
  ~SceneInstance() override {
    if (instance_ == this) instance_ = nullptr;
  }

private:
  inline static T* instance_ = nullptr;
};

}  // namespace eng
