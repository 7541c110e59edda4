// The device cache shares the data folder with the activated remote settings, the preference store
// and the analytics queue: a name from the server must never reach them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/analytics/Analytics.h"
#include "engine/config/RemoteConfig.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/store/SqlitePrefStore.h"
#include "game/data/loading/DeviceCache.h"

namespace fs = std::filesystem;

TEST(DeviceCacheNames, OnlyContentNamesAreReadOrWritten) {
  // The process id keeps test programs running at the same time out of each other's folder.
  fs::path root = fs::temp_directory_path() / ("stylora-cachenames-" + std::to_string(::getpid()));
  fs::create_directories(root);
  stylora::DeviceCache cache(root);
  const struct {
    std::string name;
    bool content;
  } cases[] = {
      {"tasks.json", true},
      {"topic_12.json", true},
      {"outfit_3.json", true},
      {"uploads/item/1/101.png.bytes", true},
      {"house_ads.json", true},
      {"house_ads2.json", false},
      {std::string(eng::RemoteConfig::kFileName), false},
      {std::string(eng::kPrefStoreFileName), false},
      {std::string(eng::kAnalyticsFileName), false},
      {"debug.log", false},
      {"topic_1.json/../prefs.sqlite", false},
      {"topic_x/tasks.json", false},
      {"uploadsx/a.png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = root / c.name;
    // Only flat names are planted, since ofstream creates no folders. The existing file matters: a
    // refused read must fail because of the name, not because nothing is there.
    bool planted = !c.content && c.name.find('/') == std::string::npos;
    if (planted) std::ofstream(file) << "keep";
    eng::LogCapture log;
    // Writing comes first so that the read and the existence check below have a file to find for
    // accepted names.
    EXPECT_EQ(cache.write(c.name, "new"), c.content);
    EXPECT_EQ(cache.readText(c.name).has_value(), c.content);
    EXPECT_EQ(cache.exists(c.name), c.content);
    if (c.content) {
      EXPECT_EQ(eng::readFileText(file), "new");
    } else {
      EXPECT_TRUE(log.contains("refused")) << "a refusal says so";
      // Moving aside would rename the file, so it has to be refused too; the planted text must
      // still be under its own name.
      cache.moveAside(c.name, "test");
      if (planted) EXPECT_EQ(eng::readFileText(file), "keep");
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}
