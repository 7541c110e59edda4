/*
 * Runs a FirebaseController against a loopback HTTP server and a simulated clock, and checks what
 * its fields hold before a read, after one and when none comes. A test sets the reply with serve,
 * creates the controller, calls InitFirebase and pumps zero-length frames until isInitialize turns
 * true. The event schedule tests need no network: they set their values as defaults on the
 * fixture's config and call GetValue themselves. The reply and its status are shared with the
 * server's handler under one mutex. Later tests go on to the components that copy settings, which
 * must follow every read.
 */
#include "game/data/settings/FirebaseController.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/net/Endpoints.h"
#include "game/data/loading/LoadData.h"
#include "game/data/profile/GameManager.h"
#include "game/data/time/WorldTime.h"
#include "tests/net/LoopbackServer.h"
#include "tests/settings/ServicesFixture.h"

namespace fs = std::filesystem;
using nlohmann::json;
using stylora::FirebaseController;

namespace {

// Adds a /config endpoint to the services fixture and points the fixture's RemoteConfig at it. The
// base SetUp has to run first because it creates `config`.
class FirebaseControllerTest : public testing_support::ServicesTest {
protected:
  void SetUp() override {
    ServicesTest::SetUp();
    server.server().Get("/config", [this](const httplib::Request&, httplib::Response& res) {
      // The request is counted before it may block, so a test can wait for the count to reach 1
      // and know that the reply is being held.
      ++configRequests;
      // The hold comes before the lock. Taken the other way round, a held reply would keep the
      // mutex and serve would block in the test.
      if (holdReply) server.holdUntilReleased();
      std::lock_guard lock(mutex);
      res.status = status;
      res.set_content(reply, "application/json");
    });
    config->setUrl(server.url("/config"));
  }
  void TearDown() override {
    // The listener captures this fixture and settingsRead() is reached without an instance, so the
    // listener has to go before the fixture does.
    FirebaseController::settingsRead().remove(readsListener);
    client.shutdown();  // closes its keep-alive connections, so the server stops at once
    server.stop();
    ServicesTest::TearDown();
  }
  // Replaces the whole reply, so keys from an earlier call are gone. The lock keeps a request from
  // seeing the new body with the old status.
  void serve(json values, int code = 200) {
    std::lock_guard lock(mutex);
    reply = values.dump();
    status = code;
  }
  FirebaseController& makeController() {
    auto& fc = serviceNode().addComponent<FirebaseController>();
    // A readsListener of 0 means none is registered yet. Without the check, a second controller in
    // one test would make each read count twice.
    if (!readsListener) readsListener = FirebaseController::settingsRead().add([this](const FirebaseController&) { ++reads; });
    return fc;
  }
  // Starts the controller and waits (on loopback I/O, the clock standing still) until it has read.
  FirebaseController& startAndRead() {
    auto& fc = makeController();
    fc.InitFirebase();
    // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void. After a
    // timeout the caller still gets the controller, with its fields unread.
    EXPECT_TRUE(pumpFrames([&] { return fc.isInitialize; }));
    return fc;
  }

