// The scene check: every scene of the build list, every other scene file and every prefab under
// resources/scenes is loaded by the real game, headless, woken and run for a few frames; any error
// line fails it (an unknown component type or field, an unbound path, a picture, atlas sprite or
// string-table entry that does not exist). Files are found by walking the folder, so a scene or
// prefab added later is checked without anyone listing it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Resources.h"

namespace fs = std::filesystem;

namespace {

// Prefabs are built one at a time under the Canvas of this scene.
constexpr const char* kHostScene = "PrefabHost";

struct Content {
  std::vector<std::string> scenes;      // scene names: the build list's that exist, then the other scene files
  std::vector<std::string> notBuilt;    // listed in the build list without a file (yet)
  std::vector<std::string> prefabs;     // resource names, "scenes/prefabs/Card"
};

Content listContent(const fs::path& resources) {
  Content c;
  fs::path dir = resources / "scenes";
  auto build = nlohmann::json::parse(eng::readFileText(dir / "build.json").value_or("{}"), nullptr, false);
  std::vector<std::string> listed;
  if (build.is_object() && build.contains("scenes") && build["scenes"].is_array())
    for (auto& s : build["scenes"])
      if (s.is_string()) listed.push_back(s.get<std::string>());
  std::vector<std::string> sceneFiles;
  for (auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || e.path().extension() != ".json") continue;
    std::string rel = fs::relative(e.path(), dir).replace_extension().generic_string();
    if (rel == "build") continue;
    auto j = nlohmann::json::parse(eng::readFileText(e.path()).value_or(""), nullptr, false);
    // A scene file holds "nodes"; anything else is a prefab (a node description, or a broken
    // file, which the run then reports).
    if (j.is_object() && j.contains("nodes")) sceneFiles.push_back(rel);
    else c.prefabs.push_back("scenes/" + rel);
  }
  std::sort(sceneFiles.begin(), sceneFiles.end());
  std::sort(c.prefabs.begin(), c.prefabs.end());
  for (auto& name : listed) {
    if (std::find(sceneFiles.begin(), sceneFiles.end(), name) != sceneFiles.end()) c.scenes.push_back(name);
    else c.notBuilt.push_back(name);
  }
  for (auto& name : sceneFiles)
    if (std::find(c.scenes.begin(), c.scenes.end(), name) == c.scenes.end()) c.scenes.push_back(name);
  return c;
}

// The error lines of one headless run: the scene alone, or a prefab built on the host scene.
std::vector<std::string> errorLines(const fs::path& resources, const std::string& scene, const std::string& prefab,
                                    const std::string& tag) {
  fs::path dir = fs::temp_directory_path() / ("stylora_scenecheck_" + std::to_string(getpid()) + "_" + tag);
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " STYLORA_BINARY_DIR "/stylora --headless --offline --seed 1"
                    " --resources '" + resources.string() + "' --data-dir '" + (dir / "data").string() + "' --scene '" +
                    scene + "'";
  // Texts are checked once the string tables are in (they load off the main thread).
  std::ofstream script(dir / "script.txt");
  script << "wait-texts\n";
  if (!prefab.empty()) script << "instantiate " << prefab << " Canvas\n";
  script << "wait 0.15\ncheck-texts\n";
  script.close();
  cmd += " --script '" + (dir / "script.txt").string() + "'";
  cmd += " 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = pclose(p);
    if (status != 0) out += "\n[E] the run ended with status " + std::to_string(status) + "\n";
  } else {
    out = "[E] the game could not be started\n";
  }
  fs::remove_all(dir);
  std::vector<std::string> errors;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("[E] ", 0) == 0) errors.push_back(line.substr(4));
  return errors;
}

// Every file's error lines, by "scene X" / "prefab scenes/prefabs/Y"; runs a few games at once.
std::map<std::string, std::vector<std::string>> checkAll(const fs::path& resources, const Content& c) {
  std::vector<std::pair<std::string, std::function<std::vector<std::string>()>>> jobs;
  int n = 0;
  for (auto& s : c.scenes)
    jobs.emplace_back("scene " + s, [=, tag = std::to_string(n++)] { return errorLines(resources, s, "", tag); });
  for (auto& p : c.prefabs)
    jobs.emplace_back("prefab " + p, [=, tag = std::to_string(n++)] { return errorLines(resources, kHostScene, p, tag); });
  std::map<std::string, std::vector<std::string>> results;
  const size_t kAtOnce = 4;
  for (size_t i = 0; i < jobs.size(); i += kAtOnce) {
    std::vector<std::pair<std::string, std::future<std::vector<std::string>>>> running;
    for (size_t k = i; k < std::min(jobs.size(), i + kAtOnce); ++k)
      running.emplace_back(jobs[k].first, std::async(std::launch::async, jobs[k].second));
    for (auto& [label, f] : running) results[label] = f.get();
  }
  return results;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (auto& l : lines) s += "\n    " + l;
  return s;
}

}  // namespace

TEST(SceneCheck, EveryShippedSceneAndPrefabLoadsWakesAndRunsWithoutAnErrorLine) {
  fs::path resources = fs::path(STYLORA_BINARY_DIR) / "resources";
  Content c = listContent(resources);
  ASSERT_FALSE(c.scenes.empty()) << "no scene file under " << resources;
  std::printf("scene check: %zu scenes, %zu prefabs\n", c.scenes.size(), c.prefabs.size());
  for (auto& name : c.notBuilt) std::printf("scene check: %s is in the build list but has no file yet\n", name.c_str());
  for (auto& [label, errors] : checkAll(resources, c)) EXPECT_TRUE(errors.empty()) << label << ":" << joined(errors);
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
  auto results = checkAll(root, c);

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
