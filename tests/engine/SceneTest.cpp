#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "engine/automation/MemoryVerb.h"
#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SingleInstance.h"

using namespace eng;

namespace {
std::vector<std::string> g_events;

struct TestProbe : Component {
  std::string label;
  void load(const nlohmann::json& f) override { label = f.value("label", ""); }
  std::unique_ptr<Component> clone() const override {
    auto c = std::make_unique<TestProbe>();
    c->label = label;
    return c;
  }
  void onAwake() override { g_events.push_back("awake " + label); }
  void onStart() override { g_events.push_back("start " + label); }
  void onDestroy() override { g_events.push_back("destroy " + label); }
};

// A long-lived service: the first copy moves to the persistent host, later copies remove themselves.
struct TestService : SingleInstance<TestService, true> {
  std::unique_ptr<Component> clone() const override { return std::make_unique<TestService>(); }
  void onInstanceAwake() override { g_events.push_back("service registered"); }
};

// A screen controller: one per scene, the newest registers.
struct TestController : SceneInstance<TestController> {};

struct SceneRegistration {
  SceneRegistration() {
    registerComponentType<TestProbe>("TestProbe");
    registerComponentType<TestService>("TestService");
  }
};

class SceneTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    static SceneRegistration once;
    g_events.clear();
  }
  static bool has(const std::string& e) { return std::find(g_events.begin(), g_events.end(), e) != g_events.end(); }
};
}  // namespace

TEST_F(SceneTest, LoadsByNameAndIndexWithFieldsSetInTheFile) {
  EXPECT_EQ(scenes().buildIndexOf("MainMenu"), 1);
  LogCapture log;
  ASSERT_TRUE(scenes().loadScene(1));
  EXPECT_EQ(scenes().activeScene(), nullptr);  // switches at the start of the next frame
  frames(1, 0.02);
  ASSERT_NE(scenes().activeScene(), nullptr);
  EXPECT_EQ(scenes().activeSceneName(), "MainMenu");
  EXPECT_EQ(scenes().activeScene()->buildIndex(), 1);

  Node* canvas = scenes().activeScene()->find("Canvas");
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->localPosition(), Vec2(1, 2));
  ASSERT_EQ(canvas->childCount(), 3u);  // the malformed entry was skipped
  Node* panel = canvas->child(0);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(panel->localScale(), Vec2(2, 3));
  EXPECT_FLOAT_EQ(panel->localRotation(), 90.f);
  ASSERT_NE(panel->getComponent<TestProbe>(), nullptr);
  EXPECT_FALSE(panel->getComponent<TestProbe>()->enabled());
  EXPECT_EQ(canvas->find("Play")->components().size(), 1u);  // the unknown type is left out
  EXPECT_TRUE(log.contains("NoSuchType"));

  // The prefab reference keeps the prefab's content and takes the scene's overrides.
  Node* card = canvas->child(2);
  EXPECT_EQ(card->name(), "Card1");
  EXPECT_EQ(card->localPosition(), Vec2(0, -1));
  ASSERT_NE(card->find("Icon"), nullptr);
  EXPECT_EQ(card->getComponent<TestProbe>()->label, "card");
  EXPECT_TRUE(has("start play"));
  EXPECT_FALSE(has("start panel"));

  // Paths from the roots reach the active scene and the persistent services alike.
  EXPECT_EQ(scenes().findNode("Canvas/Card1/Icon"), card->find("Icon"));
  EXPECT_EQ(scenes().findNode("Services/Services"), &TestService::instance()->node());
  EXPECT_EQ(scenes().findNode("Canvas/Nope"), nullptr);
  EXPECT_EQ(scenes().findNode(""), nullptr);
}

TEST_F(SceneTest, BadScenesAreRefusedAndTheActiveSceneStays) {
  LogCapture log;
  ASSERT_TRUE(scenes().loadScene("GamePlay"));
  frames(1, 0.02);
  // A component whose fields do not fit is reported and keeps its defaults; the scene still loads.
  EXPECT_TRUE(log.contains("Scene field error: scenes/GamePlay: node Judge: TestProbe."));
  ASSERT_NE(scenes().activeScene()->find("Judge")->getComponent<TestProbe>(), nullptr);
  EXPECT_FALSE(scenes().loadScene("Nowhere"));
  EXPECT_FALSE(scenes().loadScene("Broken"));
  EXPECT_FALSE(scenes().loadScene("../scenes/GamePlay"));
  EXPECT_FALSE(scenes().loadScene(7));
  EXPECT_EQ(scenes().loadSceneAsync("Nowhere"), nullptr);
  frames(1, 0.02);
  EXPECT_EQ(scenes().activeSceneName(), "GamePlay");
  EXPECT_TRUE(log.contains("Scene file not found: scenes/Nowhere"));
  EXPECT_TRUE(log.contains("not a scene: scenes/Broken"));
}

