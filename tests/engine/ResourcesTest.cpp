#include <gtest/gtest.h>

#include <unistd.h>

#include "engine/core/Resources.h"

TEST(Resources, UnsafeRelativePathsAreRefused) {
  struct Case {
    const char* path;
    bool safe;
  };
  const Case cases[] = {{"uploads/item/a.png", true}, {"topic_1", true},     {"", false},
                        {"../etc/passwd", false},     {"a/../../b", false},  {"/etc/passwd", false},
                        {"a\\b", false},              {"C:/windows", false}, {"a/..", false},
                        {"a/..b/c", true}};
  for (const Case& c : cases) EXPECT_EQ(eng::isSafeRelativePath(c.path), c.safe) << c.path;
  EXPECT_FALSE(eng::isSafeRelativePath(std::string_view("a\0b", 3)));
}

TEST(Resources, FindsByNameWithoutExtensionAndWritesAtomically) {
  // One folder per process: other checkouts may run this binary at the same time.
  auto dir = std::filesystem::temp_directory_path() / ("stylora_res_test_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  eng::setResourceRoot(dir);
  ASSERT_TRUE(eng::writeFileAtomic(dir / "topic_1.json", "{}"));
  ASSERT_TRUE(eng::writeFileAtomic(dir / "uploads/item/a.png", "png"));
  EXPECT_EQ(eng::readResourceText("topic_1").value_or(""), "{}");
  EXPECT_EQ(eng::readResourceText("uploads/item/a.png").value_or(""), "png");
  EXPECT_FALSE(eng::findResource("../stylora_res_test/topic_1").has_value());
  EXPECT_FALSE(std::filesystem::exists(dir / "topic_1.json.tmp"));
  std::filesystem::remove_all(dir);
}
