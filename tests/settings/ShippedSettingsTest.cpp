// The settings the build ships (built-in texts in the resources, the server's config.json) read
// through the real stylora-server, so a record shape the content generator and the game disagree
// on shows up here rather than as a silently empty list in the game.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "game/data/settings/FirebaseController.h"
#include "tests/net/ContentServerProcess.h"
#include "tests/settings/ServicesFixture.h"

namespace fs = std::filesystem;
using stylora::FirebaseController;

namespace {

class ShippedSettingsTest : public testing_support::ServicesTest {
protected:
  void SetUp() override {
    // The base SetUp points the resources at the test data, so the shipped root can only be set
    // after it.
    ServicesTest::SetUp();
    resources = fs::path(STYLORA_BINARY_DIR) / "resources";
    serverRoot = fs::path(STYLORA_BINARY_DIR) / "server-root";
    // A skip here still runs TearDown, so stopping a server that never started has to work.
    if (!fs::exists(resources / "settings" / "topics_data.json") || !fs::exists(serverRoot / "config.json") ||
        !testing_support::ContentServerProcess::available())
      GTEST_SKIP() << "the build has not generated its content or the server";
    eng::setResourceRoot(resources);
  }
  void TearDown() override {
    client.shutdown();
    server.stop();
    ServicesTest::TearDown();
  }
  fs::path resources, serverRoot;
  testing_support::ContentServerProcess server;
};

TEST_F(ShippedSettingsTest, BuiltInTextsAndServedSettingsAllParse) {
  // Capturing starts before the controller exists, because the built-in texts are parsed when it
  // is created.
  eng::LogCapture log;
  auto& fc = serviceNode().addComponent<FirebaseController>();
  EXPECT_FALSE(fc.topicData->topics.empty());
  EXPECT_FALSE(fc.modelsDic->empty());
  EXPECT_FALSE(fc.groupTaskLevelData->empty());
  EXPECT_FALSE(fc.groupTypeLevelData->empty());
  EXPECT_FALSE(fc.groupTopicLevelData->empty());
  EXPECT_NE(fc.changeLogData->find("tasks.json"), nullptr);
  EXPECT_GE(fc.chestRewardData.chestRewards.size(), 8u) << "nine chests need eight remote prizes";
  EXPECT_FALSE(fc.dailySpinData.dailySpinRewardData.empty());
  EXPECT_FALSE(fc.dailyMissionData.listMissionByDay.empty());
  EXPECT_FALSE(fc.packageDetail.free_data.empty());
  // The count of 2 before the read and 4 after it shows that the second half of the test sees
  // values that were read.
  EXPECT_EQ(fc.sortItemData.itemCount, 2);

  ASSERT_TRUE(server.start(serverRoot));
  config->setUrl(server.base() + "config");
  fc.InitFirebase();
  ASSERT_TRUE(pumpFrames([&] { return fc.isInitialize; }));
  // Without this check the test could pass on registered defaults while the server delivered
  // nothing.
  EXPECT_EQ(config->source(FirebaseController::kEventMode), eng::RemoteConfig::Source::Remote);
  EXPECT_EQ(fc.sortItemData.itemCount, 4);
  ASSERT_TRUE(fc.eventModeData.has_value());
  EXPECT_FALSE(fc.eventModeData->current.empty());
  // A setting that fails to parse keeps its earlier value, so the checks above could miss it. The
  // log line names it.
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("Cannot read"), std::string::npos) << line;
}

}  // namespace
