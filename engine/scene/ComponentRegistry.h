#pragma once
// Scene files and prefabs name their components by type ("SpriteRenderer", "Button", …).
// Every module registers the component types it offers once, at start-up, before any scene loads.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/scene/Node.h"

namespace eng {

using ComponentFactory = std::function<std::unique_ptr<Component>()>;

void registerComponentType(std::string typeName, ComponentFactory factory);
// nullptr for an unknown type name (the scene loader logs it and goes on).
std::unique_ptr<Component> createComponent(std::string_view typeName);
bool isComponentTypeRegistered(std::string_view typeName);
std::vector<std::string> registeredComponentTypes();

// The name a component's type is registered under ("Image" for UiImage); for a type registered
// under no name, its C++ name.
std::string componentTypeName(const Component& c);

void registerComponentTypeName(std::type_index type, std::string typeName);

template <class T>
void registerComponentType(std::string typeName) {
  registerComponentTypeName(typeid(T), typeName);
  registerComponentType(std::move(typeName), [] { return std::make_unique<T>(); });
}

}  // namespace eng
