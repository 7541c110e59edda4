// What a content path becomes in each place that holds a copy.
#include <gtest/gtest.h>

#include "game/data/loading/ContentPath.h"

namespace {

TEST(ContentPath, NamesInEachPlace) {
  struct Case {
    const char* path;
    const char* resource;
    const char* server;
  };
  const Case cases[] = {
      {"uploads/item/1/101.png.bytes", "uploads/item/1/101.png", "uploads/item/1/101.png"},
      {"Mask/Lips.png.bytes", "Mask/Lips.png", "Mask/Lips.png"},
      // Without the suffix nothing is cut off (a blind cut would name another file).
      {"uploads/a.png", "uploads/a.png", "uploads/a.png"},
      {".bytes", "", ""},
      // Characters that would change the request are sent as data.
      {"uploads/item/a b?x=1#f.png.bytes", "uploads/item/a b?x=1#f.png", "uploads/item/a%20b%3Fx%3D1%23f.png"},
      {"uploads/\xc3\xa9t\xc3\xa9.png.bytes", "uploads/\xc3\xa9t\xc3\xa9.png", "uploads/%C3%A9t%C3%A9.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(stylora::pictureResourceName(c.path), c.resource);
    EXPECT_EQ(stylora::pictureServerPath(c.path), c.server);
  }
  EXPECT_EQ(stylora::dataResourceName("topic_12.json"), "topic_12");
  EXPECT_EQ(stylora::dataResourceName("tasks"), "tasks");
}

TEST(ContentPath, DataFileKinds) {
  using K = stylora::DataFileKind;
  EXPECT_EQ(stylora::dataFileKind("tasks.json"), K::Tasks);
  EXPECT_EQ(stylora::dataFileKind(stylora::topicFileName(7)), K::Topic);
  EXPECT_EQ(stylora::dataFileKind(stylora::outfitFileName(7)), K::Outfit);
  EXPECT_EQ(stylora::dataFileKind("topics_data.json"), K::Other);
  EXPECT_EQ(stylora::dataFileKind("topic_7.txt"), K::Other);
}

}  // namespace
