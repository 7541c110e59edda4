#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>
#include <fstream>

#include "assets/art/contact_sheet/Sheet.h"
#include "tests/art/Decode.h"

namespace fs = std::filesystem;

namespace {
// Each test has its own folder: ctest runs them as separate processes at the same time.
fs::path freshDir(const std::string& name) {
  // Per process too: two runs of this binary on one build tree must not delete each other's files.
  fs::path d = fs::path(STYLORA_BINARY_DIR) / "test-art" / (name + "-" + std::to_string(getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  // Gone again when the process ends, so repeated runs leave nothing behind.
  static struct Sweep {
    std::vector<fs::path> dirs;
    ~Sweep() {
      std::error_code ec;
      for (const auto& dir : dirs) fs::remove_all(dir, ec);
    }
  } sweep;
  sweep.dirs.push_back(d);
  return d;
}
}  // namespace

TEST(ContactSheet, TopicSheetAndOutfitFromASampleCatalog) {
  fs::path root = freshDir("sheet-sample") / "res";
  std::string error;
  ASSERT_TRUE(art::sheet::writeSample(root, 4, error)) << error;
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