TEST_F(SceneTest, BackgroundLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
  ASSERT_TRUE(scenes().loadScene("Boot"));
  frames(1, 0.02);
  std::vector<std::string> changes;
  scenes().activeSceneChanged.add([&](const std::string& from, const std::string& to) {
    changes.push_back(from + ">" + to);
  });
  scenes().nodesPerFrame = 1;  // one root a frame: the menu's two roots take two frames
  auto load = scenes().loadSceneAsync(1);
  ASSERT_NE(load, nullptr);
  std::vector<float> progress;
  for (int i = 0; i < 30; ++i) {
    frames(1, 0.02);
    progress.push_back(load->progress());
  }
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_LT(progress[1], 0.9f);  // built over several frames, not at once
  EXPECT_FLOAT_EQ(progress.back(), 0.9f);
  EXPECT_FALSE(load->isDone());
  EXPECT_EQ(scenes().activeSceneName(), "Boot");
  EXPECT_FALSE(has("awake play"));  // nothing of the new scene wakes before activation
  EXPECT_TRUE(changes.empty());

  load->allowSceneActivation = true;
  frames(1, 0.02);
  EXPECT_TRUE(load->isDone());
  EXPECT_FLOAT_EQ(load->progress(), 1.f);
  EXPECT_EQ(scenes().activeSceneName(), "MainMenu");
  EXPECT_EQ(changes, (std::vector<std::string>{"Boot>MainMenu"}));
  EXPECT_TRUE(has("destroy loading"));
  EXPECT_TRUE(has("start play"));
}

TEST_F(SceneTest, PersistentServicesSurviveSceneChangesAndDuplicatesRemoveThemselves) {
  ASSERT_TRUE(scenes().loadScene("Boot"));
  frames(1, 0.02);
  TestService* service = TestService::instance();
  ASSERT_NE(service, nullptr);
  // Under the one host node of the persistent root, whatever the scene called its node.
  EXPECT_EQ(service->node().parent(), scenes().persistentRoot().find("Services"));
  EXPECT_EQ(&serviceHost(), scenes().persistentRoot().find("Services"));
  EXPECT_EQ(scenes().activeScene()->find("Services"), nullptr);

  for (const char* next : {"MainMenu", "GamePlay", "Boot"}) {
    ASSERT_TRUE(scenes().loadScene(next));
    frames(2, 0.02);
    EXPECT_EQ(TestService::instance(), service) << next;  // the first copy stays
    EXPECT_EQ(scenes().activeScene()->find("Services"), nullptr) << next;  // the new copy went away
    EXPECT_EQ(scenes().persistentRoot().childCount(), 1u) << next;
  }
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "service registered"), 1);

  // A routine on the persistent service keeps running across the change.
  int ticks = 0;
  startRoutine([](int* t) -> Routine {
    for (;;) {
      co_await nextFrame();
      ++*t;
    }
  }(&ticks), &service->node());
  ASSERT_TRUE(scenes().loadScene("MainMenu"));
  frames(3, 0.02);
  EXPECT_EQ(ticks, 3);

  // Destroying the instance clears the static reference; the next scene's copy registers anew.
  service->node().destroy();
  frames(1, 0.02);
  EXPECT_EQ(TestService::instance(), nullptr);
  ASSERT_TRUE(scenes().loadScene("GamePlay"));
  frames(1, 0.02);
  ASSERT_NE(TestService::instance(), nullptr);
  EXPECT_NE(scenes().persistentRoot().find("Services"), nullptr);
}

