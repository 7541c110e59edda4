/*
 * Turns JSON node descriptions into Node trees. build makes a bare node or, for an entry naming a
 * prefab, first builds that prefab's cached description; applyFields then lays the entry's own
 * values, components and children over it, calling build again for each child. Components either
 * wake as they are attached or collect in a pending list, which has to go to attachPending while
 * the tree still exists.
 */
#include "engine/scene/SceneLoader.h"

#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Fields.h"

namespace eng {
namespace {

using nlohmann::json;

std::map<std::string, json, std::less<>>& prefabCache() {
  static std::map<std::string, json, std::less<>> c;
  return c;
}

// The returned pointer stays good while nested prefabs load, since a std::map does not move its
// entries; clearPrefabCache ends its life. Failures are not cached, so each request for a missing
// prefab tries and logs again.
const json* prefabDesc(std::string_view name) {
  auto& cache = prefabCache();
  if (auto it = cache.find(name); it != cache.end()) return &it->second;
  auto text = readResourceText(name);
  if (!text) {
    logError("Prefab not found: ", name);
    return nullptr;
  }
  // With exceptions off, malformed text gives a discarded value, which fails the object test
  // below.
  json j = json::parse(*text, nullptr, false);
  if (!j.is_object()) {
    logError("Prefab is not a node description: ", name);
    return nullptr;
  }
  return &cache.emplace(std::string(name), std::move(j)).first->second;
}

// Where a description comes from, for the error lines: the file and the path of the parent.
struct Origin {
  std::string_view file;
  std::string parentPath;
};

void applyFields(Node& node, const json& desc, PendingComponents* pending, const Origin& origin, int depth);

// depth rises with each child level as well as each prefab step, so the limit bounds both
// together.
std::unique_ptr<Node> build(const json& desc, PendingComponents* pending, const Origin& origin, int depth) {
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
    const std::string& prefab = p->get_ref<const std::string&>();
    const json* pd = prefabDesc(prefab);
    if (pd) node = build(*pd, pending, Origin{prefab, origin.parentPath}, depth + 1);
    // A plain node stands in for a failed prefab, so the entry's own fields and children still
    // load.
    if (!node) node = std::make_unique<Node>();
  } else {
    node = std::make_unique<Node>();
  }
  applyFields(*node, desc, pending, origin, depth);
  return node;
}

// On a node built from a prefab, plain fields overwrite the prefab's values, while components and
// children are added to those it has. The name is set ahead of the loop because the path in error
// lines needs it.
void applyFields(Node& node, const json& desc, PendingComponents* pending, const Origin& origin, int depth) {
  if (auto it = desc.find("name"); it != desc.end() && it->is_string()) node.setName(it->get<std::string>());
  std::string path = origin.parentPath.empty() ? node.name() : origin.parentPath + "/" + node.name();
  auto bad = [&](std::string_view key, std::string_view why) {
    logError(kFieldErrorPrefix, origin.file.empty() ? std::string_view("(no file)") : origin.file, ": node ", path,
             ": ", key, ": ", why);
  };
  std::string why;
  for (auto& [key, value] : desc.items()) {
    bool ok = true;
    if (key == "name" || key == "tag") {
      std::string s;
      ok = FieldCodec<std::string>::read(value, s, why);
      if (ok && key == "tag") node.setTag(std::move(s));
    } else if (key == "active") {
      bool on = true;
      ok = FieldCodec<bool>::read(value, on, why);
      if (ok) node.setActive(on);
    } else if (key == "position" || key == "scale") {
      Vec2 v;
      ok = FieldCodec<Vec2>::read(value, v, why);
      if (ok && key == "position") node.setLocalPosition(v);
      else if (ok) node.setLocalScale(v);
    } else if (key == "rotation") {
      float r = 0;
      ok = FieldCodec<float>::read(value, r, why);
      if (ok) node.setLocalRotation(r);
    } else if (key == "components" || key == "children") {
      if (!value.is_array()) ok = false, why = "expects a list";
    } else if (key == "prefab") {
      if (!value.is_string()) ok = false, why = "expects a prefab resource name";
    } else {
      ok = false, why = "unknown field";
    }
    if (!ok) bad(key, why);
  }
  if (auto it = desc.find("components"); it != desc.end() && it->is_array()) {
    for (const json& cd : *it) {
      if (!cd.is_object() || !cd.contains("type") || !cd["type"].is_string()) {
        logError("Component entry without a type on ", path, " in ", origin.file, "; skipped");
        continue;
      }
      std::string type = cd["type"].get<std::string>();
      auto comp = createComponent(type);
      if (!comp) {
        logError("Unknown component type \"", type, "\" on ", path, " in ", origin.file, "; skipped");
        continue;
      }
      {
        FieldSite site(origin.file, path, type);
        // If load throws, the component is still attached with whatever it had set by then.
        try {
          comp->load(cd);
        } catch (const std::exception& e) {
          reportFieldProblem(*comp, "(all)", e.what());
        }
        // The component has no node yet, so setEnabled stores the flag without firing a hook.
        if (auto en = cd.find("enabled"); en != cd.end()) {
          if (en->is_boolean()) comp->setEnabled(en->get<bool>());
          else reportFieldProblem(*comp, "enabled", "expects true or false");
        }
      }
      // The stored address holds when the tree is handed on, because moving a unique_ptr does not
      // move its node. Without pending the component wakes here, before this entry's children are
      // built.
      if (pending) pending->emplace_back(&node, std::move(comp));
      else node.addComponent(std::move(comp));
    }
  }
  if (auto it = desc.find("children"); it != desc.end() && it->is_array()) {
    Origin inner{origin.file, path};
    for (const json& cd : *it)
      if (auto child = build(cd, pending, inner, depth + 1)) node.addChild(std::move(child));
  }
}

}  // namespace

std::unique_ptr<Node> buildNode(const json& desc, PendingComponents* pending, std::string_view file) {
  return build(desc, pending, Origin{file, {}}, 0);
}

// Counts entries as written: a prefab entry is 1 plus its own listed children, not the nodes
// inside the prefab file. A root with two children, one having a child itself, gives 4.
size_t countNodes(const json& desc) {
  size_t n = 1;
  if (desc.is_object())
    if (auto it = desc.find("children"); it != desc.end() && it->is_array())
      for (const json& c : *it) n += countNodes(c);
  return n;
}

void attachPending(PendingComponents& pending) { Node::attachAll(pending); }

// The copies' onAwake runs inside clone(), before parent is set; onEnable comes with addChild.
Node& instantiate(const Node& templ, Node& parent) { return parent.addChild(templ.clone()); }

// A prefab's components join once its whole tree is built (and placed), so a controller that
// binds its nodes in onAwake finds its children there.
std::unique_ptr<Node> buildPrefab(std::string_view name) {
  const json* pd = prefabDesc(name);
  if (!pd) return nullptr;
  PendingComponents pending;
  auto n = buildNode(*pd, &pending, name);
  // The root has no parent yet and counts as active if its own flag is set, so onEnable can run
  // before the caller places it.
  if (n) attachPending(pending);
  return n;
}

Node* instantiatePrefab(std::string_view name, Node& parent) {
  const json* pd = prefabDesc(name);
  if (!pd) return nullptr;
  PendingComponents pending;
  auto n = buildNode(*pd, &pending, name);
  if (!n) return nullptr;
  // Placed before the components join, so their onAwake can already see the parent, and onEnable
  // waits if that parent is inactive.
  Node& placed = parent.addChild(std::move(n));
  attachPending(pending);
  return &placed;
}

void clearPrefabCache() { prefabCache().clear(); }

}  // namespace eng
