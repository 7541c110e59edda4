/*
 * Turns scene files into node trees and swaps them in between frames. Both load paths build a
 * detached Scene and collect its components in a PendingComponents list: loadScene leaves the pair
 * in next_, while a background load carries it through the stages in loads_. endFrame advances
 * those loads, and beginFrame hands finished scenes to activate, which tears down the old one
 * first. Because next_ is a single slot, a second loadScene in the same frame replaces the first.
 */
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Heap.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/routine/Scheduler.h"

namespace eng {

using nlohmann::json;

Scene::Scene(std::string name, int buildIndex)
    : name_(std::move(name)), buildIndex_(buildIndex), root_(std::make_unique<Node>(name_)) {}

float AsyncSceneLoad::progress() const {
  if (done_) return 1.f;
  if (failed_) return 0.f;
  if (stage >= 2) return 0.9f;
  // Reading counts as a tenth, building as the rest up to 0.9.
  float built = totalNodes ? float(builtNodes) / float(totalNodes) : 1.f;
  // With 50 of 200 nodes built this gives 0.1 + 0.8 * 0.25 = 0.3; a scene without nodes counts as
  // fully built and gives 0.9.
  return stage == 0 ? 0.f : 0.1f + 0.8f * built;
}

SceneManager::SceneManager() : persistent_(std::make_unique<Node>("DontDestroyOnLoad")) {}

const std::vector<std::string>& SceneManager::buildList() {
  if (!build_) {
    // The list is set before the file is read, so a missing or broken file is logged once and
    // leaves an empty list until setBuildList or reset.
    build_.emplace();
    auto text = readResourceText("scenes/build");
    json j = text ? json::parse(*text, nullptr, false) : json();
    if (j.is_object() && j.contains("scenes") && j["scenes"].is_array()) {
      for (auto& s : j["scenes"])
        if (s.is_string()) build_->push_back(s.get<std::string>());
    } else {
      logError("Scene build list missing or unreadable (resource scenes/build)");
    }
  }
  return *build_;
}

void SceneManager::setBuildList(std::vector<std::string> names) { build_ = std::move(names); }

int SceneManager::buildIndexOf(std::string_view name) {
  auto& list = buildList();
  auto it = std::find(list.begin(), list.end(), name);
  // The first match counts when a name is listed twice; a scene outside the list gets -1 and can
  // still be loaded by name.
  return it == list.end() ? -1 : int(it - list.begin());
}

namespace {
std::optional<json> readSceneFile(std::string_view name) {
  // Scene names come from code and data files; a name that leaves the scenes folder finds nothing.
  if (!isSafeRelativePath(name)) {
    logError("Refusing scene name \"", name, "\"");
    return std::nullopt;
  }
  auto text = readResourceText(concat("scenes/", name));
  if (!text) {
    logError("Scene file not found: scenes/", name);
    return std::nullopt;
  }
  json j = json::parse(*text, nullptr, false);
  // Parsing without exceptions yields a discarded value for bad JSON, which fails is_object here.
  // A missing "nodes" is accepted and gives an empty scene.
  if (!j.is_object() || (j.contains("nodes") && !j["nodes"].is_array())) {
    logError("Scene file is not a scene: scenes/", name);
    return std::nullopt;
  }
  return j;
}
}  // namespace

bool SceneManager::loadScene(std::string_view name) {
  auto j = readSceneFile(name);
  if (!j) return false;
  auto scene = std::make_unique<Scene>(std::string(name), buildIndexOf(name));
  PendingComponents pending;
  if (auto it = j->find("nodes"); it != j->end())
    for (const json& nd : *it)
      if (auto n = buildNode(nd, &pending, concat("scenes/", name))) scene->root().addChild(std::move(n));
  next_ = std::move(scene);
  nextPending_ = std::move(pending);
  return true;
}

bool SceneManager::loadScene(int buildIndex) {
  auto& list = buildList();
  if (buildIndex < 0 || buildIndex >= int(list.size())) {
    logError("No scene at build index ", buildIndex);
    return false;
  }
  return loadScene(std::string_view(list[buildIndex]));
}

std::shared_ptr<AsyncSceneLoad> SceneManager::startAsync(std::string name, int index) {
  auto load = std::make_shared<AsyncSceneLoad>();
  load->name_ = std::move(name);
  load->buildIndex = index;
  loads_.push_back(load);
  return load;
}

std::shared_ptr<AsyncSceneLoad> SceneManager::loadSceneAsync(std::string_view name) {
  // Only the file's presence is checked here; a file that turns out not to be a scene shows later
  // as failed() on the handle.
  if (!isSafeRelativePath(name) || !findResource(concat("scenes/", name))) {
    logError("Scene file not found: scenes/", name);
    return nullptr;
  }
  return startAsync(std::string(name), buildIndexOf(name));
}

std::shared_ptr<AsyncSceneLoad> SceneManager::loadSceneAsync(int buildIndex) {
  auto& list = buildList();
  if (buildIndex < 0 || buildIndex >= int(list.size())) {
    logError("No scene at build index ", buildIndex);
    return nullptr;
  }
  return loadSceneAsync(std::string_view(list[buildIndex]));
}

void SceneManager::stepAsync(AsyncSceneLoad& load) {
  if (load.stage == 0) {
    auto j = readSceneFile(load.name_);
    if (!j) {
      load.failed_ = true;
      return;
    }
    auto owned = std::make_shared<json>(std::move(*j));
    // desc is a plain pointer into the document, which descOwner keeps alive until the last root
    // is built.
    load.desc = owned.get();
    load.descOwner = owned;
    load.totalNodes = 0;
    if (auto it = owned->find("nodes"); it != owned->end())
      for (const json& nd : *it) load.totalNodes += countNodes(nd);
    load.scene = std::make_unique<Scene>(load.name_, load.buildIndex);
    load.stage = 1;
    return;
  }
  if (load.stage == 1) {
    const json* nodes = load.desc->contains("nodes") ? &(*load.desc)["nodes"] : nullptr;
    size_t budget = 0;
    // A root is built whole with its subtree, so the budget can be overrun: at 200 nodes per frame
    // and roots of 150 nodes, one step builds two roots, 300 nodes.
    while (nodes && load.nextRoot < nodes->size() && budget < nodesPerFrame) {
      const json& nd = (*nodes)[load.nextRoot++];
      size_t n = countNodes(nd);
      if (auto node = buildNode(nd, &load.pending, concat("scenes/", load.name_))) load.scene->root().addChild(std::move(node));
      load.builtNodes += n;
      budget += n;
    }
    if (!nodes || load.nextRoot >= nodes->size()) {
      load.stage = 2;
      load.desc = nullptr;
      load.descOwner.reset();
    }
  }
}

void SceneManager::beginFrame() {
  // A background load that is built and allowed to activate wins over nothing; a synchronous
  // load requested meanwhile wins over it, as it was asked for later.
  for (auto& load : loads_) {
    // While next_ is set, a ready load stays at stage 2 and is tried again next frame.
    if (load->stage == 2 && load->allowSceneActivation && !next_) {
      load->stage = 3;
      load->done_ = true;
      activate(std::move(load->scene), std::move(load->pending));
    }
  }
  std::erase_if(loads_, [](auto& l) { return l->done_ || l->failed_; });
  if (next_) {
    // Both are moved out before activation, so a listener that calls loadScene fills a free slot,
    // which waits for the next frame.
    auto scene = std::move(next_);
    auto pending = std::move(nextPending_);
    nextPending_.clear();
    activate(std::move(scene), std::move(pending));
  }
}

void SceneManager::endFrame() {
  for (size_t i = 0; i < loads_.size(); ++i) {
    auto load = loads_[i];
    if (load->stage < 2) stepAsync(*load);
  }
}

void SceneManager::activate(std::unique_ptr<Scene> scene, PendingComponents pending) {
  std::string from = activeSceneName();
  scheduler().stopSceneRoutines();
  if (active_) {
    // Children first, so a scene's root-level components can still be reached from onDestroy.
    active_->root().destroyChildrenNow();
    active_.reset();
    // The next scene was built beside this one, so what it freed is holes below live blocks that
    // the heap cannot shrink past: hand their pages back, or every match leaves more resident.
    giveBackFreedHeap();
  }
  active_ = std::move(scene);
  // active_ is already the new scene, so components attached here can reach its nodes through
  // findNode.
  attachPending(pending);
  std::string to = active_->name();
  activeSceneChanged.notify(from, to);
}

Node* SceneManager::findNode(std::string_view path) {
  if (path.empty()) return nullptr;
  if (active_)
    if (Node* n = active_->root().find(path); n && n != &active_->root()) return n;
  if (Node* n = persistent_->find(path); n && n != persistent_.get()) return n;
  return nullptr;
}

void SceneManager::dontDestroyOnLoad(Node& node) {
  // Climbs until the parent is a root: from Play in Canvas/Panel/Play it stops at Canvas, whose
  // parent has no parent.
  Node* top = &node;
  while (top->parent() && top->parent()->parent()) top = top->parent();
  if (top->parent() == persistent_.get()) return;
  top->setParent(persistent_.get(), true);
}

void SceneManager::reset() {
  // Loads and the waiting scene go first, so nothing is left to activate; the persistent root node
  // itself is kept, as it is created only in the constructor.
  loads_.clear();
  next_.reset();
  nextPending_.clear();
  if (active_) active_->root().destroyChildrenNow();
  active_.reset();
  persistent_->destroyChildrenNow();
  build_.reset();
  activeSceneChanged.clear();
  nodesPerFrame = 200;
}

SceneManager& scenes() {
  static SceneManager m;
  return m;
}

}  // namespace eng
