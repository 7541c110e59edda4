// The scene check: every scene of the build list, every other scene file and every prefab under
// resources/scenes is loaded by the real game, headless, woken and run for a few frames; any error
// line fails it (an unknown component type or field, an unbound path, a picture, atlas sprite or
// string-table entry that does not exist). Files are found by walking the folder, so a scene or
// prefab added later is checked without anyone listing it.
#include <gtest/gtest.h>

#include "tests/scenes/ContentRuns.h"

namespace fs = std::filesystem;
using namespace scenecheck;

TEST(SceneCheck, EveryShippedSceneAndPrefabLoadsWakesAndRunsWithoutAnErrorLine) {
  fs::path resources = fs::path(STYLORA_BINARY_DIR) / "resources";
  Content c = listContent(resources);
  ASSERT_FALSE(c.scenes.empty()) << "no scene file under " << resources;
  std::printf("scene check: %zu scenes, %zu prefabs\n", c.scenes.size(), c.prefabs.size());
  for (auto& name : c.notBuilt) std::printf("scene check: %s is in the build list but has no file yet\n", name.c_str());
  for (auto& [label, errors] : checkAll(resources, c, "check-texts")) EXPECT_TRUE(errors.empty()) << label << ":" << joined(errors);
}

// The same check on a resource root whose scene files hold one fault of each kind.
TEST(SceneCheck, CatchesEachKindOfFaultAndNamesTheFile) {
  fs::path root = fs::temp_directory_path() / ("stylora_scenecheck_root_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  // Everything shipped but the scenes, which come from the fixture.
  for (auto& e : fs::directory_iterator(fs::path(STYLORA_BINARY_DIR) / "resources"))
    if (e.path().filename() != "scenes") fs::create_directory_symlink(e.path(), root / e.path().filename());
  fs::create_directory_symlink(fs::path(STYLORA_TEST_DATA_DIR) / "scenes", root / "scenes");

  Content c = listContent(root);
  EXPECT_EQ(c.scenes, (std::vector<std::string>{"Broken", "Clean", "PrefabHost"}));
  EXPECT_EQ(c.notBuilt, std::vector<std::string>{"NotBuiltYet"});
  EXPECT_EQ(c.prefabs, (std::vector<std::string>{"scenes/prefabs/BrokenPanel", "scenes/prefabs/CleanPanel"}));
  auto results = checkAll(root, c, "check-texts");

  struct Case {
    const char* file;
    const char* holds;  // a line of the file's errors holds this; nullptr: no error line at all
  } cases[] = {
      {"scene Broken", "Unknown component type \"NoSuchWidget\""},
      {"scene Broken", "No picture resource \"ui/no_such_picture.png\""},
      {"scene Broken", "has no sprite no_such_sprite"},
      {"scene Broken", "No string-table entry \"no_such_entry\""},
      {"scene Broken", "Scene field error: scenes/Broken: node Canvas/Misspelt: Label.txt: unknown field"},
      {"scene Broken", "Scene field error: scenes/Broken: node Canvas/Misspelt: Label.fontSize: expects a whole number"},
      {"scene Broken", "Unbound path in scene \"Broken\": ShowcaseController on Canvas expects Button at \"Buttons/Tap\""},
      {"prefab scenes/prefabs/BrokenPanel", "Unknown component type \"PanelOfNoKind\""},
      // The host selects no language, so the label never asks for its text: the entry is still checked.
      {"prefab scenes/prefabs/BrokenPanel", "No string-table entry \"no_such_panel_entry\""},
      {"scene Clean", nullptr},
      {"scene PrefabHost", nullptr},
      {"prefab scenes/prefabs/CleanPanel", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    ASSERT_TRUE(results.count(k.file));
    const auto& errors = results[k.file];
    if (!k.holds) {
      EXPECT_TRUE(errors.empty()) << joined(errors);
      continue;
    }
    bool found = std::any_of(errors.begin(), errors.end(), [&](auto& l) { return l.find(k.holds) != std::string::npos; });
    EXPECT_TRUE(found) << "wanted: " << k.holds << "\ngot:" << joined(errors);
  }
  fs::remove_all(root);
}
