#pragma once
// A component on a node of its own, as a scene file holds a service or a controller: the node
// (and with it the component) goes when the holder goes.
#include <memory>
#include <utility>

#include "engine/scene/Node.h"

template <class T>
class Hosted {
public:
  template <class... A>
  explicit Hosted(A&&... args) : node_(std::make_unique<eng::Node>("Host")) {
    component_ = &node_->addComponent<T>(std::forward<A>(args)...);
  }
  T& operator*() const { return *component_; }
  T* operator->() const { return component_; }
  T* get() const { return component_; }
  eng::Node& node() const { return *node_; }

private:
  std::unique_ptr<eng::Node> node_;
  T* component_ = nullptr;
};
