// Competitor outfits (versions, used lists, the fit rule) and the update check of an event topic.
#include "tests/loading/LoadDataFixture.h"

#include "game/data/profile/GameManager.h"
#include "game/data/profile/PrefCodec.h"

namespace loaddata_test {
namespace {

using stylora::GameManager;

std::vector<int> keys(const std::map<int, stylora::Outfit>& outfits) {
  std::vector<int> out;
  for (const auto& [index, outfit] : outfits) out.push_back(index);
  return out;
}

class OutfitTest : public LoadDataTest {
protected:
  void SetUp() override {
    LoadDataTest::SetUp();
    loader->LoadTaskData();
  }
  void useTask(std::vector<int> filterTypes) {
    loader->task = stylora::Task{};
    loader->task.require_topic = 1;
    loader->task.filter_types = std::move(filterTypes);
  }
  static std::string good(int topic) { return GameManager::COMPETITOR_GOOD_OUTFIT_USED + std::to_string(topic); }
  static std::string bad(int topic) { return GameManager::COMPETITOR_BAD_OUTFIT_USED + std::to_string(topic); }
  static std::string version(int topic) { return GameManager::OUTFIT_LOADED_VERSION + std::to_string(topic); }
};

// The fixture's built-in outfit file is version 3: good [0: dress+shoes, 1: top+shoes, 2: dress],
// bad [0: top, 1: dress].
TEST_F(OutfitTest, VersionRiseClearsTheUsedListsOnlyOnce) {
  struct Case {
    const char* name;
    int storedVersion;  // -2: nothing stored
    bool cleared;
  };
  const Case cases[] = {{"first load", -2, true}, {"older stored", 2, true}, {"same version", 3, false},
                        {"newer stored", 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::prefs().deleteAll();
    if (c.storedVersion != -2) eng::prefs().setInt(version(1), c.storedVersion);
    stylora::setIntList(good(1), {2});
    stylora::setIntList(bad(1), {1});
    useTask({1, 4});
    loader->LoadOutfitData();
    EXPECT_EQ(eng::prefs().hasKey(good(1)), !c.cleared);
    EXPECT_EQ(eng::prefs().hasKey(bad(1)), !c.cleared);
    EXPECT_EQ(eng::prefs().getInt(version(1), -9), c.cleared ? 3 : c.storedVersion);
    // Used outfits leave the maps; a cleared list leaves them all in.
    EXPECT_EQ(keys(loader->listOutfitGood), c.cleared ? (std::vector<int>{0, 2}) : (std::vector<int>{0}));
    EXPECT_EQ(keys(loader->listOutfitBad), c.cleared ? (std::vector<int>{1}) : (std::vector<int>{}));
  }
}

TEST_F(OutfitTest, OutfitsMustMatchWhetherTheTaskDressesTheSet) {
  useTask({2, 3, 4});  // no dress in this task: outfits with type 1 go
  loader->LoadOutfitData();
  EXPECT_EQ(keys(loader->listOutfitGood), std::vector<int>{1});
  EXPECT_EQ(keys(loader->listOutfitBad), std::vector<int>{0});
  EXPECT_EQ(loader->listOutfitGood[1], (stylora::Outfit{{2, 10201}, {4, 10401}}));

  useTask({1});  // a dress task keeps only outfits with a dress
  loader->LoadOutfitData();
  EXPECT_EQ(keys(loader->listOutfitGood), (std::vector<int>{0, 2}));
  EXPECT_EQ(keys(loader->listOutfitBad), std::vector<int>{1});
}

TEST_F(OutfitTest, MissingOutfitFileKeepsThePreviousMaps) {
  useTask({1});
  loader->LoadOutfitData();
  auto before = loader->listOutfitGood;
  loader->task.require_topic = 3;  // no built-in outfit file
  loader->LoadOutfitData();
  EXPECT_EQ(loader->listOutfitGood, before);
  EXPECT_FALSE(eng::prefs().hasKey(version(3)));
}

TEST_F(OutfitTest, EventMatchReadsTheOutfitFileFromTheDeviceOnly) {
  loader->isEventMode = true;
  useTask({1});
  loader->task.require_topic = 3;
  loader->LoadOutfitData();
  EXPECT_TRUE(loader->listOutfitGood.empty());  // neither built-in nor server is asked
  cacheFile("outfit_3.json", R"({"version":5,"list_outfit_good":[{"1":30101},{"2":30201}],"list_outfit_bad":[]})");
  loader->LoadOutfitData();
  EXPECT_EQ(keys(loader->listOutfitGood), std::vector<int>{0});
  EXPECT_EQ(eng::prefs().getInt(version(3)), 5);
}

TEST_F(OutfitTest, CheckAvailableUpdateComparesDeviceFilesWithTheChangeLog) {
  setChangeLog({{"topic_7.json", 2}, {"outfit_7.json", 3}});
  struct Case {
    const char* name;
    int topicVersion;   // -1: no file, -2: a file that does not parse
    int outfitVersion;  // -1: no file
    int expect;
  };
  const Case cases[] = {
      {"nothing downloaded", -1, -1, 2},
      {"outfit only", -1, 3, 2},
      {"both current", 2, 3, 0},
      {"current topic, no outfit file", 2, -1, 1},
      {"old topic file", 1, 3, 1},
      {"old outfit file", 2, 2, 1},
      {"device newer than the log", 5, 9, 0},
      {"broken topic file", -2, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(cacheDir);
    if (c.topicVersion == -2) cacheFile("topic_7.json", "<html>");
    if (c.topicVersion >= 0) cacheFile("topic_7.json", "{\"version\":" + std::to_string(c.topicVersion) + ",\"types\":[]}");
    if (c.outfitVersion >= 0) cacheFile("outfit_7.json", "{\"version\":" + std::to_string(c.outfitVersion) +
                                                         ",\"list_outfit_good\":[],\"list_outfit_bad\":[]}");
    int got = -1;
    loader->CheckAvailableUpdate(7, [&](int v) { got = v; });
    EXPECT_EQ(got, c.expect);
  }
  // The broken copy was moved aside, so the download starts from a clean slate.
  EXPECT_TRUE(fs::exists(cacheDir / "topic_7.json.corrupt"));
  EXPECT_FALSE(fs::exists(cacheDir / "topic_7.json"));
}

}  // namespace
}  // namespace loaddata_test
