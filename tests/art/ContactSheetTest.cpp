/*
 * Checks the contact sheet tool: it renders a sample catalog to PNG files and decodes them again
 * to test their size, feeds it incomplete catalogs, and tries its mapping from content paths to
 * files. The rendering functions return false and fill `error` on failure, so the tests look for
 * the name of the offending file in that text. Output is written beside the resource root, in the
 * same scratch directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "assets/art/contact_sheet/Sheet.h"
#include "tests/art/Decode.h"
#include "tests/art/ScratchDir.h"

namespace fs = std::filesystem;

namespace {
fs::path freshDir(const std::string& name) { return arttest::scratchDir(name); }
}  // namespace

TEST(ContactSheet, TopicSheetAndOutfitFromASampleCatalog) {
  fs::path root = freshDir("sheet-sample") / "res";
  std::string error;
  ASSERT_TRUE(art::sheet::writeSample(root, 4, error)) << error;
  // The sample must be written first, since both renderers read the catalog under `root`.
  fs::path sheet = root.parent_path() / "sheet.png", model = root.parent_path() / "model.png";
  ASSERT_TRUE(art::sheet::renderTopicSheet(root, 4, sheet, error)) << error;
  Decoded s = decodeFile(sheet.c_str());
  ASSERT_TRUE(s.ok);
  EXPECT_GT(s.h, 2000);  // a cell per item
  art::sheet::OutfitOptions opt;
  opt.seed = 11;
  ASSERT_TRUE(art::sheet::renderOutfit(root, opt, model, error)) << error;
  Decoded m = decodeFile(model.c_str());
  ASSERT_TRUE(m.ok);
  EXPECT_EQ(m.w, 750);
  EXPECT_EQ(m.h, 1334);
}

TEST(ContactSheet, ClearErrorsForMissingOrBrokenCatalogs) {
  fs::path root = freshDir("sheet-errors") / "res";
  fs::create_directories(root);
  // A valid but empty catalog, so the failure has to come from the absent topic file.
  std::ofstream(root / "tasks.json") << R"({"types": [], "tasks": []})";
  std::string error;
  EXPECT_FALSE(art::sheet::renderTopicSheet(root, 99, root.parent_path() / "none.png", error));
  EXPECT_NE(error.find("topic_99.json"), std::string::npos) << error;
  fs::path broken = root.parent_path() / "broken";
  fs::create_directories(broken);
  std::ofstream(broken / "tasks.json") << "{ not json";
  EXPECT_FALSE(art::sheet::renderOutfit(broken, {}, broken / "m.png", error));
  EXPECT_NE(error.find("tasks.json"), std::string::npos) << error;
}

TEST(ContactSheet, ContentPathsNeverLeaveTheResourceRoot) {
  fs::path root = "/res";
  struct Case { const char* content; const char* want; };
  // An accepted path loses its ".bytes" ending, if it has one, and its "." steps. An absolute
  // path, an empty one or one that climbs above the root gives an empty result:
  // "uploads/../../etc" goes down one level and up two.
  const Case cases[] = {
      {"uploads/item/a.png.bytes", "/res/uploads/item/a.png"},
      {"uploads/./item/b.png", "/res/uploads/item/b.png"},
      {"../secret.png.bytes", ""},
      {"uploads/../../etc/passwd.bytes", ""},
      {"/etc/passwd.bytes", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(art::sheet::resourceFile(root, c.content).string(), c.want) << c.content;
}