  testing_support::LoopbackServer server;
  std::mutex mutex;
  // Body of the next reply, a JSON object as text. The default holds no keys.
  std::string reply = "{}";
  int status = 200;
  // Set it before InitFirebase; the reply then waits until the test calls server.release().
  std::atomic<bool> holdReply{false};
  // Atomic because the handler runs on a server thread while the test polls the count.
  std::atomic<int> configRequests{0};
  // Number of settingsRead notifications, which shows whether the settings were read more than
  // once.
  int reads = 0;
  int readsListener = 0;
};

// Looks at a controller that was created but never started, so every value here comes from
// construction and not from a read.
TEST_F(FirebaseControllerTest, InitialValuesHoldUntilTheFirstRead) {
  auto& fc = makeController();
  // InitFirebase replaces this value: other tests see 0 when the service is available and 3 when
  // availability was set to 3.
  EXPECT_EQ(fc.dependencyStatus, 7);
  EXPECT_FALSE(fc.isFirebaseInitialized);
  EXPECT_FALSE(fc.isInitialize);
  EXPECT_FALSE(fc.isFirstLoadMenu);
  EXPECT_FALSE(fc.competitorRandomItemMode);

  // Where the initial value differs from the registered default, the initial one holds now.
  EXPECT_EQ(fc.sortItemData, (stylora::SortItemData{3, 2}));
  // This flag and the next start false but are registered as true, so they tell an initial value
  // from one that was read.
  EXPECT_FALSE(fc.showPriceItem);
  EXPECT_FALSE(fc.isEventRequireJoin);
  EXPECT_TRUE(fc.eventRewards.rewards.empty());
  EXPECT_FALSE(fc.eventModeData.has_value());

  EXPECT_FLOAT_EQ(fc.lost_percent_reward, 0.25f);
  EXPECT_EQ(fc.init_soft_currency, 1000);
  EXPECT_EQ(fc.init_hard_currency, 20);
  EXPECT_EQ(fc.country, "ALL");
  EXPECT_FLOAT_EQ(fc.hireTime, 12.f);
  EXPECT_EQ(fc.topicIDTutorial, 2);
  EXPECT_EQ(fc.levelUnlockDailySpin, 7);
  EXPECT_TRUE(fc.resetFullInReward);
  EXPECT_TRUE(fc.isShowFeatureTUT);
  EXPECT_TRUE(fc.useOldFindCompetitor);
  EXPECT_FLOAT_EQ(fc.valueExceeds, 0.001f);
  EXPECT_EQ(fc.avatarLevelUnlock, FirebaseController::kDefaultAvatarLevelUnlock);
  EXPECT_EQ(fc.appKey, "test-ad-key-1");

  // The built-in texts are parsed at creation.
  ASSERT_EQ(fc.topicData->topics.size(), 2u);
  EXPECT_EQ(fc.topicData->topics[1].countries, std::vector<std::string>{"IN"});
  ASSERT_NE(fc.modelsDic->find(1), nullptr);
  EXPECT_EQ(fc.modelsDic->find(1)->default_items.size(), 1u);
  // The ids are collected in iteration order, so the comparison checks the order of the bands as
  // well as their presence.
  std::vector<int> bands;
  for (const auto& [id, band] : *fc.groupTaskLevelData) bands.push_back(id);
  EXPECT_EQ(bands, (std::vector<int>{1, 2}));
  EXPECT_EQ(fc.groupTopicLevelData->find(2)->level, 2);
  EXPECT_EQ(fc.groupTypeLevelData->find(2)->level, 1);
  ASSERT_NE(fc.changeLogData->find("tasks.json"), nullptr) << "indexed by the file name alone";
  EXPECT_EQ(fc.changeLogData->find("tasks.json")->version, 3);
  EXPECT_EQ(fc.chestRewardData.chestRewards.size(), 2u);
  EXPECT_EQ(fc.dailyMissionData.listMissionByDay.size(), 1u);
  EXPECT_EQ(fc.dailySpinData.dailySpinRewardData.size(), 1u);
  EXPECT_EQ(fc.packageDetail.free_data.size(), 1u);
  // The road map stays as text in the controller, so only the presence of its key is checked here.
  EXPECT_NE(fc.roadMapJson.find("roadMapPrize"), std::string::npos);

  // The addresses are the deployment's: --server points them all at one content server.
  EXPECT_EQ(fc.serverApiUrl, eng::endpoints().apiUrl);
  EXPECT_EQ(fc.timeAPIUrl, eng::endpoints().timeUrl);
}

TEST_F(FirebaseControllerTest, WithoutFetchedValuesTheRegisteredDefaultsAreRead) {
  // With status 500 nothing is fetched, yet the start-up still finishes and reads the registered
  // defaults.
  serve(json::object(), 500);
  auto& fc = startAndRead();
  EXPECT_EQ(fc.dependencyStatus, 0);
  EXPECT_TRUE(fc.isFirebaseInitialized);
  // The second call must start nothing. The 70 frames of 0.5 s cover 35 s, which passes the 30 s
  // fetch delay, so a second request or a late second read would show in the counts.
  fc.InitFirebase();
  frames(70, 0.5);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(configRequests.load(), 1);
  // The registered defaults that differ from the initial values.
  EXPECT_EQ(fc.sortItemData, (stylora::SortItemData{3, 4}));
  EXPECT_TRUE(fc.showPriceItem);
  EXPECT_TRUE(fc.isEventRequireJoin);
  // "event_rewards" is "0": nothing to parse; "event_mode" is empty: no schedule.
  EXPECT_TRUE(fc.eventRewards.rewards.empty());
  // An empty schedule setting leaves the optional unset, which differs from a schedule whose lists
  // are empty.
  EXPECT_FALSE(fc.eventModeData.has_value());
  EXPECT_TRUE(fc.versionControl.empty());
  EXPECT_EQ(fc.init_soft_currency, 1000);
  EXPECT_EQ(fc.country, "ALL");
  // A read also saves the country in the preferences, here the default one.
  EXPECT_EQ(eng::prefs().getString("LAST_COUNTRY"), "ALL");
  EXPECT_EQ(fc.topicData->topics.size(), 2u);
  EXPECT_EQ(fc.appKey, "test-ad-key-1");
}

TEST_F(FirebaseControllerTest, FetchedValuesAreReadByKind) {
  // Every value arrives as a string and the kind of the field decides how it is converted. For
  // example "1500.9" becomes 1500, "-3.7" becomes -3, and "2" or "yes" becomes false because only
  // "1" is true.
  serve({{"init_soft_currency", "1500.9"},
         {"init_hard_currency", "-3.7"},
         {"lost_percent_reward", "0.4"},
         {"hire_time", "6.5"},
         {"sleep_mode", "2"},
         {"topic_duplicate", "1"},
         {"reset_full_in_reward", "0"},
         {"is_show_social_link", "yes"},
         {"show_price_item", "0"},
         {"country_filter", "IN"},
         {"item_removed", "12,15"},
         {"version_control", R"({"lastestVersion":"1.2.0","minVersion":"1.0.0"})"},
         {"sort_item", R"({"level":5,"itemCount":6})"},
         {"topics_data", R"([{"id":9,"name":"Gala","countries":["ALL"]}])"},
         {"group_level_data", R"([{"id":4,"from":0,"to":5},{"id":3,"from":6,"to":9}])"},
         {"server_api_url", "http://127.0.0.1:9/content"},
         {"time_api_url", "http://127.0.0.1:9/api/ip"},
         {"COMPETITOR_RANDOM_ITEM_MODE", "1"}});
  auto& fc = startAndRead();
  EXPECT_EQ(fc.init_soft_currency, 1500) << "whole numbers truncate toward zero";
  EXPECT_EQ(fc.init_hard_currency, -3);
  EXPECT_FLOAT_EQ(fc.lost_percent_reward, 0.4f);
  EXPECT_FLOAT_EQ(fc.hireTime, 6.5f);
  EXPECT_FALSE(fc.sleepMode) << "a boolean is true only for exactly 1";
  EXPECT_TRUE(fc.topicDuplicate);
  EXPECT_FALSE(fc.resetFullInReward);
  EXPECT_FALSE(fc.isShowSocialLink);
  EXPECT_FALSE(fc.showPriceItem);
  EXPECT_EQ(fc.country, "IN");
  EXPECT_EQ(eng::prefs().getString("LAST_COUNTRY"), "IN");
  EXPECT_EQ(fc.removedItem, "12,15");
  // The version text is kept unparsed, so it has to match character for character.
  EXPECT_EQ(fc.versionControl, R"({"lastestVersion":"1.2.0","minVersion":"1.0.0"})");
  EXPECT_EQ(fc.sortItemData, (stylora::SortItemData{5, 6}));
  ASSERT_EQ(fc.topicData->topics.size(), 1u);
  EXPECT_EQ(fc.topicData->topics[0].name, "Gala");
  std::vector<int> bands;
  for (const auto& [id, band] : *fc.groupTaskLevelData) bands.push_back(id);
  // Ids 4 and 3 are served in that order, so a container sorted by id would fail here.
  EXPECT_EQ(bands, (std::vector<int>{4, 3})) << "bands keep the setting's array order";
  // The "1" served for COMPETITOR_RANDOM_ITEM_MODE does not reach this field, which keeps its
  // initial false.
  EXPECT_FALSE(fc.competitorRandomItemMode);
  // A base address without its "/" would send "export/..." to a wrong path; the rest of the game
  // reaches the servers through the endpoints.
  EXPECT_EQ(fc.serverApiUrl, "http://127.0.0.1:9/content/");
  // Reading the settings also updates the shared endpoints, with the same added "/" as the
  // controller's own copy.
  EXPECT_EQ(eng::endpoints().apiUrl, "http://127.0.0.1:9/content/");
  EXPECT_EQ(eng::endpoints().timeUrl, "http://127.0.0.1:9/api/ip");
  // Untouched keys answer their registered defaults.
  EXPECT_EQ(fc.levelUnlockDailySpin, 7);
  // No models were served, so the single built-in one remains.
  EXPECT_EQ(fc.modelsDic->size(), 1u);
}

// A text that fails to parse leaves its own field alone and does not stop the other settings of
// the same read.
TEST_F(FirebaseControllerTest, ABrokenJsonSettingKeepsWhatWasHeldAndReadersKeepTheirSnapshot) {
  // The topics and the sort order are cut off in the middle, while the models between them are
  // valid.
  serve({{"topics_data", "[{\"id\":"}, {"models", R"([{"id":3,"name":"New"}])"}, {"sort_item", "{"}});
  auto& fc = makeController();
  // Copies the pointer, not the models. The read must put a new object in place rather than change
  // this one, or a reader in the middle of its work would see the models change.
  auto before = fc.modelsDic;
  fc.InitFirebase();
  ASSERT_TRUE(pumpFrames([&] { return fc.isInitialize; }));
  EXPECT_EQ(fc.topicData->topics.size(), 2u) << "the built-in topics stay";
  // {3, 2} is the initial value. Falling back to the registered default would have given {3, 4}.
  EXPECT_EQ(fc.sortItemData, (stylora::SortItemData{3, 2}));
  ASSERT_NE(fc.modelsDic->find(3), nullptr);
  EXPECT_NE(before->find(1), nullptr) << "a reader holding the old models still has them";
}

// The fetch runs against a 30 s delay on the simulated clock: the server holds its reply until the
// test lets it go, after `heldSeconds` of frames.
struct RaceCase {
  const char* name;
  // Simulated seconds between the request's arrival and the release of the reply, passed in steps
  // of 0.5 s.
  double heldSeconds;
  // When true, a settings file is in place beforehand, as if an earlier run had fetched and
  // activated its values.
  bool earlierRunActivated;
  int expectedSoft;
};
// Lets the test framework print the case's name in a failure instead of the raw bytes of the
// struct.
void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }


