// The text-fit check: every label of every shipped scene and prefab, in each of the six languages,
// is laid out through the game's fonts and must fit its box (after best fit where the label allows
// it) with no character drawn as the missing-glyph box. Hidden pop-ups are checked too: a player
// opens them. Each failure names the file, the node, the language and the text.
#include <gtest/gtest.h>

#include "tests/scenes/ContentRuns.h"

namespace fs = std::filesystem;
using namespace scenecheck;

namespace {

constexpr std::string_view kFault = "Text does not fit: ";

// The fit faults of each file's run; a run that failed for another reason keeps all its error
// lines, so a scene that cannot even be checked is not taken for one that fits.
std::map<std::string, std::vector<std::string>> fitFaults(const fs::path& resources, const Content& c) {
  std::map<std::string, std::vector<std::string>> out;
  for (auto& [label, errors] : checkAll(resources, c, "check-fit")) {
    std::vector<std::string> faults;
    for (auto& e : errors)
      if (e.rfind(kFault, 0) == 0) faults.push_back(e.substr(kFault.size()));
    bool failedOtherwise = faults.empty() && std::any_of(errors.begin(), errors.end(), [](auto& e) {
                             return e.find("the run ended with status") != std::string::npos;
                           });
    out[label] = failedOtherwise ? errors : faults;
  }
  return out;
}

}  // namespace

TEST(TextFit, EveryLabelOfEveryShippedSceneAndPrefabFitsInEveryLanguage) {
  fs::path resources = fs::path(STYLORA_BINARY_DIR) / "resources";
  Content c = listContent(resources);
  ASSERT_FALSE(c.scenes.empty()) << "no scene file under " << resources;
  for (auto& [file, faults] : fitFaults(resources, c)) EXPECT_TRUE(faults.empty()) << file << ":" << joined(faults);
}

// A fixture root with its own scenes and string tables: one label of each kind of fault, and the
// labels that must pass beside them.
TEST(TextFit, NamesEachLabelThatOverflowsOrLacksAGlyphWithItsLanguage) {
  fs::path root = fs::temp_directory_path() / ("stylora_textfit_root_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  for (auto& e : fs::directory_iterator(fs::path(STYLORA_BINARY_DIR) / "resources"))
    if (e.path().filename() != "scenes" && e.path().filename() != "locale")
      fs::create_directory_symlink(e.path(), root / e.path().filename());
  fs::path fixture = fs::path(STYLORA_TEST_DATA_DIR) / "fit";
  fs::create_directory_symlink(fixture / "scenes", root / "scenes");
  fs::create_directory_symlink(fixture / "locale", root / "locale");

  auto results = fitFaults(root, listContent(root));
  fs::remove_all(root);
  ASSERT_TRUE(results.count("scene Crowded"));
  ASSERT_TRUE(results.count("prefab scenes/prefabs/Banner"));

  auto count = [](const std::vector<std::string>& lines, const std::string& holds) {
    return std::count_if(lines.begin(), lines.end(), [&](auto& l) { return l.find(holds) != std::string::npos; });
  };
  const auto& scene = results["scene Crowded"];
  struct Case {
    const char* holds;
    long times;  // lines holding it: 6 = every language, 1 = one language, 0 = it fits
  } cases[] = {
      {"Canvas/Roomy ", 0},
      {"Canvas/Shrinks ", 0},  // best fit brings it into the box
      {"Canvas/Cramped [EN] \"Start the match now\": needs", 1},
      {"Canvas/Cramped ", 6},
      {"(no best fit)", 7},  // Cramped and the pop-up's title
      {"Canvas/StopsShrinking [ES] \"Start the match now\": needs", 1},
      {"at 24 px, the box is 120 x 40", 6},  // best fit stops at the smallest size the label allows
      {"Canvas/NoGlyph [FR] \"Thai ก\": 1 character(s) without a glyph", 1},
      {"Canvas/NoGlyph ", 6},
      // A hidden pop-up's localized title, too long only in Vietnamese.
      {"Canvas/Popup/Title [VN] \"Trận đấu thời trang của bạn\": needs", 1},
      {"Canvas/Popup/Title ", 1},
  };
  for (const Case& k : cases) EXPECT_EQ(count(scene, k.holds), k.times) << k.holds << "\ngot:" << joined(scene);

  const auto& prefab = results["prefab scenes/prefabs/Banner"];
  EXPECT_EQ(prefab.size(), 1u) << joined(prefab);
  EXPECT_EQ(count(prefab, "[VN] \"Trận đấu thời trang của bạn\""), 1) << joined(prefab);
  EXPECT_TRUE(results["scene PrefabHost"].empty()) << joined(results["scene PrefabHost"]);
}
