/*
 * Two tables serve the lookups: one maps a written type name to the factory that builds it, the
 * other maps a C++ type back to a name. The registerComponentType template fills both, while the
 * plain function fills only the first, so componentTypeName falls back to the demangled C++ name
 * for a type added that way alone.
 */
#include "engine/scene/ComponentRegistry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace eng {
namespace {
std::map<std::string, ComponentFactory, std::less<>>& registry() {
  static std::map<std::string, ComponentFactory, std::less<>> r;
  return r;
}
std::map<std::type_index, std::string>& typeNames() {
  static std::map<std::type_index, std::string> r;
  return r;
}
}  // namespace

void registerComponentType(std::string typeName, ComponentFactory factory) {
  // Registering a name again replaces its factory.
  registry()[std::move(typeName)] = std::move(factory);
}

void registerComponentTypeName(std::type_index type, std::string typeName) {
  // A type registered twice (an old name kept for scene files) is dumped under its first name.
  typeNames().emplace(type, std::move(typeName));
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

std::string componentTypeName(const Component& c) {
  if (auto it = typeNames().find(typeid(c)); it != typeNames().end()) return it->second;
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : typeid(c).name();
  // The demangler allocates with malloc; name already holds a copy, and freeing null does nothing.
  std::free(demangled);
  return name;
}

}  // namespace eng
