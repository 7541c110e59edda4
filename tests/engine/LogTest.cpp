/*
 * Checks typed reads and defaults in the memory preference store, and that a log capture holds the
 * joined text of a message.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/store/PrefStore.h"

TEST(PrefStoreMemory, ValueKeepsItsTypeAndMissingReadsDefault) {
  eng::MemoryPrefStore s;
  s.setInt("A", 3);
  s.setString("B", "x");
  EXPECT_EQ(s.getInt("A", 9), 3);
  // A holds an int, so reading it as another type gives the caller's default.
  EXPECT_EQ(s.getFloat("A", 1.5f), 1.5f);
  EXPECT_EQ(s.getString("A", "d"), "d");
  EXPECT_EQ(s.getInt("MISSING", 7), 7);
  EXPECT_EQ(s.getString("B"), "x");
  s.deleteKey("B");
  EXPECT_FALSE(s.hasKey("B"));
}

TEST(Log, CaptureSeesLines) {
  eng::LogCapture cap;
  eng::logInfo("CheckDone ", 3);
  EXPECT_TRUE(cap.contains("CheckDone 3"));
}