class FetchRaceTest : public FirebaseControllerTest, public ::testing::WithParamInterface<RaceCase> {};

// The expected currency tells which source was read: 999 is the fetched value, 555 the earlier
// run's file and 1000 the registered default.
TEST_P(FetchRaceTest, OnlyAFetchWithinThirtySecondsIsRead) {
  const RaceCase& c = GetParam();
  char tmpl[] = "/tmp/stylora-settings-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  // Written before the RemoteConfig on this directory exists, so the file is there whenever it
  // looks for one.
  if (c.earlierRunActivated) std::ofstream(dir / eng::RemoteConfig::kFileName) << R"({"init_soft_currency":"555"})";
  // Replaces the fixture's instance with one that has a directory. The fixture's `config` still
  // points at the replaced one, so this test uses only `rc`.
  auto* rc = &eng::installRemoteConfig(std::make_unique<eng::RemoteConfig>(dir, &client));
  rc->setUrl(server.url("/config"));
  serve({{"init_soft_currency", "999"}});
  holdReply = true;

  auto& fc = makeController();
  fc.InitFirebase();
  frame(0);
  // The request has to reach the server before any simulated time passes. These frames have zero
  // length, so waiting for it uses up none of the 30 s.
  ASSERT_TRUE(pumpFrames([&] { return configRequests.load() == 1; }));
  // 29 s makes 58 steps and 31 s makes 62, one second to either side of the limit.
  int steps = int(c.heldSeconds / 0.5);
  frames(steps, 0.5);
  server.release();
  // A reply in time is read; a late one only lands as fetched values nobody activates.
  bool inTime = c.heldSeconds < FirebaseController::kFetchRaceSeconds;
  // After 31 s the settings have already been read from another source, so isInitialize would not
  // show that the late reply has arrived. The pending values do.
  ASSERT_TRUE(pumpFrames([&] { return inTime ? fc.isInitialize : rc->hasPending(); }));
  // Another 40 s takes the 29 s case past the limit too, so a delay that still fired after the
  // fetch had won would show as a second read.
  frames(80, 0.5);
  EXPECT_EQ(fc.init_soft_currency, c.expectedSoft);
  EXPECT_EQ(reads, 1) << "the settings are read once per run";
  fs::remove_all(dir);
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Race, FetchRaceTest,
    ::testing::Values(RaceCase{"WinsAt29s", 29, false, 999}, RaceCase{"LosesAt31sToDefaults", 31, false, 1000},
                      RaceCase{"LosesAt31sToEarlierRun", 31, true, 555}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirebaseControllerTest, AnUnavailableServiceLeavesTheInitialValuesForTheRun) {
  // Set before InitFirebase, which takes its status from here.
  config->setAvailability(3);
  serve({{"init_soft_currency", "999"}, {"sort_item", R"({"level":1,"itemCount":9})"}});
  auto& fc = makeController();
  fc.InitFirebase();
  frame(0);
  EXPECT_EQ(fc.dependencyStatus, 3);
  // These 40 s outlast the 30 s delay, so running out of time must not lead to a read either.
  frames(80, 0.5);
  EXPECT_FALSE(fc.isFirebaseInitialized);
  EXPECT_FALSE(fc.isInitialize);
  EXPECT_EQ(configRequests.load(), 0);
  EXPECT_EQ(fc.init_soft_currency, 1000);
  // 2 is the initial count. The registered default would give 4 and the served text 9, so neither
  // was read.
  EXPECT_EQ(fc.sortItemData.itemCount, 2);
  // The country is saved as part of a read, so a missing key confirms that none took place.
  EXPECT_FALSE(eng::prefs().hasKey("LAST_COUNTRY"));
}

TEST_F(FirebaseControllerTest, ReadingTheSettingsWakesWhatWaitsForThem) {
  // The profile reads its start-up currencies and item ordering from the settings.
  auto& profile = serviceNode("Profile").addComponent<stylora::GameManager>();
  // The notification component waits disabled until the settings are read.
  auto& holder = serviceNode("Notifications");
  // Only the enabled flag matters here, so an empty component is enough.
  struct Dummy : eng::Component {};
  auto& notification = holder.addComponent<Dummy>();
  notification.setEnabled(false);
  // The network clock has no time yet: its request starts again with the addresses just read.
  std::atomic<int> timeRequests{0};
  server.server().Get("/api/ip", [&](const httplib::Request&, httplib::Response& res) {
    ++timeRequests;
    // The failure leaves the clock without a time. The test needs only the request to arrive, not
    // an answer.
    res.status = 503;
  });
  serve({{"init_soft_currency", "700"},
         {"sort_item", R"({"level":2,"itemCount":5})"},
         {"time_api_url", server.url("/api/ip")},
         {"time_api_url_backup", ""}});
  // Created before the read, while the endpoints still point at the port where nothing listens. A
  // request seen at /api/ip can therefore only come from the address just read.
  auto& worldTime = serviceNode("Clock").addComponent<stylora::WorldTime>();
  worldTime.client = &client;
  auto& fc = makeController();
  fc.notification = &notification;
  fc.InitFirebase();
  ASSERT_TRUE(pumpFrames([&] { return fc.isInitialize; }));
  EXPECT_TRUE(notification.enabled());
  EXPECT_TRUE(profile.settings.isInitialize);
  // The profile holds its own copy of the settings, and the read must have filled it by the time
  // isInitialize is seen.
  EXPECT_EQ(profile.settings.init_soft_currency, 700);
  EXPECT_EQ(profile.settings.sortItemData.itemCount, 5);
  // The request travels after the read has finished, so it needs a wait of its own.
  ASSERT_TRUE(pumpFrames([&] { return timeRequests.load() >= 1; }));
}

// Each reader keeps its own copy of what it reads; a later read (a fetch that activates new
// values) must reach every copy, including values the profile parses once at creation.
TEST_F(FirebaseControllerTest, EveryReaderFollowsEachRead) {
  auto& profile = serviceNode("Profile").addComponent<stylora::GameManager>();
  profile.Start();
  auto cache = fs::temp_directory_path() / ("stylora-readers-" + std::to_string(::getpid()));
  auto& loader = serviceNode("Loader").addComponent<stylora::LoadData>(cache);
  auto& clock = serviceNode("Clock").addComponent<stylora::WorldTime>();
  clock.client = &client;
  // Settings that hold JSON are served as strings, so this builds the smallest road map and
  // returns it as text.
  auto roadMap = [](int level) {
    return json{{"roadMapPrize", {{{"level", level}, {"rewardValue", 50}, {"rewardType", "SOFT"}}}}}.dump();
  };
  auto topics = [](int id) { return json::array({{{"id", id}, {"name", "T"}}}).dump(); };
  // Every value differs between the two rounds, so a copy left over from the first round fails in
  // the second.
  const struct {
    int roadMapLevel;
    const char* unlock;
    const char* api;
    int topic;
  } reads[] = {{3, "0,2", "http://127.0.0.1:9/a/", 4}, {9, "0,5,7", "http://127.0.0.1:9/b/", 6}};
  auto& fc = makeController();
  for (const auto& r : reads) {
    SCOPED_TRACE(r.api);
    serve({{"road_map_json", roadMap(r.roadMapLevel)},
           {"avatar_level_unlock", r.unlock},
           {"server_api_url", r.api},
           {"time_api_url", std::string(r.api) + "time"},
           {"topics_data", topics(r.topic)}});
    // InitFirebase reads once per run, so it serves only the first round. The second one takes the
    // steps by hand.
    if (!fc.isInitialize) {
      fc.InitFirebase();
      ASSERT_TRUE(pumpFrames([&] { return fc.isInitialize; }));
    } else {
      bool fetched = false;
      config->fetch(0, [&](bool ok) { fetched = ok; });
      ASSERT_TRUE(pumpFrames([&] { return fetched; }));
      // Fetched values only wait until they are activated, so GetValue has to come after this call
      // to see them.
      config->activate();
      fc.GetValue();
    }
    ASSERT_EQ(profile.roadMapData.roadMapPrize.size(), 1u);
    EXPECT_EQ(profile.roadMapData.roadMapPrize[0].level, r.roadMapLevel);
    // Compares the last level with the number after the last comma: 2 for "0,2" and 7 for "0,5,7".
    EXPECT_EQ(profile.levelUnlock.back(), std::stoi(std::string(r.unlock).substr(std::string(r.unlock).rfind(',') + 1)));
    EXPECT_EQ(loader.settings.serverApiUrl, r.api);
    EXPECT_NE(loader.topicData.find(r.topic), nullptr);
    EXPECT_EQ(eng::endpoints().apiUrl, r.api);
    EXPECT_EQ(eng::endpoints().timeUrl, std::string(r.api) + "time");
  }
  std::error_code ec;
  fs::remove_all(cache, ec);
}

TEST_F(FirebaseControllerTest, TheFirstArrivalInTheMenuIsReportedOnceWithTheLoadTime) {
  serve(json::object());
  auto& worldTime = serviceNode("Clock").addComponent<stylora::WorldTime>();
  worldTime.client = &client;
  // Offline, the clock cannot get a network time, so the load time has to be measured without one.
  client.setOffline(true);
  auto& fc = startAndRead();
  // Ten frames of 0.25 s make 2.5 s, the lower bound expected for the load time below.
  frames(10, 0.25);
  // The capture starts before the menu loads, so the first report is in it.
  eng::LogCapture log;
  ASSERT_TRUE(eng::scenes().loadScene("MainMenu"));
  frame(0.25);
  EXPECT_TRUE(fc.isFirstLoadMenu);
  double shown = worldTime.totalSecondToShowMenu;
  EXPECT_GE(shown, 2.5);
  // One more second in the menu would raise the total if it were still being measured.
  frames(4, 0.25);
  EXPECT_DOUBLE_EQ(worldTime.totalSecondToShowMenu, shown) << "the measure stops at the menu";
  // Leaving the menu and coming back gives a second arrival, which must not be reported.
  ASSERT_TRUE(eng::scenes().loadScene("Empty"));
  frame(0);
  ASSERT_TRUE(eng::scenes().loadScene("MainMenu"));
  frame(0);
  int reported = 0;
  for (const auto& line : log.lines())
    if (line.find("event main_menu_first_time_loaded load_time=") != std::string::npos) ++reported;
  EXPECT_EQ(reported, 1);
}

// The event schedule: the country filter over `current` then `next`, then the overrides.
struct FilterCase {
  // The country lists are given per event, and an event is identified by its index in its list.
  const char* name;
  const char* country;
  std::vector<std::vector<std::string>> current;  // each event's countries
  std::vector<std::vector<std::string>> next;
  std::vector<int> keptCurrent;  // indexes into `current` that remain
  std::vector<int> keptNext;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }


// Ids count up from firstId, so subtracting it gives the index back. Each event gets unlock level
// 3 and a reward of 10 gems, which the override tests compare against.
json eventsJson(const std::vector<std::vector<std::string>>& countries, int firstId) {
  json list = json::array();
  for (size_t i = 0; i < countries.size(); ++i)
    list.push_back({{"event_id", firstId + int(i)},
                    {"countries", countries[i]},
                    {"level_unlock", 3},
                    {"rewards", json::array({{{"from", 1}, {"to", 1}, {"reward_gem", 10}, {"reward_ticket", 1}}})}});
  return list;
}

class EventFilterTest : public FirebaseControllerTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(EventFilterTest, EventsStayWhereTheyAreOffered) {
  const FilterCase& c = GetParam();
  auto& fc = makeController();
  json mode{{"current", eventsJson(c.current, 100)}, {"next", eventsJson(c.next, 200)}};
  // Defaults set here are read at once by GetValue, with neither a server nor a frame.
  config->setDefaults({{"country_filter", c.country}, {"event_mode", mode.dump()}, {"event_rewards", "0"}});
  fc.GetValue();
  ASSERT_TRUE(fc.eventModeData.has_value());
  std::vector<int> current, next;
  // An id of 102 in `current` becomes index 2, ready to compare with the expected indexes.
  for (const auto& e : fc.eventModeData->current) current.push_back(e.event_id - 100);
  for (const auto& e : fc.eventModeData->next) next.push_back(e.event_id - 200);
  EXPECT_EQ(current, c.keptCurrent);
  EXPECT_EQ(next, c.keptNext);
}

// "ALL" as the player's country matches only events that list "ALL", while "IN" keeps those
// listing "IN" or "ALL". An event with no countries is dropped. When nothing matches, the schedule
// still exists with both lists empty.
INSTANTIATE_TEST_SUITE_P(
    Countries, EventFilterTest,
    ::testing::Values(
        FilterCase{"AllKeepsOnlyAll", "ALL", {{"IN"}, {"ALL"}, {"ALL", "US"}}, {{"US"}, {"ALL"}}, {1, 2}, {1}},
        FilterCase{"CountryKeepsItsOwnAndAll", "IN", {{"IN"}, {"ALL"}, {"ALL", "US"}, {"US"}}, {{"US", "IN"}, {}},
                   {0, 1, 2}, {0}},
        FilterCase{"NothingOffered", "VN", {{"US"}}, {{"IN"}}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirebaseControllerTest, OverridesApplyToTheEventsThatRemain) {
  auto& fc = makeController();
  // Event 100 is for "IN" only and drops out under "ALL", which leaves 101 and 102 in `current`
  // and 200 in `next`.
  json mode{{"current", eventsJson({{"IN"}, {"ALL"}, {"ALL"}}, 100)}, {"next", eventsJson({{"ALL"}}, 200)}};
  const std::string bands = R"({"rewards":[{"from":1,"to":3,"reward_gem":50,"reward_ticket":5}]})";

  // Only the level override: the first event is filtered out, the rest get level 5, rewards stay.
  config->setDefaults({{"country_filter", "ALL"}, {"event_mode", mode.dump()}, {"event_rewards", "0"},
                       {"level_unlock_event", "5"}});
  fc.GetValue();
  ASSERT_EQ(fc.eventModeData->current.size(), 2u);
  for (const auto* list : {&fc.eventModeData->current, &fc.eventModeData->next})
    for (const auto& e : *list) {
      EXPECT_EQ(e.level_unlock, 5);
      ASSERT_EQ(e.rewards.size(), 1u);
      EXPECT_EQ(e.rewards[0].reward_gem, 10) << "\"0\" keeps the rewards delivered with the event";
    }

  // Reward bands replace every remaining event's rewards; level 0 leaves level_unlock alone.
  config->setDefaults({{"country_filter", "ALL"}, {"event_mode", mode.dump()}, {"event_rewards", bands},
                       {"level_unlock_event", "0"}});
  fc.GetValue();
  for (const auto& e : fc.eventModeData->current) {
    // Each read parses the schedule anew, so the level is the delivered 3 again and not the 5 of
    // the read before.
    EXPECT_EQ(e.level_unlock, 3);
    ASSERT_EQ(e.rewards.size(), 1u);
    EXPECT_EQ(e.rewards[0].reward_gem, 50);
  }

  // A later "0" keeps the bands read before.
  config->setDefaults({{"country_filter", "ALL"}, {"event_mode", mode.dump()}, {"event_rewards", "0"}});
  fc.GetValue();
  EXPECT_EQ(fc.eventRewards.rewards.size(), 1u);
  // The new schedule came with 10 gems, so 50 shows that the held bands were applied to it again.
  EXPECT_EQ(fc.eventModeData->next[0].rewards[0].reward_gem, 50);
}

// The first controller is created under the active scene's root, yet it must outlive that scene
// and stay the instance.
TEST_F(FirebaseControllerTest, ASecondCopyDestroysItselfAndTheFirstSurvivesSceneChanges) {
  auto& first = makeController();
  auto& second = serviceNode("Copy").addComponent<FirebaseController>();
  EXPECT_TRUE(second.isDuplicate());
  EXPECT_EQ(FirebaseController::instance(), &first);
  ASSERT_TRUE(eng::scenes().loadScene("MainMenu"));
  frames(2, 0);
  EXPECT_EQ(FirebaseController::instance(), &first);
}

}  // namespace
