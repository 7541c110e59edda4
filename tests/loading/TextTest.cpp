// Data-file texts: built-in, device and server copies, the event item file and the API request.
#include "tests/loading/LoadDataFixture.h"

#include "game/data/profile/GameManager.h"
#include "tests/Hosted.h"

namespace loaddata_test {
namespace {

// Runs the loader's text and item-file calls against three sources: built-in copies, files placed
// in cacheDir and a server the test starts. Results come back through callbacks, within the call
// for local copies and after pumping for server replies, so tests of the server wait on a captured
// variable or on the log. What was stored is then checked on disk. Versions and ids differ between
// copies, so a result shows its source; this text is the server's topic 7, version 2 with item
// 70201.
const char* const kTopic7 = R"({"version":2,"types":[{"type":2,"items":[{"id":70201}]}]})";

TEST_F(LoadDataTest, BuiltInTextDropsTheJsonSuffixAndIsEmptyWhenMissing) {
  std::string text = "x";
  loader->LoadTextInternal("outfit_1.json", [&](const std::string& t) { text = t; });
  EXPECT_NE(text.find("list_outfit_good"), std::string::npos);
  // text still holds the outfit file here, so the empty string shows that the callback ran with
  // nothing, not that it failed to run.
  loader->LoadTextInternal("topic_9.json", [&](const std::string& t) { text = t; });
  EXPECT_EQ(text, "");
}

TEST_F(LoadDataTest, GetTextPrefersDeviceThenBuiltInThenServer) {
  startServer();
  // Version 8 must not turn up in text: topic 1 has a built-in copy, so the server's one is not
  // needed.
  serverFile("export/topic_1.json", R"({"version":8,"types":[]})");
  serverFile("export/topic_7.json", kTopic7);

  std::string text;
  loader->GetText("topic_1.json", [&](const std::string& t) { text = t; });
  EXPECT_NE(text.find("10101"), std::string::npos);  // built in, within the call

  cacheFile("topic_1.json", R"({"version":5,"types":[]})");
  loader->GetText("topic_1.json", [&](const std::string& t) { text = t; });
  EXPECT_EQ(text, R"({"version":5,"types":[]})");

  // Without this the wait below would end at once on the device text of topic 1.
  text.clear();
  loader->GetText("topic_7.json", [&](const std::string& t) { text = t; });
  ASSERT_TRUE(pumpUntil([&] { return !text.empty(); }));
  EXPECT_EQ(text, kTopic7);
  EXPECT_EQ(readFile(cacheDir / "topic_7.json"), kTopic7);
}

TEST_F(LoadDataTest, ServerTextIsWrittenOnlyWhenAsked) {
  startServer();
  serverFile("export/outfit_7.json", R"({"version":1,"list_outfit_good":[],"list_outfit_bad":[]})");
  // The optional tells a callback that has not come yet from one that brought an empty text.
  std::optional<std::string> text;
  loader->LoadTextOnServer("outfit_7.json", [&](const std::string& t) { text = t; }, false);
  ASSERT_TRUE(pumpUntil([&] { return text.has_value(); }));
  EXPECT_EQ(*text, R"({"version":1,"list_outfit_good":[],"list_outfit_bad":[]})");
  EXPECT_FALSE(fs::exists(cacheDir / "outfit_7.json"));
}

TEST_F(LoadDataTest, ServerTextMustBeTheRecordItsNameSays) {
  startServer();
  const struct {
    const char* file;
    const char* body;
  } cases[] = {
      // JSON documents, but not the file they are served as.
      {"topic_7.json", R"({"version":2,"types":[1,2]})"},  // the types list holds numbers
      {"topic_7.json", R"({"error":"login required"})"},
      {"topic_7.json", R"({"version":2})"},
      {"outfit_7.json", R"({"error":"login required"})"},
      {"outfit_7.json", R"({"version":3,"list_outfit_good":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.body);
    serverFile(std::string("export/") + c.file, c.body);
    std::optional<std::string> text;
    // Storing is asked for, so the file's absence shows that a refused body does not stay in the
    // cache. The refusal still calls back, with an empty text.
    loader->LoadTextOnServer(c.file, [&](const std::string& t) { text = t; }, true);
    ASSERT_TRUE(pumpUntil([&] { return text.has_value(); }));
    EXPECT_EQ(*text, "");
    EXPECT_FALSE(fs::exists(cacheDir / c.file));
  }
}

TEST_F(LoadDataTest, EventItemFileComesFromTheDeviceOrElseTheServer) {
  startServer();
  serverFile("export/topic_7.json", kTopic7);
  loader->isEventMode = true;
  loader->currentEventTopic = [] { return 7; };

  std::optional<std::string> status;
  loader->GetTopicData("topic_7.json", [&](const std::string& s) { status = s; });
  ASSERT_TRUE(pumpUntil([&] { return status.has_value(); }));
  EXPECT_EQ(*status, "Done");
  EXPECT_EQ(loader->itemData.version, 2);
  EXPECT_EQ(readFile(cacheDir / "topic_7.json"), kTopic7);

  // The device copy now answers without the server.
  stopServer();
  // Emptied so that item 70201 below can only come from this second read.
  loader->itemData = {};
  status.reset();
  loader->GetTopicData("topic_7.json", [&](const std::string& s) { status = s; });
  // Nothing is pumped before this: a device copy must answer within the call.
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, "Done");
  EXPECT_EQ(loader->itemData.types.at(0).items.at(0).id, 70201);

  // Nowhere to be had: empty status, the items stay.
  fs::remove(cacheDir / "topic_7.json");
  status.reset();
  loader->GetTopicData("topic_7.json", [&](const std::string& s) { status = s; });
  ASSERT_TRUE(pumpUntil([&] { return status.has_value(); }));
  EXPECT_EQ(*status, "");
  // Version 2 is left from the device read above; a failed load must not clear it.
  EXPECT_EQ(loader->itemData.version, 2);
}

TEST_F(LoadDataTest, NormalMatchReadsTheBuiltInItemFileOnly) {
  // Version 99 would show up if a normal match looked at the cache; the built-in file is version
  // 1.
  cacheFile("topic_1.json", R"({"version":99,"types":[]})");
  std::string status;
  loader->GetTopicData("topic_1.json", [&](const std::string& s) { status = s; });
  EXPECT_EQ(status, "Done");
  EXPECT_EQ(loader->itemData.version, 1);
}

TEST_F(LoadDataTest, ApiResourceDeliversTheBodyAndOnlyLogsAFailure) {
  startServer();
  std::optional<std::string> body;
  loader->GetAPIResource(serverBase() + "api/event/12", [&](const std::string& t) { body = t; });
  ASSERT_TRUE(pumpUntil([&] { return body.has_value(); }));
  EXPECT_NE(body->find("leader_boards"), std::string::npos);

  eng::LogCapture log;
  body.reset();
  loader->GetAPIResource(serverBase() + "api/event/not-an-id", [&](const std::string& t) { body = t; });
  ASSERT_TRUE(pumpUntil([&] { return log.contains("Errrrrrorrrr"); }));
  // A failure has no callback, so the test waits for its log line and then drains, giving a
  // wrongly sent callback time to arrive.
  drain();
  EXPECT_FALSE(body.has_value());
}

// The chest prize reads its topic file through the loader in service.
TEST_F(LoadDataTest, StartSettlesTheTaskFileAndTheProfileReadsThroughTheLoader) {
  Hosted<stylora::GameManager> profileHost;
  stylora::GameManager& profile = *profileHost;
  loader->onStart();
  EXPECT_TRUE(loader->taskDataReady());
  eng::prefs().setInt("LAST_TOPIC", 1);
  profile.GetRewardItem();
  ASSERT_TRUE(profile.bestRewardItem);
  EXPECT_EQ(profile.bestRewardItem->id, 10101);  // the one item of topic 1
}

TEST_F(LoadDataTest, RequestsStillRunningWhenTheLoaderGoesAwayNeverCallBack) {
  startServer();
  serverFile("export/topic_7.json", kTopic7);
  bool called = false;
  {
    // The inner block destroys the node and its loader while the request is still open. called
    // lives outside it because the callback holds a reference to it.
    eng::Node other("other");
    auto& second = other.addComponent<stylora::LoadData>(cacheDir);
    second.settingsSource = [this] { return settings; };
    second.LoadTextOnServer("topic_7.json", [&](const std::string&) { called = true; }, true);
  }
  drain();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace loaddata_test
