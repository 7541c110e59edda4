#pragma once
// Scenes: one active at a time, loaded by name or by build index from scene files, plus the
// persistent root whose nodes (the long-lived services) survive every scene change.
//
// The build list is the resource "scenes/build" (assets/scenes/build.json): {"scenes": [names]},
// the boot scene first and "MainMenu" at index 1. Scene "X" is the resource "scenes/X"
// ({"name": "X", "nodes": [node descriptions, see SceneLoader.h]}).
//
// A switch never happens in the middle of a frame: loadScene builds the new scene at once and
// activates it at the start of the next frame; loadSceneAsync spreads reading and building over
// frames and holds activation back until allowSceneActivation is set (progress stops at 0.9, as
// the boot scene expects). Activating destroys the old scene (its nodes' onDestroy run, their
// routines stop, scene routines stop), attaches the new scene's components and then tells the
// active-scene-changed listeners.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/SceneLoader.h"

namespace eng {

class Scene {
public:
  explicit Scene(std::string name, int buildIndex);
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  // The scene's root nodes are the children of this node.
  Node& root() { return *root_; }
  const Node& root() const { return *root_; }
  // A root node by name.
  Node* find(std::string_view path) const { return root_->find(path); }

private:
  std::string name_;
  int buildIndex_;
  std::unique_ptr<Node> root_;
};

// A background load. Hold it to read progress and to allow activation.
class AsyncSceneLoad {
public:
  // 0..0.9 while reading and building; stays at 0.9 until activation is allowed; 1 when done.
  float progress() const;
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  bool allowSceneActivation = false;
  const std::string& sceneName() const { return name_; }

private:
  friend class SceneManager;
  std::string name_;
  int buildIndex = -1;
  int stage = 0;  // 0 read, 1 build, 2 built, 3 done
  nlohmann::json* desc = nullptr;
  std::shared_ptr<void> descOwner;
  size_t nextRoot = 0, builtNodes = 0, totalNodes = 1;
  std::unique_ptr<Scene> scene;
  PendingComponents pending;
  bool done_ = false, failed_ = false;
};

class SceneManager {
public:
  SceneManager();

  // The build list, read from the resource "scenes/build" on first use (or set by tests).
  const std::vector<std::string>& buildList();
  void setBuildList(std::vector<std::string> names);
  int buildIndexOf(std::string_view name);

  // Builds the scene now and activates it at the start of the next frame. False (logged) when the
  // scene is unknown or its file is missing or broken; the active scene then stays.
  bool loadScene(std::string_view name);
  bool loadScene(int buildIndex);
  // Starts a background load; nullptr (logged) when the scene is unknown.
  std::shared_ptr<AsyncSceneLoad> loadSceneAsync(std::string_view name);
  std::shared_ptr<AsyncSceneLoad> loadSceneAsync(int buildIndex);

  Scene* activeScene() { return active_.get(); }
  std::string activeSceneName() const { return active_ ? active_->name() : std::string(); }

  // A node by path from the roots ("Canvas/Panel/Play"): the active scene first, then the
  // persistent root. nullptr when none matches.
  Node* findNode(std::string_view path);

  // Nodes here survive scene changes.
  Node& persistentRoot() { return *persistent_; }
  // Moves the node's topmost scene ancestor under the persistent root (keeping its world transform).
  void dontDestroyOnLoad(Node& node);

  // Told after every activation, with the names of the scene that went and the one that came.
  Listeners<void(const std::string& from, const std::string& to)> activeSceneChanged;

  // Frame loop: activates a scene that is ready (start of frame), advances background loads (end of frame).
  void beginFrame();
  void endFrame();
  // Visits the roots the frame updates: the persistent root, then the active scene's root.
  template <class F>
  void forEachRoot(F&& f) {
    f(*persistent_);
    if (active_) f(active_->root());
  }
  // Drops every scene, the persistent root's children and the listeners (tests, shutdown).
  void reset();

  // How many nodes a background load builds per frame.
  size_t nodesPerFrame = 200;

private:
  std::unique_ptr<Scene> readScene(std::string_view name, int index);
  std::shared_ptr<AsyncSceneLoad> startAsync(std::string name, int index);
  void stepAsync(AsyncSceneLoad& load);
  void activate(std::unique_ptr<Scene> scene, PendingComponents pending);

  std::unique_ptr<Node> persistent_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> next_;
  PendingComponents nextPending_;
  std::vector<std::shared_ptr<AsyncSceneLoad>> loads_;
  std::optional<std::vector<std::string>> build_;
};

SceneManager& scenes();

}  // namespace eng
