#pragma once
// Building nodes from JSON: the format of scene files and prefab files.
//
//   { "name": "Hat", "tag": "", "active": true,
//     "position": [0, 1.2], "rotation": 0, "scale": [1, 1],
//     "components": [ { "type": "SpriteRenderer", "enabled": true, "sprite": "uploads/item/x.png" } ],
//     "children": [ ... ],
//     "prefab": "prefabs/Spark" }        // optional: start from a prefab, then apply the fields above
//
// A component's object is handed whole to Component::load (its "type" and "enabled" included), so
// values set in the scene (pictures, positions, durations) live in these files, not in code.
// Unknown component types and malformed entries are logged and skipped; the rest still loads. A
// component's unknown or ill-typed fields are error lines starting with kFieldErrorPrefix (Fields.h).
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Node.h"

namespace eng {

// Components built but not yet attached: a background scene load attaches them at activation, so
// nothing of the new scene wakes (registers an instance, starts routines) while the old one runs.
using PendingComponents = std::vector<std::pair<Node*, std::unique_ptr<Component>>>;

// Builds a node tree. With `pending` the components are collected there instead of attached.
// `file` names the description's file in error lines ("scenes/Menu.json").
std::unique_ptr<Node> buildNode(const nlohmann::json& desc, PendingComponents* pending = nullptr,
                                std::string_view file = {});
// How many nodes a description holds (itself and every child), for load progress.
size_t countNodes(const nlohmann::json& desc);
void attachPending(PendingComponents& pending);

// Clones a template under `parent` (nullptr: left detached and handed back through the return).
// The copy keeps the template's local transform.
Node& instantiate(const Node& templ, Node& parent);
// Builds the prefab file `name` (a resource, e.g. "prefabs/Card") under `parent`; nullptr when the
// file is missing or not a node description (logged).
Node* instantiatePrefab(std::string_view name, Node& parent);
std::unique_ptr<Node> buildPrefab(std::string_view name);
// Prefab files are read once; tests that rewrite them drop the cache.
void clearPrefabCache();

}  // namespace eng
