#include "engine/scene/SceneLoader.h"

#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/scene/ComponentRegistry.h"

namespace eng {
namespace {

using nlohmann::json;

bool readVec2(const json& j, Vec2& out) {
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
    out = {j[0].get<float>(), j[1].get<float>()};
    return true;
  }
  if (j.is_object() && j.contains("x") && j.contains("y") && j["x"].is_number() && j["y"].is_number()) {
    out = {j["x"].get<float>(), j["y"].get<float>()};
    return true;
  }
  return false;
}

std::map<std::string, json, std::less<>>& prefabCache() {
  static std::map<std::string, json, std::less<>> c;
  return c;
}

const json* prefabDesc(std::string_view name) {
  auto& cache = prefabCache();
  if (auto it = cache.find(name); it != cache.end()) return &it->second;
  auto text = readResourceText(name);
  if (!text) {
    logError("Prefab not found: ", name);
    return nullptr;
  }
  json j = json::parse(*text, nullptr, false);
  if (!j.is_object()) {
    logError("Prefab is not a node description: ", name);
    return nullptr;
  }
  return &cache.emplace(std::string(name), std::move(j)).first->second;
}

void applyFields(Node& node, const json& desc, PendingComponents* pending, int depth);

std::unique_ptr<Node> build(const json& desc, PendingComponents* pending, int depth) {
  if (!desc.is_object()) {
    logError("Scene entry is not a node object; skipped");
    return nullptr;
  }
  // A prefab that names itself (directly or through others) would recurse for ever.
  if (depth > 32) {
    logError("Prefabs nest too deep; skipped");
    return nullptr;
  }
  std::unique_ptr<Node> node;
  if (auto p = desc.find("prefab"); p != desc.end() && p->is_string()) {
    const json* pd = prefabDesc(p->get<std::string>());
    if (pd) node = build(*pd, pending, depth + 1);
    if (!node) node = std::make_unique<Node>();
  } else {
    node = std::make_unique<Node>();
  }
  applyFields(*node, desc, pending, depth);
  return node;
}

void applyFields(Node& node, const json& desc, PendingComponents* pending, int depth) {
  if (auto it = desc.find("name"); it != desc.end() && it->is_string()) node.setName(it->get<std::string>());
  if (auto it = desc.find("tag"); it != desc.end() && it->is_string()) node.setTag(it->get<std::string>());
  if (auto it = desc.find("active"); it != desc.end() && it->is_boolean()) node.setActive(it->get<bool>());
  Vec2 v;
  if (auto it = desc.find("position"); it != desc.end() && readVec2(*it, v)) node.setLocalPosition(v);
  if (auto it = desc.find("rotation"); it != desc.end() && it->is_number()) node.setLocalRotation(it->get<float>());
  if (auto it = desc.find("scale"); it != desc.end()) {
    if (readVec2(*it, v)) node.setLocalScale(v);
    else if (it->is_number()) node.setLocalScale({it->get<float>(), it->get<float>()});
  }
  if (auto it = desc.find("components"); it != desc.end() && it->is_array()) {
    for (const json& cd : *it) {
      if (!cd.is_object() || !cd.contains("type") || !cd["type"].is_string()) {
        logError("Component entry without a type on ", node.name(), "; skipped");
        continue;
      }
      std::string type = cd["type"].get<std::string>();
      auto comp = createComponent(type);
      if (!comp) {
        logError("Unknown component type \"", type, "\" on ", node.name(), "; skipped");
        continue;
      }
      try {
        comp->load(cd);
      } catch (const std::exception& e) {
        logError("Component ", type, " on ", node.name(), " has bad fields: ", e.what());
      }
      if (auto en = cd.find("enabled"); en != cd.end() && en->is_boolean()) comp->setEnabled(en->get<bool>());
      if (pending) pending->emplace_back(&node, std::move(comp));
      else node.addComponent(std::move(comp));
    }
  }
  if (auto it = desc.find("children"); it != desc.end() && it->is_array()) {
    for (const json& cd : *it)
      if (auto child = build(cd, pending, depth + 1)) node.addChild(std::move(child));
  }
}

}  // namespace

std::unique_ptr<Node> buildNode(const json& desc, PendingComponents* pending) { return build(desc, pending, 0); }

size_t countNodes(const json& desc) {
  size_t n = 1;
  if (desc.is_object())
    if (auto it = desc.find("children"); it != desc.end() && it->is_array())
      for (const json& c : *it) n += countNodes(c);
  return n;
}

void attachPending(PendingComponents& pending) { Node::attachAll(pending); }

Node& instantiate(const Node& templ, Node& parent) { return parent.addChild(templ.clone()); }

// A prefab's components join once its whole tree is built (and placed), so a controller that
// binds its nodes in onAwake finds its children there.
std::unique_ptr<Node> buildPrefab(std::string_view name) {
  const json* pd = prefabDesc(name);
  if (!pd) return nullptr;
  PendingComponents pending;
  auto n = buildNode(*pd, &pending);
  if (n) attachPending(pending);
  return n;
}

Node* instantiatePrefab(std::string_view name, Node& parent) {
  const json* pd = prefabDesc(name);
  if (!pd) return nullptr;
  PendingComponents pending;
  auto n = buildNode(*pd, &pending);
  if (!n) return nullptr;
  Node& placed = parent.addChild(std::move(n));
  attachPending(pending);
  return &placed;
}

void clearPrefabCache() { prefabCache().clear(); }

}  // namespace eng
