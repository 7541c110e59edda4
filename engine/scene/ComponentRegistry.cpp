#include "engine/scene/ComponentRegistry.h"

#include <algorithm>
#include <map>

namespace eng {
namespace {
std::map<std::string, ComponentFactory, std::less<>>& registry() {
  static std::map<std::string, ComponentFactory, std::less<>> r;
  return r;
}
}  // namespace

void registerComponentType(std::string typeName, ComponentFactory factory) {
  registry()[std::move(typeName)] = std::move(factory);
}

std::unique_ptr<Component> createComponent(std::string_view typeName) {
  auto it = registry().find(typeName);
  if (it == registry().end()) return nullptr;
  return it->second();
}

bool isComponentTypeRegistered(std::string_view typeName) { return registry().find(typeName) != registry().end(); }

std::vector<std::string> registeredComponentTypes() {
  std::vector<std::string> out;
  for (auto& [name, f] : registry()) out.push_back(name);
  return out;
}

}  // namespace eng