TEST_F(SceneTest, SceneInstanceIsClearedWhenItsSceneGoes) {
  ASSERT_TRUE(scenes().loadScene("GamePlay"));
  frames(1, 0.02);
  Node& a = scenes().activeScene()->root().createChild("ControllerA");
  auto& first = a.addComponent<TestController>();
  EXPECT_EQ(TestController::instance(), &first);
  ASSERT_TRUE(scenes().loadScene("MainMenu"));
  frames(1, 0.02);
  EXPECT_EQ(TestController::instance(), nullptr);  // no dangling pointer into the old scene
}

TEST_F(SceneTest, InstantiateClonesTemplatesAndPrefabs) {
  ASSERT_TRUE(scenes().loadScene("GamePlay"));
  frames(1, 0.02);
  Node& stage = *scenes().activeScene()->find("Stage");
  Node* card = instantiatePrefab("scenes/prefabs/Card", stage);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->localPosition(), Vec2(5, 5));
  card->getComponent<TestProbe>()->label = "edited";
  card->setLocalPosition({1, 1});
  Node& copy = instantiate(*card, stage);
  EXPECT_EQ(copy.localPosition(), Vec2(1, 1));
  EXPECT_EQ(copy.getComponent<TestProbe>()->label, "edited");
  EXPECT_NE(copy.find("Icon"), nullptr);
  EXPECT_EQ(stage.childCount(), 5u);
  EXPECT_TRUE(has("awake edited"));
  frames(1, 0.02);
  EXPECT_TRUE(has("start edited"));
  LogCapture log;
  EXPECT_EQ(instantiatePrefab("scenes/prefabs/Missing", stage), nullptr);
  EXPECT_EQ(instantiatePrefab("../x", stage), nullptr);
  EXPECT_TRUE(log.contains("Prefab not found"));
  // A prefab that names itself ends with an error instead of recursing for ever.
  Node* loop = instantiatePrefab("scenes/prefabs/Loop", stage);
  ASSERT_NE(loop, nullptr);
  EXPECT_TRUE(log.contains("Prefabs nest too deep"));
}

TEST_F(SceneTest, ClonedSingleInstanceDestroysItsCopy) {
  ASSERT_TRUE(scenes().loadScene("Boot"));
  frames(1, 0.02);
  TestService* service = TestService::instance();
  Node& copy = instantiate(service->node(), scenes().activeScene()->root());
  EXPECT_TRUE(copy.destroyed());
  frames(1, 0.02);
  EXPECT_EQ(TestService::instance(), service);
  EXPECT_EQ(scenes().activeScene()->find("Services"), nullptr);
}

namespace {
// A scene's many small blocks: nodes, components, strings, parsed files.
struct SmallBlocks : Component {
  std::vector<std::string> blocks;
};
}  // namespace

// The next scene is built while the old one is still up, so its blocks sit above the old scene's
// in the heap: the space the old scene frees is a hole the heap cannot shrink past. The switch
// must still hand those pages back, or each match left more resident than the last.
TEST_F(SceneTest, TheHeapAnOldSceneFreedGoesBackToTheSystemAtTheSwitch) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator keeps freed memory in quarantine on purpose";
#endif
  ASSERT_TRUE(scenes().loadScene("GamePlay"));
  frames(1, 0.02);
  auto& hog = scenes().activeScene()->root().createChild("Hog").addComponent<SmallBlocks>();
  constexpr size_t kBlocks = 24000, kBlockBytes = 1000;  // 24 MB in blocks malloc keeps in its heap
  hog.blocks.reserve(kBlocks);
  for (size_t i = 0; i < kBlocks; ++i) hog.blocks.emplace_back(kBlockBytes, char('a' + i % 26));
  ASSERT_TRUE(scenes().loadScene("MainMenu"));  // built now, beside the old scene
  auto pin = std::make_unique<std::string>(kBlockBytes, 'z');  // a live block above the old scene's
  const auto before = automation::residentMemory();
  ASSERT_TRUE(before);
  frames(1, 0.02);
  ASSERT_EQ(scenes().activeSceneName(), "MainMenu");
  const auto after = automation::residentMemory();
  ASSERT_TRUE(after);
  EXPECT_GT(double(before->anon) - double(after->anon), 0.75 * kBlocks * kBlockBytes)
      << "anonymous resident " << before->anon / 1024 << " KB before the switch, " << after->anon / 1024 << " KB after";
  EXPECT_EQ(pin->back(), 'z');
}
