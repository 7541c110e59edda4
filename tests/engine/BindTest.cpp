/*
 * Checks how a component binds to nodes and components by path, and what is logged when it cannot.
 * The first test builds a small tree by hand and runs a table of paths against it, expecting
 * either a silent hit or a null result with a log line that names the place and reason. The second
 * loads a prefab whose controller binds in onAwake, so its component types must be registered by
 * name first.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneLoader.h"

using namespace eng;

namespace {

// Has no behaviour; it gives bind a component type to look for.
struct BindingMarker : Component {};
// Binds only when asked.
struct Binder : Component {};

// A panel's controller: binds its nodes as soon as it joins the tree.
struct BindingController : Component {
  // Both stay null until onAwake runs, and also when their path finds nothing.
  BindingMarker* title = nullptr;
  BindingMarker* ok = nullptr;
  void onAwake() override {
    title = bind<BindingMarker>("Title");
    ok = bind<BindingMarker>("Buttons/Ok");
  }
};

struct BindRegistration {
  BindRegistration() {
    registerComponentType<BindingMarker>("BindingMarker");
    registerComponentType<BindingController>("BindingController");
  }
};

class BindTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The static runs its constructor on the first SetUp alone, so the names are registered once
    // however many tests use the fixture.
    static BindRegistration once;
  }
};

}  // namespace

TEST_F(BindTest, FindsWhatIsThereAndNamesEverythingAboutWhatIsNot) {
  Node& canvas = sceneNode("Canvas");
  canvas.createChild("Title").addComponent<BindingMarker>();
  Node& menu = canvas.createChild("Menu");
  Node& play = menu.createChild("Buttons").createChild("Play");
  play.addComponent<BindingMarker>();
  // Sits on Menu, so relative paths start there: \"Buttons/Play\" is Canvas/Menu/Buttons/Play, and
  // an empty path is Menu itself.
  auto& controller = menu.addComponent<Binder>();

  struct Case {
    const char* path;
    bool wantNode;  // bind<Node> rather than bind<BindingMarker>
    Node* expected;
    const char* reason;  // nullptr: binds without a log line
  } cases[] = {
      {"Buttons/Play", false, &play, nullptr},
      {"", true, &menu, nullptr},
      {"/Canvas/Title", false, canvas.find("Title"), nullptr},
      {"Buttons/Play", true, &play, nullptr},
      {"Buttons/Gone", false, nullptr, "no node there"},
      {"Buttons", false, nullptr, "the node has none"},
      {"/Menu", true, nullptr, "no node there"},  // the top is the scene's root, not the canvas
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    LogCapture log;
    Node* got = nullptr;
    if (c.wantNode) got = controller.bind<Node>(c.path);
    else if (auto* m = controller.bind<BindingMarker>(c.path)) got = &m->node();
    EXPECT_EQ(got, c.expected);
    if (!c.reason) {
      EXPECT_TRUE(log.lines().empty()) << log.lines().front();
      continue;
    }
    ASSERT_FALSE(log.lines().empty());
    const std::string& line = log.lines().front();
    // The scene, the controller, its node, the path, the type it expected and why.
    for (std::string part : {std::string("\"Empty\""), std::string("Binder on Canvas/Menu"),
                             std::string("\"") + c.path + "\"", std::string(c.wantNode ? "Node" : "BindingMarker"),
                             std::string(c.reason)})
      EXPECT_NE(line.find(part), std::string::npos) << "missing " << part << " in: " << line;
  }
}

TEST_F(BindTest, APrefabControllerFindsItsChildrenWhenItWakes) {
  Node& stage = sceneNode("Stage");
  // Capture starts before the prefab is made, because its bindings happen while it wakes.
  LogCapture log;
  Node* panel = instantiatePrefab("scenes/prefabs/BoundPanel", stage);
  ASSERT_NE(panel, nullptr);
  auto* controller = panel->getComponent<BindingController>();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->title, panel->find("Title")->getComponent<BindingMarker>());
  EXPECT_EQ(controller->ok, panel->find("Buttons/Ok")->getComponent<BindingMarker>());
  EXPECT_FALSE(log.contains("Unbound")) << log.lines().front();

  // Built without a parent node, the panel must still have its bindings.
  auto built = buildPrefab("scenes/prefabs/BoundPanel");
  ASSERT_NE(built, nullptr);
  EXPECT_NE(built->getComponent<BindingController>()->ok, nullptr);
}
