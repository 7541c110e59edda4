// Component::bind: how a controller reaches the nodes of its screen. The lookup is a plain path
// walk; what matters is the error line when it fails, so a renamed node in a scene file shows up
// in the scene check instead of as a button that silently does nothing.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"

namespace eng {

std::string readableTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> raw(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && raw ? raw.get() : type.name();
  // Our own namespaces add nothing to a log line; a template's arguments stay as they are.
  for (std::string_view ns : {"(anonymous namespace)::", "eng::", "stylora::", "examples::"})
    if (name.starts_with(ns)) name.erase(0, ns.size());
  return name;
}

Node* Component::bindTarget(std::string_view path, const std::type_info& expected) const {
  if (!node_) {
    logError("Unbound path \"", path, "\": ", readableTypeName(typeid(*this)),
             " binds before it joins a node (expects ", readableTypeName(expected), ")");
    return nullptr;
  }
  const Node* from = node_;
  std::string_view rel = path;
  if (rel.starts_with('/')) {
    while (from->parent()) from = from->parent();
    rel.remove_prefix(1);
  }
  Node* n = rel.empty() ? const_cast<Node*>(from) : from->find(rel);
  if (!n) reportUnbound(path, expected, false);
  return n;
}

void Component::reportUnbound(std::string_view path, const std::type_info& expected, bool nodeFound) const {
  // The top of the tree is the scene's root (named after the scene), or a prefab's own root while
  // the prefab is built on its own.
  const Node* top = node_;
  while (top->parent()) top = top->parent();
  std::string where = node_->path();
  if (where.size() > top->name().size()) where.erase(0, top->name().size() + 1);
  logError("Unbound path in scene \"", top->name(), "\": ", readableTypeName(typeid(*this)), " on ", where,
           " expects ", readableTypeName(expected), " at \"", path, "\" (",
           nodeFound ? "the node has none" : "no node there", ")");
}

}  // namespace eng
