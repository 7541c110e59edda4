// The task file at start (device, built-in and server copies), the topics the normal game may offer,
// and the start of a match.
#include <algorithm>
#include <set>

#include "tests/loading/LoadDataFixture.h"

#include "game/data/profile/GameManager.h"
#include "game/data/catalog/RecordJson.h"
#include "tests/Hosted.h"

namespace loaddata_test {
namespace {

using stylora::GroupTaskLevel;

std::vector<int> taskIds(const stylora::TaskData& data) {
  std::vector<int> ids;
  for (const auto& t : data.tasks) ids.push_back(t.id);
  return ids;
}

// The built-in fixture is version 6, with tasks 11, 12, 21, 22, 31 (21 and 22 leave with topic 2).
TEST_F(LoadDataTest, TaskFileVersionChoiceBetweenDeviceAndBuiltIn) {
  struct Case {
    const char* name;
    int deviceVersion;  // -1: no device copy
    int expectVersion;
    int expectFirstTask;
  };
  const Case cases[] = {
      {"no device copy", -1, 6, 11},
      {"tie goes to the device", 6, 6, 99},
      {"older device copy", 5, 6, 11},
      {"newer device copy", 7, 7, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(cacheDir);
    if (c.deviceVersion >= 0) cacheFile("tasks.json", tasksJson(c.deviceVersion, 99));
    loader->LoadTaskData();
    ASSERT_TRUE(loader->taskDataReady());
    EXPECT_EQ(loader->taskData.version, c.expectVersion);
    ASSERT_FALSE(loader->taskData.tasks.empty());
    EXPECT_EQ(loader->taskData.tasks.front().id, c.expectFirstTask);
    EXPECT_TRUE(loader->typeData.contains(1));
  }
}

TEST_F(LoadDataTest, DeviceTaskFileThatNoLongerParsesIsMovedAsideForTheBuiltInCopy) {
  cacheFile("tasks.json", "{\"version\": 9, \"tasks\": [");  // cut off mid-write by an older build
  eng::LogCapture log;
  loader->LoadTaskData();
  EXPECT_EQ(loader->taskData.version, 6);
  EXPECT_FALSE(fs::exists(cacheDir / "tasks.json"));
  EXPECT_TRUE(fs::exists(cacheDir / "tasks.json.corrupt"));
  EXPECT_TRUE(log.contains("moved aside"));
  // The next start no longer trips over it.
  log.clear();
  loader->LoadTaskData();
  EXPECT_EQ(loader->taskData.version, 6);
  EXPECT_FALSE(log.contains("moved aside"));
}

TEST_F(LoadDataTest, NewerChangeLogFetchesTheServerCopyAndStoresIt) {
  startServer();
  setChangeLog({{"export/tasks.json", 7}});  // the folder part is not part of the key
  serverFile("export/tasks.json", tasksJson(7, 70));
  loader->LoadTaskData();
  EXPECT_FALSE(loader->taskDataReady());  // waits for the server
  ASSERT_TRUE(pumpUntil([&] { return loader->taskDataReady(); }));
  EXPECT_EQ(loader->taskData.version, 7);
  EXPECT_EQ(taskIds(loader->taskData), std::vector<int>{70});
  EXPECT_EQ(readFile(cacheDir / "tasks.json"), tasksJson(7, 70));
  EXPECT_EQ(leftoverTempFiles(cacheDir), 0);

  // The stored copy is now the device copy: the next start needs no server.
  stopServer();
  loader->LoadTaskData();
  EXPECT_TRUE(loader->taskDataReady());
  EXPECT_EQ(loader->taskData.version, 7);
}

TEST_F(LoadDataTest, FailedOrWrongServerReplyKeepsTheLocalTaskFileAndCachesNothing) {
  startServer();
  setChangeLog({{"tasks.json", 7}});
  struct Case {
    const char* name;
    const char* body;  // nullptr: the server has no such file (404)
  };
  const Case cases[] = {
      {"missing on the server", nullptr},
      {"captive portal page", "<html><body>Sign in to the hotel Wi-Fi</body></html>"},
      {"truncated body", "{\"version\":7,\"tasks\":[{\"id\":70,"},
      {"wrong shape", "[1, 2, 3]"},
      {"a proxy's own JSON", R"({"error":"login required"})"},
      {"no types", R"({"version":7,"tasks":[{"id":70,"require_topic":1}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(serverRoot / "export/tasks.json");
    if (c.body) serverFile("export/tasks.json", c.body);
    loader->LoadTaskData();
    ASSERT_TRUE(pumpUntil([&] { return loader->taskDataReady(); }));
    EXPECT_EQ(loader->taskData.version, 6);
    EXPECT_EQ(taskIds(loader->taskData), (std::vector<int>{11, 12, 31}));
    EXPECT_FALSE(fs::exists(cacheDir / "tasks.json"));
  }
}

TEST_F(LoadDataTest, ServerUnreachableKeepsTheLocalTaskFile) {
  setChangeLog({{"tasks.json", 7}});  // the server address is a closed port
  loader->LoadTaskData();
  ASSERT_TRUE(pumpUntil([&] { return loader->taskDataReady(); }));
  EXPECT_EQ(loader->taskData.version, 6);
}

TEST_F(LoadDataTest, ChangeLogWithoutTheTaskFileAsksNoServer) {
  setChangeLog({{"topic_7.json", 3}});
  eng::LogCapture log;
  loader->LoadTaskData();
  EXPECT_TRUE(loader->taskDataReady());
  EXPECT_EQ(eng::http().activeCount(), 0u);
  EXPECT_EQ(loader->taskData.version, 6);
  EXPECT_TRUE(log.contains("Change log has no entry for tasks.json"));
}

TEST_F(LoadDataTest, TopicsWithoutBuiltInItemFileLeaveTheNormalGame) {
  eng::LogCapture log;
  loader->LoadTaskData();
  // Topic 2 has a category-1 task and no built-in item file: all its tasks go, category 2 too.
  // Topic 3 has only category-2 tasks (an event topic) and stays.
  EXPECT_EQ(taskIds(loader->taskData), (std::vector<int>{11, 12, 31}));
  EXPECT_TRUE(log.contains("CheckDone"));
  EXPECT_EQ(loader->topicData.size(), 3u);
  EXPECT_EQ(loader->typeData.size(), 3u);
}

class StartGameTest : public LoadDataTest {
protected:
  void SetUp() override {
    LoadDataTest::SetUp();
    profileHost = std::make_unique<Hosted<stylora::GameManager>>();
    profile = profileHost->get();
    loader->transitionTaskName = [this](const std::string& name) { taskNames.push_back(name); };
    loader->transitionStartLoad = [this] { ++startLoads; };
    loader->LoadTaskData();
  }
  void TearDown() override {
    profileHost.reset();
    LoadDataTest::TearDown();
  }
  void setBands(std::vector<GroupTaskLevel> list) {
    settings.groupTaskLevelData = std::make_shared<stylora::GroupTaskLevelIndex>(stylora::indexGroupTaskLevels(list));
  }
  static GroupTaskLevel band(int id, int from, int to) {
    GroupTaskLevel b;
    b.id = id;
    b.from = from;
    b.to = to;
    return b;
  }
  std::unique_ptr<Hosted<stylora::GameManager>> profileHost;
  stylora::GameManager* profile = nullptr;
  std::vector<std::string> taskNames;
  int startLoads = 0;
};

TEST_F(StartGameTest, BandIsTheFirstMatchingOneSkippingTheCatchAll) {
  struct Case {
    const char* name;
    int wins;
    std::vector<GroupTaskLevel> bands;
    int expectBand;  // id; 0 means the previous band stays
  };
  const Case cases[] = {
      {"catch-all first is skipped", 0, {band(1, 0, 99999), band(2, 0, 5)}, 2},
      {"first match in setting order", 5, {band(3, 6, 10), band(2, 0, 5), band(4, 3, 8)}, 2},
      {"upper bound inclusive", 10, {band(2, 0, 5), band(3, 6, 10)}, 3},
      {"no band matches", 50, {band(1, 0, 99999), band(2, 0, 5)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    profile->groupTaskLevel = band(77, 0, 0);
    stylora::GameManager::winCount(c.wins);
    setBands(c.bands);
    ASSERT_TRUE(loader->StartGame(1));
    EXPECT_EQ(profile->groupTaskLevel.id, c.expectBand ? c.expectBand : 77);
  }
}

TEST_F(StartGameTest, PreparesTheMatchOnTheTopic) {
  std::set<int> drawn;
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(loader->StartGame(1));
    EXPECT_EQ(loader->task.require_topic, 1);
    drawn.insert(loader->task.id);
  }
  EXPECT_EQ(drawn, (std::set<int>{11, 12}));  // both tasks of the topic come up
  ASSERT_EQ(taskNames.size(), 40u);
  EXPECT_TRUE(taskNames.back() == "Garden party" || taskNames.back() == "Picnic");
  EXPECT_EQ(startLoads, 40);
  EXPECT_EQ(loader->topic.name, "Garden");
  ASSERT_NE(loader->topicsFactorTypes.find(4), nullptr);
  EXPECT_FLOAT_EQ(loader->topicsFactorTypes.find(4)->factor, 0.2f);
  ASSERT_EQ(loader->itemData.types.size(), 1u);
  EXPECT_EQ(loader->itemData.types[0].items[0].id, 10101);
}

TEST_F(StartGameTest, TopicWithoutTasksStartsNothing) {
  eng::LogCapture log;
  EXPECT_FALSE(loader->StartGame(2));  // its tasks were removed at start
  EXPECT_TRUE(taskNames.empty());
  EXPECT_EQ(startLoads, 0);
  EXPECT_TRUE(log.contains("has no task"));
}

TEST_F(StartGameTest, MissingItemFileStaysInTheMenuAndKeepsTheOldItems) {
  // Topic 3 is an event topic: no built-in item file, and a normal match reads built-in only.
  // Without its items the match cannot be dressed: no transition, the menu is told instead.
  int failures = 0;
  loader->topicFileFailed = [&] { ++failures; };
  loader->itemData.version = 42;
  ASSERT_TRUE(loader->StartGame(3));
  EXPECT_EQ(startLoads, 0);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(loader->itemData.version, 42);
}

}  // namespace
}  // namespace loaddata_test
