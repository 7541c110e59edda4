/*
 * Checks the file side of resources: which relative paths are accepted, that atomic writes leave
 * whole files and no temporary ones, lookup without an extension, and the sweep of leftover
 * temporary files. Tests that touch the disk work in a folder named after the process id, clear it
 * first and remove it at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "engine/core/Resources.h"

TEST(Resources, UnsafeRelativePathsAreRefused) {
  struct Case {
    const char* path;
    bool safe;
  };
  // Two dots count only as a whole path part, so "a/..b/c" passes, while "a/.." is refused
  // although it would not leave the root. Backslashes and drive letters are refused on every
  // platform.
  const Case cases[] = {{"uploads/item/a.png", true}, {"topic_1", true},     {"", false},
                        {"../etc/passwd", false},     {"a/../../b", false},  {"/etc/passwd", false},
                        {"a\\b", false},              {"C:/windows", false}, {"a/..", false},
                        {"a/..b/c", true}};
  for (const Case& c : cases) EXPECT_EQ(eng::isSafeRelativePath(c.path), c.safe) << c.path;
  // The explicit length keeps the zero byte in the view; a plain literal would be read as just
  // "a".
  EXPECT_FALSE(eng::isSafeRelativePath(std::string_view("a\0b", 3)));
}

TEST(Resources, ConcurrentWritersOfOneFileNeverLeaveAMixedOrTruncatedFile) {
  auto dir = std::filesystem::temp_directory_path() / ("stylora_res_race_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  // The two texts differ in length as well as in letter, so both a mixture and a cut-off file
  // would match neither.
  const std::string a(200000, 'a'), b(300000, 'b');
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&, t] {
      // Four threads make 80 writes to one path, two threads with each text. Failures are counted
      // in an atomic and checked after the join, on the test's own thread.
      for (int i = 0; i < 20; ++i)
        if (!eng::writeFileAtomic(dir / "shared.json", t % 2 ? a : b)) ++failures;
    });
  for (auto& w : writers) w.join();
  EXPECT_EQ(failures.load(), 0);
  auto text = eng::readFileText(dir / "shared.json");
  ASSERT_TRUE(text);
  // Which writer finishes last is left open; the file only has to be one of the texts in full.
  EXPECT_TRUE(*text == a || *text == b) << "size " << text->size();
  std::filesystem::remove_all(dir);
}

TEST(Resources, FindsByNameWithoutExtensionAndWritesAtomically) {
  // One folder per process: other checkouts may run this binary at the same time.
  auto dir = std::filesystem::temp_directory_path() / ("stylora_res_test_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(eng::writeFileAtomic(dir / "topic_1.json", "{}"));
  // The folders uploads/item do not exist yet, so the write has to create them.
  ASSERT_TRUE(eng::writeFileAtomic(dir / "uploads/item/a.png", "png"));
  ASSERT_TRUE(eng::setResourceRoot(dir));
  EXPECT_EQ(eng::readResourceText("topic_1").value_or(""), "{}");
  EXPECT_EQ(eng::readResourceText("uploads/item/a.png").value_or(""), "png");
  EXPECT_FALSE(eng::findResource("../stylora_res_test/topic_1").has_value());
  // Nothing but the two files is left behind: no temporary copy of either.
  std::vector<std::string> left;
  for (auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) left.push_back(std::filesystem::relative(e.path(), dir).string());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"topic_1.json", "uploads/item/a.png"}));
  std::filesystem::remove_all(dir);
}

TEST(Resources, SweepRemovesOnlyUnfinishedWritesOfEarlierRuns) {
  namespace fs = std::filesystem;
  auto dir = fs::temp_directory_path() / ("stylora_sweep_test_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "uploads/item");
  auto touch = [&](const std::string& rel) { std::ofstream(dir / rel) << "x"; };
  // The name of a temporary file carries the writer's process id before its last number. That is
  // how the sweep tells this run's files from those of others.
  const std::string own = std::to_string(getpid());
  touch("tasks.json.1.0.tmp");                     // a dead run's write: goes
  touch("uploads/item/a.png.bytes.77.12.tmp");     // also below: goes
  touch("topic_1.json." + own + ".3.tmp");         // ours, maybe still being written: stays
  touch("notes.tmp");                              // not a writer's name: stays
  touch("tasks.json");
  // The return value is the number of files removed, including the one in a subfolder.
  EXPECT_EQ(eng::sweepUnfinishedAtomicWrites(dir), 2);
  EXPECT_FALSE(fs::exists(dir / "tasks.json.1.0.tmp"));
  EXPECT_FALSE(fs::exists(dir / "uploads/item/a.png.bytes.77.12.tmp"));
  EXPECT_TRUE(fs::exists(dir / ("topic_1.json." + own + ".3.tmp")));
  EXPECT_TRUE(fs::exists(dir / "notes.tmp"));
  EXPECT_TRUE(fs::exists(dir / "tasks.json"));
  fs::remove_all(dir);
}
