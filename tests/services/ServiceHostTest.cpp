#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SingleInstance.h"
#include "engine/store/PrefStore.h"
#include "game/data/profile/GameManager.h"
#include "game/data/settings/FirebaseController.h"
#include "game/judging/scoring/WinRateController.h"
#include "game/services/ServiceComponents.h"
#include "tests/engine/EngineFixture.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kPrefab = fs::path(STYLORA_SOURCE_DIR) / "assets/scenes/prefabs/Services.json";

json readJson(const fs::path& file) {
  std::ifstream in(file);
  return json::parse(in);
}

// Two scenes that include the host prefab, in a resource root of their own with the shipped prefab.
class ServiceHostTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    stylora::registerServiceComponents();
    eng::installPrefs(std::make_unique<eng::MemoryPrefStore>());
    root = fs::temp_directory_path() / ("stylora-host-" + std::to_string(::getpid()));
    fs::create_directories(root / "scenes/prefabs");
    fs::copy_file(kPrefab, root / "scenes/prefabs/Services.json", fs::copy_options::overwrite_existing);
    for (const char* name : {"Menu", "Match"}) {
      json scene = {{"name", name},
                    {"nodes", json::array({{{"prefab", stylora::kServicesPrefab}}, {{"name", "Screen"}}})}};
      std::ofstream(root / "scenes" / (std::string(name) + ".json")) << scene.dump();
    }
    eng::setResourceRoot(root);
    eng::clearPrefabCache();
    eng::scenes().setBuildList({"Menu", "Match"});
  }
  void TearDown() override {
    EngineTest::TearDown();
    eng::clearPrefabCache();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // The live service components on the host, by node name.
  static std::map<std::string, eng::Component*> hosted() {
    std::map<std::string, eng::Component*> out;
    for (auto& child : eng::serviceHost().children())
      if (!child->destroyed() && child->components().size() == 1) out[child->name()] = child->components()[0].get();
    return out;
  }
  fs::path root;
};

}  // namespace

// Adding a service takes its class, one line in the table and one node in the prefab; a service
// missing from either would only show up as a null instance on some later screen.
TEST(ServiceHostPrefab, HoldsEveryRegisteredServiceOnANodeOfItsOwn) {
  stylora::registerServiceComponents();
  const auto& names = stylora::serviceTypeNames();
  ASSERT_FALSE(names.empty());
  json prefab = readJson(kPrefab);
  std::vector<std::string> nodes;
  for (const auto& child : prefab.at("children")) {
    nodes.push_back(child.at("name"));
    ASSERT_EQ(child.at("components").size(), 1u) << nodes.back() << ": a duplicate would take its neighbours along";
    EXPECT_EQ(child.at("components")[0].at("type"), nodes.back());
  }
  EXPECT_EQ(nodes, names);
  for (const auto& name : names) EXPECT_TRUE(eng::isComponentTypeRegistered(name)) << name;
}

// `--scene X` starts any scene directly: each game scene must bring the host itself. The engine's
// own test scene is no game scene and holds no service.
TEST(ServiceHostPrefab, EveryGameSceneOfTheBuildListIncludesIt) {
  const fs::path scenes = fs::path(STYLORA_SOURCE_DIR) / "assets/scenes";
  for (const std::string name : readJson(scenes / "build.json").at("scenes")) {
    if (name == "EngineTest" || !fs::exists(scenes / (name + ".json"))) continue;  // not written yet
    SCOPED_TRACE(name);
    int hosts = 0;
    for (const auto& node : readJson(scenes / (name + ".json")).at("nodes"))
      hosts += node.value("prefab", "") == stylora::kServicesPrefab;
    EXPECT_EQ(hosts, 1);
  }
}

// Whichever scene runs first (the boot scene, or any scene started with --scene) creates every
// service; the copies of the scenes after it remove themselves and the first ones stay.
TEST_F(ServiceHostTest, TheFirstSceneCreatesEveryServiceAndLaterScenesKeepThem) {
  for (auto [first, second] : {std::pair{"Menu", "Match"}, std::pair{"Match", "Menu"}}) {
    SCOPED_TRACE(first);
    eng::resetEngineForTests();
    eng::scenes().setBuildList({"Menu", "Match"});
    ASSERT_TRUE(eng::scenes().loadScene(first));
    frames(1, 0.02);
    auto services = hosted();
    ASSERT_EQ(services.size(), stylora::serviceTypeNames().size());
    for (const auto& name : stylora::serviceTypeNames()) EXPECT_TRUE(services.count(name)) << name;
    EXPECT_EQ(stylora::GameManager::instance(), services["GameManager"]);
    EXPECT_EQ(stylora::FirebaseController::instance(), services["FirebaseController"]);
    EXPECT_EQ(stylora::WinRateController::instance(), services["WinRateController"]);

    for (const char* next : {second, first}) {
      ASSERT_TRUE(eng::scenes().loadScene(next));
      frames(2, 0.02);
      EXPECT_EQ(hosted(), services) << next;
      EXPECT_EQ(eng::scenes().persistentRoot().childCount(), 1u) << next;  // one host
      eng::Node* copies = eng::scenes().activeScene()->find("Services");
      ASSERT_NE(copies, nullptr);
      EXPECT_EQ(copies->childCount(), 0u) << next;
    }
  }
}
