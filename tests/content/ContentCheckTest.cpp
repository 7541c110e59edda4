#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/generator/ContentCheck.h"

namespace fs = std::filesystem;

namespace {

const fs::path kData = STYLORA_TEST_DATA_DIR;

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// The base fixture with one broken case laid over it, in a scratch folder of its own: per process,
// since ctest runs the tests of this file side by side and other checkouts may run them at the same time.
fs::path assemble(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("stylora_content_" + std::to_string(getpid()) + "_" + name);
  fs::remove_all(dir);
  fs::copy(kData / "base", dir, fs::copy_options::recursive);
  fs::copy(kData / "broken" / name, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return dir;
}

TEST(ContentCheck, BaseFixtureIsSound) {
  auto report = content::checkContent(kData / "base/resources", kData / "base/server-root");
  EXPECT_TRUE(report.faults.empty()) << joined(report.faults);
  EXPECT_EQ(report.topics, 2);
  EXPECT_EQ(report.items, 9);
}

// Every broken fixture is caught, with a line that names the fault.
TEST(ContentCheck, EachBrokenFixtureNamesItsFault) {
  int cases = 0;
  for (const auto& entry : fs::directory_iterator(kData / "broken")) {
    std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    fs::path dir = assemble(name);
    auto report = content::checkContent(dir / "resources", dir / "server-root");
    std::ifstream expected(entry.path() / "expected.txt");
    std::string line;
    int lines = 0;
    while (std::getline(expected, line)) {
      if (line.empty()) continue;
      ++lines;
      bool found = false;
      for (const auto& f : report.faults) found = found || f.find(line) != std::string::npos;
      EXPECT_TRUE(found) << "expected a fault containing \"" << line << "\", got:\n" << joined(report.faults);
    }
    EXPECT_GT(lines, 0);
    fs::remove_all(dir);
    ++cases;
  }
  EXPECT_GE(cases, 10);
}

// Without the server root the server-only pictures cannot be looked at, but the built-in content and the
// change log still are.
TEST(ContentCheck, WithoutServerRootChecksBuiltInContentOnly) {
  auto sound = content::checkContent(kData / "base/resources", std::nullopt);
  EXPECT_TRUE(sound.faults.empty()) << joined(sound.faults);

  fs::path dir = assemble("change_log_without_event_topic_files");
  auto broken = content::checkContent(dir / "resources", std::nullopt);
  EXPECT_NE(joined(broken.faults).find("\"outfit_2.json\""), std::string::npos) << joined(broken.faults);
  fs::remove_all(dir);
}

TEST(ContentCheck, MissingRootReportsTheTaskFile) {
  auto report = content::checkContent(kData / "no-such-folder", std::nullopt);
  EXPECT_NE(joined(report.faults).find("tasks.json: missing"), std::string::npos) << joined(report.faults);
}

TEST(ContentCheck, PngSizeReadsTheHeaderAndRejectsOtherFiles) {
  auto size = content::pngSize(kData / "base/resources/uploads/item/1/101.png");
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->first, 100);
  EXPECT_EQ(size->second, 200);
  EXPECT_FALSE(content::pngSize(kData / "base/resources/tasks.json").has_value());
  EXPECT_FALSE(content::pngSize(kData / "base/resources/none.png").has_value());
}

}  // namespace
