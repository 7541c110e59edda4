/*
 * Pins down what the tracking components write to the log's channels and, for attribution, what a
 * loopback HTTP collector receives. Tests raise events or callbacks, let frames pass where a
 * component finishes its work later, and compare the captured lines with exact text, so the order
 * and format of records are part of the contract. The user id kept in the preferences ties several
 * tests together, and the status on FirebaseController decides whether events with parameters go
 * out. The attribution tests install a back end over a temporary folder; installing another over
 * the same folder plays the next run.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>

#include "engine/core/Log.h"
#include "game/data/settings/FirebaseController.h"
#include "game/data/profile/GameManager.h"
#include "game/services/tracking/AdjustManager.h"
#include "game/services/tracking/FBAnalytics.h"
#include "game/services/tracking/LogTrackingEvent.h"
#include "game/services/tracking/TrackingEvents.h"
#include "tests/net/LoopbackServer.h"
#include "tests/settings/ServicesFixture.h"

using nlohmann::json;
using stylora::AdjustEventName;
using stylora::AdjustManager;
using stylora::FirebaseController;
using stylora::LogTrackingEvent;
using stylora::TrackingParameter;

namespace {

// The channel lines the back end writes for every record it queues, in order.
std::vector<std::string> channelLines(const eng::LogCapture& log, std::string_view prefix) {
  // Searching backwards from position 0 can match only at the very start, so a line that merely
  // mentions the prefix further on is left out.
  std::vector<std::string> out;
  for (const auto& line : log.lines())
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

// Gathers all three channels in log order, which lets a test compare the order across channels
// too. Lines with " user id " are dropped so that an announcement of the id does not upset an
// exact comparison; a record carrying "user_id=" has an underscore and stays.
std::vector<std::string> recordLines(const eng::LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& line : log.lines())
    for (const char* channel : {"analytics: ", "attribution: ", "social: "})
      if (line.rfind(channel, 0) == 0 && line.find(" user id ") == std::string::npos) out.push_back(line);
  return out;
}

class TrackingTest : public testing_support::ServicesTest {
protected:
  // Hands back the component itself so that a test can change the status midway. The tests use 0
  // for a service that is available.
  FirebaseController& settingsWithStatus(int status) {
    auto& fc = serviceNode("Settings").addComponent<FirebaseController>();
    fc.dependencyStatus = status;
    return fc;
  }
};

TEST_F(TrackingTest, TheUserIdIsMadeOnceAndKept) {
  // The store has to start without an id, or the test would only show that an old one was kept.
  EXPECT_FALSE(eng::prefs().hasKey(LogTrackingEvent::UUID_KEY));
  auto& node = serviceNode("Tracking");
  node.addComponent<LogTrackingEvent>();
  std::string id = eng::prefs().getString(LogTrackingEvent::UUID_KEY);
  // The pattern is that of a random (version 4) UUID in lower case: the third group starts with 4
  // and the fourth with 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))) << id;

  // The next start (a new object over the same store) keeps it.
  node.destroy();
  frame(0);
  serviceNode("Tracking").addComponent<LogTrackingEvent>();
  EXPECT_EQ(eng::prefs().getString(LogTrackingEvent::UUID_KEY), id);
  // Two calls give two ids, so the match above comes from the stored value and not from a
  // generator that repeats itself.
  EXPECT_NE(LogTrackingEvent::NewGuid(), LogTrackingEvent::NewGuid());
}

TEST_F(TrackingTest, ParameterEventsPassOnlyWhileTheServiceIsAvailable) {
  // A known id, stored beforehand, lets the full record be compared as text further down.
  eng::prefs().setString(LogTrackingEvent::UUID_KEY, "0b7c9a52-1111-4222-8333-444455556666");
  std::vector<TrackingParameter> params{{"topic_value", "Summer Beach"}, {"level", 3}};

  eng::LogCapture log;
  LogTrackingEvent::LogEvent("normal_start_match", params);  // no settings holder at all
  auto& fc = settingsWithStatus(FirebaseController::kUnavailable);
  LogTrackingEvent::LogEvent("normal_start_match", params);
  LogTrackingEvent::LogEvent("spin_open", false);  // plain events do not wait
  // Three calls leave one line: both parameter events are dropped, first for want of a settings
  // holder and then for the status.
  EXPECT_EQ(recordLines(log), std::vector<std::string>{"analytics: event spin_open"});

  // With the capture emptied, the single line expected next belongs to the new call alone. It also
  // shows that the two events turned away earlier are not kept and sent once the status changes.
  log.clear();
  fc.dependencyStatus = 0;
  LogTrackingEvent::LogEvent("normal_start_match", params);
  // The caller's parameters keep their order and the user id is added after them.
  EXPECT_EQ(recordLines(log),
            std::vector<std::string>{"analytics: event normal_start_match topic_value=Summer Beach level=3 "
                                     "user_id=0b7c9a52-1111-4222-8333-444455556666"});
}

TEST_F(TrackingTest, PlainEventsReachTheSocialSdkFirstWhenAsked) {
  settingsWithStatus(0);
  eng::LogCapture log;
  // The second argument asks for the social record as well: true turns one call into two lines,
  // social before analytics, while false gives the analytics line alone.
  LogTrackingEvent::LogEvent("pass_lv1", true);
  LogTrackingEvent::LogEvent("spin_open", false);
  EXPECT_EQ(recordLines(log), (std::vector<std::string>{"social: app_event pass_lv1", "analytics: event pass_lv1",
                                                        "analytics: event spin_open"}));
}

TEST(TrackingParameterTest, EachConstructorKeepsItsTypeAndText) {
  using Type = eng::AnalyticsParam::Type;
  struct Case {
    TrackingParameter p;
    Type type;
    const char* text;
  };
  // The large double must come out as "1234567"; a stream's default six digits would give
  // 1.23457e+06. Both integer widths end up as Type::Int.
  for (const auto& c : {Case{{"topic_value", "Gala"}, Type::Text, "Gala"},
                        Case{{"load_time", 0.25}, Type::Double, "0.25"},
                        Case{{"load_time", 1234567.0}, Type::Double, "1234567"},
                        Case{{"amount", std::int64_t(-5)}, Type::Int, "-5"},
                        Case{{"item", 10102}, Type::Int, "10102"}}) {
    // A parameter holds its value twice, typed for the back end and as text, with the key in both
    // places; the copies have to agree.
    EXPECT_EQ(c.p.parameter.type, c.type) << c.p.key;
    EXPECT_EQ(c.p.value, c.text);
    EXPECT_EQ(c.p.parameter.key, c.p.key);
  }
}

TEST(DebugEventTest, PrintsTheEventInsteadOfSendingIt) {
  // The header line comes first, then one "key: value" line for each parameter, every line ended
  // by a newline.
  EXPECT_EQ(LogTrackingEvent::DebugText("source", {{"type", "coin"}, {"amount", 100}}),
            "XXXEVENT: source:\ntype: coin\namount: 100\n");
  eng::LogCapture log;
  LogTrackingEvent::DebugEvent("spin_open");
  LogTrackingEvent::DebugEvent("sinks", {{"type", "cash"}});
  EXPECT_TRUE(log.contains("XXXEVENT: spin_open:"));
  EXPECT_TRUE(log.contains("XXXEVENT: sinks:\ntype: cash\n"));
}

TEST(TrackingEventsTest, CurrencyEventsKeepTheirParameterOrder) {
  // Each pair is followed by a space, the last one too, which is why the expected strings end in a
  // blank.
  auto keys = [](const std::vector<TrackingParameter>& ps) {
    std::string out;
    for (const auto& p : ps) out += p.key + "=" + p.value + " ";
    return out;
  };
  namespace t = stylora::tracking;
  // The two kinds of event differ in order: a source puts amount and level before placement, a
  // sink puts placement straight after type. Topic and item come last, and one that is not given
  // leaves no empty entry behind.
  EXPECT_EQ(keys(t::sourceParameters(t::kCoin, 100, 4, t::placement::kSpin)), "type=coin amount=100 level=4 placement=spin ");
  EXPECT_EQ(keys(t::sourceParameters(t::kCash, 2, 4, "HireItem", "Gala", 10102)),
            "type=cash amount=2 level=4 placement=HireItem topic_value=Gala item=10102 ");
  EXPECT_EQ(keys(t::sinksParameters(t::kCoin, t::placement::kNormalBuyItem, 300, 7, "Gala", 10102)),
            "type=coin placement=normal_buy_item amount=300 level=7 topic_value=Gala item=10102 ");
  EXPECT_EQ(keys(t::sinksParameters(t::kCoin, t::placement::kEventJoin, 50, 7, "Gala")),
            "type=coin placement=event_join amount=50 level=7 topic_value=Gala ");
  EXPECT_EQ(t::passLevelEvent(10), "pass_lv10");
  // Not every level has an event. A level without one gives nullopt, which a caller must check
  // before sending.
  EXPECT_EQ(t::passLevelEvent(4), std::nullopt);
  EXPECT_EQ(t::d0AdRewardImpressions(20), "d0_ad_reward_20imps");
}

TEST_F(TrackingTest, ProfilePropertiesFollowOnceTheSettingsAreRead) {
  auto& fc = settingsWithStatus(0);
  auto& profile = serviceNode("Profile").addComponent<stylora::GameManager>();
  serviceNode("Tracking").addComponent<LogTrackingEvent>();
  frame(0);
  eng::LogCapture log;
  // The settings have not been read yet, so this change gives no property. It is not saved up
  // either: the first property seen later has the value 7, not 5.
  profile.softCurrencyChanged(5);
  EXPECT_TRUE(channelLines(log, "analytics: user_property").empty());

  fc.GetValue();
  profile.softCurrencyChanged(7);
  profile.hardCurrencyChanged(4);
  stylora::GameManager::winCount(3);
  auto props = channelLines(log, "analytics: user_property");
  // An assertion that ends the test here, since the lines below index the list.
  ASSERT_EQ(props.size(), 3u);
  const std::string id = eng::prefs().getString(LogTrackingEvent::UUID_KEY);
  EXPECT_EQ(props[0], "analytics: user_property cur_soft user_id=" + id + " value=7");
  EXPECT_EQ(props[1], "analytics: user_property cur_ticket user_id=" + id + " value=4");
  EXPECT_EQ(props[2], "analytics: user_property cur_trophy user_id=" + id + " value=3");
}

TEST_F(TrackingTest, TheSocialSdkStartsAndReportsTheActivationOnce) {
  eng::LogCapture log;
  serviceNode("Social").addComponent<stylora::FBAnalytics>();
  EXPECT_TRUE(channelLines(log, "social: ").empty()) << "the start completes on the main thread";
  frame(0);
  EXPECT_EQ(channelLines(log, "social: "), std::vector<std::string>{"social: activate_app"});
  // Already started (a later scene holds another copy): the activation is reported at once.
  serviceNode("Social2").addComponent<stylora::FBAnalytics>();
  // No frame has run since the second copy was added, so its line was written during the add
  // itself, unlike that of the first copy.
  EXPECT_EQ(channelLines(log, "social: ").size(), 2u);
}

// Runs the real back end against a local collector, so a test can compare what is logged with what
// is uploaded.
class AttributionTest : public testing_support::ServicesTest {
protected:
  void SetUp() override {
    ServicesTest::SetUp();
    char tmpl[] = "/tmp/stylora-tracking-XXXXXX";
    // mkdtemp creates the folder and writes its final name over the X's, so the template has to be
    // a writable array.
    dir = mkdtemp(tmpl);
    settings.appToken = "abcd1234efgh";
    settings.adRevenueSource = "mediation_source";
    // first_open is listed twice with different tokens on purpose, to show which row is used.
    settings.eventTokens = {{"first_open", "tok1st"}, {"session_start", "toksess"}, {"first_open", "tok2nd"}};
    server.server().Post("/api/analytics", [this](const httplib::Request& req, httplib::Response& res) {
      // Requests are handled off the test's thread, so uploaded is touched only under the mutex.
      // Other channels also get a 200 but are not stored.
      std::lock_guard lock(mutex);
      if (req.get_param_value("channel") == "attribution")
        for (auto& r : json::parse(req.body)) uploaded.push_back(r);
      res.status = 200;
    });
  }
  void TearDown() override {
    // The handler writes to mutex and uploaded, which are declared after server and so destroyed
    // before it. Stopping the server here keeps a late request from reaching members that are
    // gone.
    client.shutdown();
    server.stop();
    ServicesTest::TearDown();
    std::filesystem::remove_all(dir);
  }
  // One run of the game over the same data folder.
  void openRun() {
    // Every call names the same file under dir, so a second call in one test stands for the next
    // start of the game.
    eng::AnalyticsQueue::Options o;
    o.file = dir / eng::kAnalyticsFileName;
    o.http = &client;
    o.collectorUrl = server.url("/api/analytics");
    eng::installAnalytics(std::make_unique<eng::AnalyticsBackend>(o, settings));
  }
  std::vector<std::string> attributionEvents(const eng::LogCapture& log) {
    std::vector<std::string> out;
    // The prefix "attribution: event " is 19 characters long, so what remains is the event name
    // and its parameters.
    for (const auto& line : channelLines(log, "attribution: event ")) out.push_back(line.substr(19));
    return out;
  }

  std::filesystem::path dir;
  eng::AttributionSettings settings;
  testing_support::LoopbackServer server;
  std::mutex mutex;
  std::vector<json> uploaded;
};

TEST_F(AttributionTest, TheFirstRunReportsSessionFirstOpenSessionAndLaterRunsOnlyTheSession) {
  openRun();
  {
    eng::LogCapture log;
    auto& am = serviceNode("Attribution").addComponent<AdjustManager>();
    frames(2, 0);
    EXPECT_TRUE(am.IsPushFirstOpenEvent);
    EXPECT_EQ(attributionEvents(log), (std::vector<std::string>{"session_start", "first_open", "session_start"}));
    // Neither the app token nor an event token may show up in the log, whatever the line is about.
    for (const auto& line : log.lines()) {
      EXPECT_EQ(line.find("abcd1234efgh"), std::string::npos) << line;
      EXPECT_EQ(line.find("tok2nd"), std::string::npos) << line;
    }
  }
  // The tokens join the records only on their way out: the last row of a name wins.
  eng::updateAnalytics();
  ASSERT_TRUE(pumpFrames([&] {
    std::lock_guard lock(mutex);
    // Three of the records are the events above; the others are of different types, which is why
    // the loop below filters by type. The lock is released between polls so that the handler can
    // add more.
    return uploaded.size() >= 5;
  }));
  {
    std::lock_guard lock(mutex);
    std::vector<std::string> tokens;
    for (const auto& r : uploaded) {
      EXPECT_EQ(r.value("app_token", ""), "abcd1234efgh");
      if (r.value("type", "") == "event") tokens.push_back(r.value("event", "") + ":" + r.value("event_token", ""));
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"session_start:toksess", "first_open:tok2nd", "session_start:toksess"}));
  }
  EXPECT_EQ(AdjustManager::TokenFor(AdjustEventName::first_open), "tok2nd");
  EXPECT_EQ(AdjustManager::TokenFor(AdjustEventName::change_topic), "") << "no row: tracked without a token";

  // The next run over the same data folder: the attribution is known, one session start.
  eng::scenes().reset();
  // The old scene is dropped before the new back end goes in, and a fresh one is loaded to hold
  // the second manager.
  openRun();
  EXPECT_TRUE(eng::scenes().loadScene("Empty"));
  frame(0);
  eng::LogCapture log;
  auto& am = serviceNode("Attribution").addComponent<AdjustManager>();
  frames(2, 0);
  EXPECT_FALSE(am.IsPushFirstOpenEvent);
  EXPECT_EQ(attributionEvents(log), std::vector<std::string>{"session_start"});
}

TEST_F(AttributionTest, NamedSendersCarryTheirPartnerParameters) {
  openRun();
  auto& am = serviceNode("Attribution").addComponent<AdjustManager>();
  // The start-up events pass in these frames, before the capture begins. Captured any earlier,
  // they would stand in front of the list below.
  frames(2, 0);
  eng::LogCapture log;
  am.PushEvent_Ad_reward_impression("DefaultRewardedVideo");
  am.PushEvent_Normal_buy_item_soft("Gala", 70101);
  am.PushEvent_Event_buy_item_soft("Gala", 70102);
  am.PushEvent_Normal_buy_item_hard("Gala", 70103);
  am.PushEvent_Event_buy_item_hard("Gala", 70104);
  am.PushEvent_Normal_buy_item_ad("Gala", 70105);
  am.PushEvent_Event_buy_item_ad("Gala", 70106);
  am.PushEvent_Normal_x3_soft("Gala");
  am.PushEvent_Event_x3_soft("Gala");
  am.PushEvent_Change_topic("7");
  // Each item number is used once, so a sender that wrote under a sibling's name or mixed up its
  // arguments would show.
  EXPECT_EQ(attributionEvents(log), (std::vector<std::string>{
                                        "ad_reward_impression placement=DefaultRewardedVideo",
                                        "normal_buy_item_soft topic_value=Gala item=70101",
                                        "event_buy_item_soft topic_value=Gala item=70102",
                                        "normal_buy_item_hard topic_value=Gala item=70103",
                                        "event_buy_item_hard topic_value=Gala item=70104",
                                        "normal_buy_item_ad topic_value=Gala item=70105",
                                        "event_buy_item_ad topic_value=Gala item=70106",
                                        "normal_x3_soft topic_value=Gala",
                                        "event_x3_soft topic_value=Gala",
                                        "change_topic topic_value=7",
                                    }));
  am.OnImpression("ironsource", 0.0125, "rewarded_video", "HireItem");
  auto revenue = channelLines(log, "attribution: ad_revenue");
  ASSERT_EQ(revenue.size(), 1u);
  // The parts are looked for one by one, so the order of the fields is left open here. The source
  // comes from the settings, not from the call.
  for (const char* part : {"currency=USD", "network=ironsource", "placement=HireItem", "revenue=0.0125",
                           "source=mediation_source", "unit=rewarded_video"})
    EXPECT_NE(revenue[0].find(part), std::string::npos) << part << " in " << revenue[0];
}

}  // namespace
