#pragma once
// Runs the real game headless once per shipped scene and prefab (prefabs built on the host scene)
// and collects each run's error lines: the scene check and the text-fit check share it. Files are
// found by walking the folder, so a scene or prefab added later is checked without anyone listing it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Resources.h"

namespace scenecheck {

namespace fs = std::filesystem;


// Prefabs are built one at a time under the Canvas of this scene.
inline constexpr const char* kHostScene = "PrefabHost";

struct Content {
  std::vector<std::string> scenes;      // scene names: the build list's that exist, then the other scene files
  std::vector<std::string> notBuilt;    // listed in the build list without a file (yet)
  std::vector<std::string> prefabs;     // resource names, "scenes/prefabs/Card"
};

inline Content listContent(const fs::path& resources) {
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

// The error lines of one headless run: the scene alone, or a prefab built on the host scene, then
// the script line `check` (check-texts, check-fit).
inline std::vector<std::string> errorLines(const fs::path& resources, const std::string& scene, const std::string& prefab,
                                    const std::string& check, const std::string& tag) {
  fs::path dir = fs::temp_directory_path() / ("stylora_" + check + "_" + std::to_string(getpid()) + "_" + tag);
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " STYLORA_BINARY_DIR "/stylora --headless --offline --seed 1"
                    " --resources '" + resources.string() + "' --data-dir '" + (dir / "data").string() + "' --scene '" +
                    scene + "'";
  // Texts are checked once the string tables are in (they load off the main thread).
  std::ofstream script(dir / "script.txt");
  script << "wait-texts\n";
  if (!prefab.empty()) script << "instantiate " << prefab << " Canvas\n";
  script << "wait 0.15\n" << check << "\n";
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
inline std::map<std::string, std::vector<std::string>> checkAll(const fs::path& resources, const Content& c,
                                                         const std::string& check) {
  std::vector<std::pair<std::string, std::function<std::vector<std::string>()>>> jobs;
  int n = 0;
  for (auto& s : c.scenes)
    jobs.emplace_back("scene " + s, [=, tag = std::to_string(n++)] { return errorLines(resources, s, "", check, tag); });
  for (auto& p : c.prefabs)
    jobs.emplace_back("prefab " + p, [=, tag = std::to_string(n++)] { return errorLines(resources, kHostScene, p, check, tag); });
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

inline std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (auto& l : lines) s += "\n    " + l;
  return s;
}

}  // namespace scenecheck
