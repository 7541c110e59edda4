// The server in-process on a free loopback port, over a fixture root made for each test.
#include "server/ContentServer.h"

#include <gtest/gtest.h>

#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/events/leaderboard/EventLeaderboard.h"
#include "game/events/leaderboard/LeaderboardGenerator.h"
#include "server/EventBoards.h"
#include "server/PathGuard.h"
#include "TestSupport.h"

using namespace stylora;
using namespace stylora::server;
using namespace testsupport;
using nlohmann::json;

namespace {

// A marker no proper reply contains. Tests place it in files that must stay unreachable and then
// search the bodies for it.
const std::string kSecret = "TOP-SECRET-7f3a9c";
// The explicit length of 18 is needed because the text holds NUL bytes: 8 for the signature, 4 for
// the length field, 4 for IHDR and 2 more. Without it the string would end at the first NUL.
const std::string kPicture = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18) + std::string(3000, '\x7f');

// Gives each test its own root but leaves starting the server to the test, so that files and
// options can be prepared first and one test can run several servers in turn over the same root.
class ContentServerTest : public ::testing::Test {
protected:
  // The secret and the name pool are written beside the root, where no request may reach them. In
  // the config one value is text, one an object and one a number, so that the conversion to texts
  // has all three to handle.
  void SetUp() override {
    root = tmp.path() / "root";
    writeFile(root / "export" / "tasks.json", R"({"version":5,"tasks":[]})");
    writeFile(root / "export" / "topic_3.json", R"({"version":1})");
    writeFile(root / "uploads" / "item" / "dress_1.png", kPicture);
    writeFile(root / "config.json", R"({"init_soft_currency":"1000","event_mode":{"current":[]},"sleep_mode":0})");
    writeFile(tmp.path() / "secret.txt", kSecret);
    writeFile(tmp.path() / "names.json", R"(["Ana Silva","Li Wei","Mia Jensen","Sofia Costa"])");
    names = tmp.path() / "names.json";
  }

  // Fills in the name file and the clock only where the test left them unset, but always replaces
  // the root. The clock stands still at 1700000000, which makes time replies predictable. The
  // start is checked with EXPECT because ASSERT cannot be used in a function that returns a value,
  // so a server that failed to start is still returned. The caller owns the server, and it lasts
  // as long as the pointer.
  std::unique_ptr<ContentServer> start(ServerOptions o = {}) {
    o.root = root;
    if (!o.namesFile) o.namesFile = names;
    if (!o.clock) o.clock = [] { return int64_t(1700000000); };
    auto s = std::make_unique<ContentServer>(std::move(o));
    EXPECT_TRUE(s->start());
    return s;
  }

  // Uses a new client per call with a five-second read limit. The Result is false when no reply
  // arrived at all, which is different from a reply with an error status.
  static httplib::Result get(const ContentServer& s, const std::string& path) {
    httplib::Client c("127.0.0.1", s.port());
    c.set_read_timeout(5, 0);
    return c.Get(path.c_str());
  }

  TempDir tmp;
  fs::path root;
  fs::path names;
};

}  // namespace

TEST_F(ContentServerTest, ServesContentWithItsTypes) {
  auto s = start();
  EXPECT_EQ(s->url(), "http://127.0.0.1:" + std::to_string(s->port()) + "/");

  auto data = get(*s, "/export/tasks.json");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->status, 200);
  EXPECT_EQ(data->body, R"({"version":5,"tasks":[]})");
  EXPECT_EQ(data->get_header_value("Content-Type"), "application/json");

  auto pic = get(*s, "/uploads/item/dress_1.png");
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->status, 200);
  EXPECT_EQ(pic->body, kPicture);
  EXPECT_EQ(pic->get_header_value("Content-Type"), "image/png");

  // Folders and unknown API paths answer exactly like missing files; there is no listing and no
  // index page.
  for (const char* missing : {"/export/topic_99.json", "/uploads/item/none.png", "/", "/export/", "/api/nothing"}) {
    auto r = get(*s, missing);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404) << missing;
  }
}

TEST_F(ContentServerTest, ConfigIsAnObjectOfTexts) {
  auto s = start();
  auto r = get(*s, "/config");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  json cfg = json::parse(r->body);
  // Texts pass unchanged, while other values are replaced by their JSON text: the object becomes
  // the string {"current":[]} and the number 0 becomes "0".
  EXPECT_EQ(cfg, (json{{"init_soft_currency", "1000"}, {"event_mode", R"({"current":[]})"}, {"sleep_mode", "0"}}));

  // A broken file must not pass for valid settings, and fixing it takes effect without a restart.
  writeFile(root / "config.json", R"({"init_soft_currency":)");
  r = get(*s, "/config");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  writeFile(root / "config.json", R"({"hire_time":"24"})");
  r = get(*s, "/config");
  ASSERT_TRUE(r);
  EXPECT_EQ(json::parse(r->body), (json{{"hire_time", "24"}}));

  // A missing config is 404, whereas the broken one above was 500, so the two can be told apart.
  fs::remove(root / "config.json");
  r = get(*s, "/config");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
}

TEST_F(ContentServerTest, TimeReply) {
  auto s = start();
  auto r = get(*s, "/api/ip");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(json::parse(r->body), (json{{"unixtime", 1700000000}, {"datetime", "2023-11-14T22:13:20+00:00"}}));
}

// The first server lives in an inner scope and is gone before the second one starts, so a board
// that comes back unchanged can only have come from disk.
TEST_F(ContentServerTest, EventBoardIsGeneratedOnceAndStoredAcrossRestarts) {
  std::string first;
  {
    auto s = start();
    auto r = get(*s, "/api/event/12");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    first = r->body;
    auto again = get(*s, "/api/event/12");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, first);
    // Leading zeros do not make another event: 0012 and 12 share one board and one stored file.
    auto padded = get(*s, "/api/event/0012");
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->body, first);
    EXPECT_NE(get(*s, "/api/event/13")->body, first);
  }
  auto reply = parseResponseAPI(first);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->data.leader_boards.size(), 100u);
  const std::set<std::string> pool = {"Ana Silva", "Li Wei", "Mia Jensen", "Sofia Costa"};
  for (const auto& u : reply->data.leader_boards) {
    EXPECT_TRUE(pool.count(u.name)) << u.name;
    EXPECT_FALSE(u.isPlayer);
    EXPECT_EQ(u.scores.size(), 7u);
  }
  // The stored file holds the very bytes that were sent, under the ID without its padding.
  EXPECT_EQ(readFile(root / "events" / "12.json"), first);

  // A new name pool changes new boards but not the stored one.
  writeFile(names, R"(["Somebody Else"])");
  auto s = start();
  EXPECT_EQ(get(*s, "/api/event/12")->body, first);
  EXPECT_NE(get(*s, "/api/event/14")->body.find("Somebody Else"), std::string::npos);
}

TEST_F(ContentServerTest, StoredBoardsWinAndBrokenOnesAreSetAside) {
  // A single entry, where a generated board has 100, so a regenerated reply could not be mistaken
  // for this one.
  const std::string handMade = R"({"success":"true","code":200,"data":{"leader_boards":[{"name":"Only","avatar":"Layer-1","scores":[1],"isPlayer":false}]}})";
  writeFile(root / "events" / "5.json", handMade);
  writeFile(root / "events" / "6.json", "{not json");
  auto s = start();
  EXPECT_EQ(get(*s, "/api/event/5")->body, handMade);

  auto r = get(*s, "/api/event/6");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // A second EventBoards over the same root and names works out what event 6 should look like. The
  // comparison holds because generate gives the same text for the same event and name pool.
  EventBoards reference(*canonicalRoot(root), s->names(), 10);
  EXPECT_EQ(r->body, reference.generate("6"));
  bool setAside = false;
  // The name after the prefix is not fixed, so the folder is searched. The contents must survive
  // as they were, so that a damaged board can still be inspected.
  for (const auto& e : fs::directory_iterator(root / "events"))
    if (e.path().filename().string().rfind("6.json.corrupt-", 0) == 0) setAside = readFile(e.path()) == "{not json";
  EXPECT_TRUE(setAside);
}

TEST_F(ContentServerTest, EventIdsAreDigitsAndNewBoardsAreBounded) {
  ServerOptions o;
  // Boards already on disk count towards the limit. With 1.json present, event 2147483647 takes
  // the second place and event 3 is refused with 503, while the two existing boards are still
  // served.
  o.maxEvents = 2;
  writeFile(root / "events" / "1.json", R"({"data":{"leader_boards":[]}})");
  auto s = start(o);
  // 2147483648 is one more than a signed 32-bit integer can hold, and the twenty nines do not fit
  // in 64 bits either. Both must be refused, not wrapped round to some other event.
  for (const char* bad : {"/api/event/", "/api/event/12a", "/api/event/-1", "/api/event/1.5", "/api/event/2147483648",
                          "/api/event/99999999999999999999", "/api/event/1/2"}) {
    auto r = get(*s, bad);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404) << bad;
  }
  EXPECT_EQ(get(*s, "/api/event/2147483647")->status, 200);
  EXPECT_EQ(get(*s, "/api/event/3")->status, 503);
  EXPECT_EQ(get(*s, "/api/event/1")->status, 200);
  EXPECT_EQ(get(*s, "/api/event/2147483647")->status, 200);
  // A refused event must not leave a file behind, or it would be served as a stored board from
  // then on.
  EXPECT_FALSE(fs::exists(root / "events" / "3.json"));
}

TEST_F(ContentServerTest, NothingOutsideTheRootIsServed) {
  // Two links lead out of the root, one straight to a file and one through a folder, and the third
  // stays inside. Only the last may be followed.
  fs::create_symlink(tmp.path() / "secret.txt", root / "uploads" / "item" / "escape.png");
  fs::create_directory_symlink(tmp.path(), root / "export" / "up");
  fs::create_symlink(root / "uploads" / "item" / "dress_1.png", root / "uploads" / "alias.png");
  // Exists and lies within the root, yet must not be readable over HTTP; "player" is the word
  // searched for below.
  writeFile(root / "analytics" / "analytics.jsonl", "[{\"player\":1}]\n");
  writeFile(root / ".hidden", kSecret);
  auto s = start();
  const std::string abs = (tmp.path() / "secret.txt").string();

  struct Case {
    std::string target;
    int status;
  };
  // Covers plain, escaped and doubly escaped dots, backslashes, absolute paths, NUL bytes and
  // links. %252e decodes once to %2e and must not be decoded a second time. The last row would
  // resolve to an existing file, but dot segments are refused outright and not tidied up.
  const std::vector<Case> cases = {
      {"/..%2f..%2fetc/passwd", 404},
      {"/export/..%2f..%2fsecret.txt", 404},
      {"/export/..%2fsecret.txt", 404},
      {"/%2e%2e/secret.txt", 404},
      {"/%2e%2e/", 404},
      {"/%2E%2E%2Fsecret.txt", 404},
      {"/../secret.txt", 404},
      {"/export/../../secret.txt", 404},
      {"/%252e%252e/secret.txt", 404},
      {"/export/..%5c..%5csecret.txt", 404},
      {"/export/..\\..\\secret.txt", 404},
      {"/" + abs, 404},
      {"/%2f" + abs.substr(1), 404},
      {"/export/tasks.json%00.png", 404},
      {"/export/%00", 404},
      {"/uploads/item/escape.png", 404},
      {"/export/up/secret.txt", 404},
      {"/analytics/analytics.jsonl", 404},
      {"/.hidden", 404},
      {"/api/event/..%2f..%2fsecret", 404},
      {"/./export/tasks.json", 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    RawReply r = rawRequest(s->port(), "GET", c.target);
    EXPECT_EQ(r.status, c.status);
    // The status alone would not show a leak, so each body is also searched for the marker, for
    // "root:" as found in a passwd file, and for the analytics record.
    EXPECT_EQ(r.body.find(kSecret), std::string::npos);
    EXPECT_EQ(r.body.find("root:"), std::string::npos);
    EXPECT_EQ(r.body.find("player"), std::string::npos);
  }
  // A raw NUL on the request line is not HTTP at all; it must still yield nothing.
  RawReply nul = rawRequest(s->port(), "GET", std::string("/export/tasks.json\0/../../secret.txt", 36));
  // The length of 36 given above keeps the NUL in the target: 18 characters, the NUL and 17 more.
  // Any error status will do here.
  EXPECT_GE(nul.status, 400);
  EXPECT_EQ(nul.body.find(kSecret), std::string::npos);

  // Links that stay inside the root are ordinary content.
  RawReply alias = rawRequest(s->port(), "GET", "/uploads/alias.png");
  EXPECT_EQ(alias.status, 200);
  EXPECT_EQ(alias.body, kPicture);
}

TEST_F(ContentServerTest, ContentIsReadOnly) {
  auto s = start();
  // The path exists for GET, so the answer is 405 and not 404, and the file must be unchanged
  // afterwards.
  for (const char* method : {"PUT", "DELETE", "PATCH", "POST"}) {
    RawReply r = rawRequest(s->port(), method, "/export/tasks.json", "{}");
    EXPECT_EQ(r.status, 405) << method;
  }
  EXPECT_EQ(readFile(root / "export" / "tasks.json"), R"({"version":5,"tasks":[]})");
  RawReply head = rawRequest(s->port(), "HEAD", "/export/tasks.json");
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());
}

TEST_F(ContentServerTest, CollectorAppendsOneLinePerBatch) {
  auto s = start();
  httplib::Client c("127.0.0.1", s->port());
  auto a = c.Post("/api/analytics?channel=analytics", R"([{"event":"win","n":1},{"event":"lose"}])", "application/json");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 200);
  // Counts the records in the batch, not the batches. A single object, as sent next, is accepted
  // as well.
  EXPECT_EQ(json::parse(a->body)["records"], 2);
  auto b = c.Post("/api/analytics?channel=analytics", R"({"event":"open"})", "application/json");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->status, 200);
  ASSERT_TRUE(c.Post("/api/analytics?channel=attribution", "[]", "application/json"));

  // Each line is one batch as it was sent: an array stays an array and a lone object is not
  // wrapped in one. Even an empty batch gets its line.
  EXPECT_EQ(readFile(root / "analytics" / "analytics.jsonl"),
            "[{\"event\":\"win\",\"n\":1},{\"event\":\"lose\"}]\n{\"event\":\"open\"}\n");
  EXPECT_EQ(readFile(root / "analytics" / "attribution.jsonl"), "[]\n");

  struct Case {
    std::string target, body;
    int status;
  };
  // A channel must be given, and the rows refuse capitals, hyphens, path characters and a name of
  // 65 characters. A bare number is valid JSON but neither a record nor a list of them. The 100000
  // open brackets make sure that very deep nesting ends in an ordinary 400.
  const std::vector<Case> refused = {
      {"/api/analytics", "[]", 400},
      {"/api/analytics?channel=", "[]", 400},
      {"/api/analytics?channel=..%2f..%2fescape", "[]", 400},
      {"/api/analytics?channel=Analytics", "[]", 400},
      {"/api/analytics?channel=a-b", "[]", 400},
      {"/api/analytics?channel=" + std::string(65, 'a'), "[]", 400},
      {"/api/analytics?channel=social", "not json", 400},
      {"/api/analytics?channel=social", "42", 400},
      {"/api/analytics?channel=social", std::string(100000, '['), 400},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.target + " " + r.body.substr(0, 20));
    EXPECT_EQ(rawRequest(s->port(), "POST", r.target, r.body).status, r.status);
  }
  EXPECT_FALSE(fs::exists(root / "analytics" / "social.jsonl"));
  // The channel name becomes a file name, so from root/analytics the name ../../escape would land
  // here, beside the root.
  EXPECT_FALSE(fs::exists(tmp.path() / "escape.jsonl"));
}

TEST_F(ContentServerTest, BodiesAreCappedAndFullChannelsRefuse) {
  ServerOptions o;
  o.maxBodyBytes = 4096;
  o.maxAnalyticsBytes = 100;
  auto s = start(o);
  // 5004 bytes against a cap of 4096. The refusal must come before anything is stored.
  std::string big = "[\"" + std::string(5000, 'x') + "\"]";
  EXPECT_EQ(rawRequest(s->port(), "POST", "/api/analytics?channel=analytics", big).status, 413);
  EXPECT_FALSE(fs::exists(root / "analytics" / "analytics.jsonl"));

  std::string batch = "[\"" + std::string(40, 'y') + "\"]";  // 44 bytes + newline
  EXPECT_EQ(rawRequest(s->port(), "POST", "/api/analytics?channel=analytics", batch).status, 200);
  EXPECT_EQ(rawRequest(s->port(), "POST", "/api/analytics?channel=analytics", batch).status, 200);
  // Each batch takes 45 bytes with its newline, so two make 90 and a third would reach 135, over
  // the limit of 100. It is refused whole, and the file keeps its two complete lines.
  EXPECT_EQ(rawRequest(s->port(), "POST", "/api/analytics?channel=analytics", batch).status, 507);
  EXPECT_EQ(readFile(root / "analytics" / "analytics.jsonl"), batch + "\n" + batch + "\n");
}

TEST_F(ContentServerTest, DownPathsAnswer503) {
  ServerOptions o;
  o.downPaths = {"/export/*", "/api/event/*"};
  auto s = start(o);
  EXPECT_EQ(get(*s, "/export/tasks.json")->status, 503);
  EXPECT_EQ(get(*s, "/api/event/4")->status, 503);
  // The outage is answered before any work is done, so no board is generated or stored for the
  // event.
  EXPECT_FALSE(fs::exists(root / "events" / "4.json"));
  EXPECT_EQ(get(*s, "/config")->status, 200);
  EXPECT_EQ(get(*s, "/uploads/item/dress_1.png")->status, 200);
}

TEST_F(ContentServerTest, FailRateIsSeededAndAllOrNothingAtTheEnds) {
  // Starts a new server for every run and sends 40 requests one after another, so the random draws
  // happen in the same order each time and the lists can be compared item by item.
  auto statuses = [&](double rate, uint64_t seed) {
    ServerOptions o;
    o.failRate = rate;
    o.seed = seed;
    auto s = start(o);
    std::vector<int> out;
    httplib::Client c("127.0.0.1", s->port());
    for (int i = 0; i < 40; ++i) out.push_back(c.Get("/export/tasks.json")->status);
    return out;
  };
  auto half = statuses(0.5, 7);
  EXPECT_EQ(half, statuses(0.5, 7));
  EXPECT_NE(half, statuses(0.5, 8));
  int failed = 0;
  for (int st : half) {
    EXPECT_TRUE(st == 200 || (st >= 500 && st <= 599)) << st;
    failed += st >= 500;
  }
  // Around 20 failures are expected at a rate of 0.5. The bounds are wide because the test is
  // about a mixture, not an exact share; the rates 1.0 and 0.0 below allow no exceptions.
  EXPECT_GT(failed, 5);
  EXPECT_LT(failed, 35);
  for (int st : statuses(1.0, 1)) EXPECT_GE(st, 500);
  for (int st : statuses(0.0, 1)) EXPECT_EQ(st, 200);
}

TEST_F(ContentServerTest, DelayHoldsEveryResponse) {
  ServerOptions o;
  o.delayMs = 600;
  auto s = start(o);
  httplib::Client impatient("127.0.0.1", s->port());
  // The arguments are seconds and microseconds, so this client gives up after 0.1 s, well before
  // the 0.6 s delay is over. The patient one waits up to 5 s and gets the normal reply.
  impatient.set_read_timeout(0, 100000);
  EXPECT_FALSE(impatient.Get("/export/tasks.json"));
  httplib::Client patient("127.0.0.1", s->port());
  patient.set_read_timeout(5, 0);
  auto r = patient.Get("/export/tasks.json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

TEST_F(ContentServerTest, StartFailsCleanly) {
  ServerOptions o;
  // Built directly and not through the fixture's start(), which would replace the missing root
  // with a valid one and expect success.
  o.root = tmp.path() / "missing";
  ContentServer noRoot(o);
  eng::LogCapture log;
  EXPECT_FALSE(noRoot.start());
  EXPECT_TRUE(log.contains("is not a folder"));

  auto s = start();
  ServerOptions same;
  same.root = root;
  // Asks for the port that the server above still holds, so that server has to stay alive until
  // the clash has been tried.
  same.port = s->port();
  ContentServer clash(same);
  EXPECT_FALSE(clash.start());
  EXPECT_TRUE(log.contains("Cannot listen"));
}

// Adds the sources one at a time, from the last resort to the first choice, so each check shows
// that the newly added one wins over those already there.
TEST(ServerNames, FileThenBesideTheRootThenBuiltIn) {
  TempDir tmp;
  const fs::path root = tmp.path() / "server-root";
  fs::create_directories(root);
  eng::LogCapture log;
  EXPECT_EQ(loadServerNames(root, std::nullopt), LeaderboardGenerator::fallbackNames());
  EXPECT_TRUE(log.contains("built-in names"));

  // This path is relative to the folder that contains the root, not to the root itself.
  writeFile(tmp.path() / "resources" / "names" / "display_names.json", R"(["Beside"])");
  EXPECT_EQ(loadServerNames(root, std::nullopt), std::vector<std::string>{"Beside"});

  writeFile(tmp.path() / "given.json", R"(["Given", "Two"])");
  EXPECT_EQ(loadServerNames(root, tmp.path() / "given.json"), (std::vector<std::string>{"Given", "Two"}));
  // One entry that is not text spoils the whole list, and an empty list is no use either. A given
  // file that fails leads straight to the built-in names: the "Beside" file still exists at this
  // point but is not used instead.
  for (const char* broken : {R"(["ok", 3])", R"({"names":[]})", "[]", "nope"}) {
    writeFile(tmp.path() / "given.json", broken);
    EXPECT_EQ(loadServerNames(root, tmp.path() / "given.json"), LeaderboardGenerator::fallbackNames()) << broken;
  }
}

// A record is recognised by its user_id and seq together. Records without them are stored every
// time, since two equal ones may be separate events.
TEST_F(ContentServerTest, ResentBatchesAreStoredOnce) {
  const std::string target = "/api/analytics?channel=analytics";
  const std::string first = R"([{"user_id":"u1","seq":1,"e":"a"},{"user_id":"u1","seq":2,"e":"b"}])";
  {
    auto s = start();
    EXPECT_EQ(rawRequest(s->port(), "POST", target, first).status, 200);
    // The reply was lost: the client sends the same batch again.
    RawReply again = rawRequest(s->port(), "POST", target, first);
    EXPECT_EQ(again.status, 200);
    // A repeat is still answered with 200, so that the client stops sending it; the count tells
    // how many records were skipped.
    EXPECT_EQ(json::parse(again.body)["duplicates"], 2);
    // Another install's seq 1 is not a repeat; neither are records that cannot be recognised.
    EXPECT_EQ(rawRequest(s->port(), "POST", target, R"([{"user_id":"u2","seq":1}])").status, 200);
    EXPECT_EQ(rawRequest(s->port(), "POST", target, R"([{"e":"anon"}])").status, 200);
    EXPECT_EQ(rawRequest(s->port(), "POST", target, R"([{"e":"anon"}])").status, 200);
  }
  // After a restart the stored file still tells what arrived.
  auto s = start();
  // Half of this batch is already known from before the restart. Only seq 3 may be written, as a
  // batch of its own.
  EXPECT_EQ(rawRequest(s->port(), "POST", target, R"([{"user_id":"u1","seq":2,"e":"b"},{"user_id":"u1","seq":3,"e":"c"}])").status, 200);
  // Five batches got a line, and the complete repeat left none, not even an empty list.
  EXPECT_EQ(readFile(root / "analytics" / "analytics.jsonl"),
            first + "\n" + R"([{"user_id":"u2","seq":1}])" + "\n" + R"([{"e":"anon"}])" + "\n" + R"([{"e":"anon"}])" +
                "\n" + R"([{"user_id":"u1","seq":3,"e":"c"}])" + "\n");
}

TEST_F(ContentServerTest, TokensAreNeverStoredInTheClear) {
  auto s = start();
  // Secrets appear at the top level and inside a nested object, with a key in mixed case. The
  // "key" and "value" fields of a parameter are ordinary data and must come through, and an empty
  // token has nothing to hide and stays empty.
  const std::string batch =
      R"([{"event":"first_open","app_token":"abc123def456","event_token":"zz9x8y","partner":{"Api_Key":"k-1"},)"
      R"("params":[{"key":"topic","value":"3"}],"empty_token":""}])";
  EXPECT_EQ(rawRequest(s->port(), "POST", "/api/analytics?channel=attribution", batch).status, 200);
  std::string stored = readFile(root / "analytics" / "attribution.jsonl");
  for (const char* secret : {"abc123def456", "zz9x8y", "k-1"}) EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
  EXPECT_EQ(stored,
            R"([{"event":"first_open","app_token":"[redacted]","event_token":"[redacted]","partner":{"Api_Key":"[redacted]"},)"
            R"("params":[{"key":"topic","value":"3"}],"empty_token":""}])" "\n");
}

TEST_F(ContentServerTest, RepeatsAreRecognisedInAnyOrder) {
  auto s = start();
  const std::string target = "/api/analytics?channel=social";
  struct Step {
    std::string body;
    int records, duplicates;
  };
  // Runs in order on one server, since each row depends on what was stored before. After 10, the
  // older 7 still counts as new, so remembering just the highest seq would not be enough. The
  // fourth row repeats a record within a single batch, and the fifth sends a known one as a lone
  // object.
  const std::vector<Step> steps = {
      {R"([{"user_id":"u","seq":10}])", 1, 0},
      {R"([{"user_id":"u","seq":7}])", 1, 0},  // an older record arriving late is not a repeat
      {R"([{"user_id":"u","seq":7},{"user_id":"u","seq":9}])", 1, 1},
      {R"([{"user_id":"u","seq":8},{"user_id":"u","seq":8}])", 1, 1},
      {R"({"user_id":"u","seq":9})", 0, 1},
      {R"([{"user_id":"u","seq":11},{"user_id":"u","seq":"11"}])", 2, 0},  // a text seq is not recognised
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.body);
    RawReply r = rawRequest(s->port(), "POST", target, step.body);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(json::parse(r.body)["records"], step.records);
    EXPECT_EQ(json::parse(r.body)["duplicates"], step.duplicates);
  }

  // Concurrent uploads of distinct records lose none.
  std::vector<std::thread> senders;
  // Sixteen threads post to the same channel at once, each with its own seq. The number is
  // captured by value, because the loop variable has moved on by the time a thread reads it.
  for (int i = 100; i < 116; ++i)
    senders.emplace_back([&, i] {
      rawRequest(s->port(), "POST", target, R"([{"user_id":"c","seq":)" + std::to_string(i) + "}]");
    });
  // All replies must be in before the file is read, or a record still on its way would look lost.
  for (auto& t : senders) t.join();
  std::string stored = readFile(root / "analytics" / "social.jsonl");
  for (int i = 100; i < 116; ++i) EXPECT_NE(stored.find(R"("seq":)" + std::to_string(i) + "}"), std::string::npos) << i;
}

TEST_F(ContentServerTest, RequestLogNeverShowsTheQuery) {
  ServerOptions o;
  o.verbose = true;
  eng::LogCapture log;
  {
    auto s = start(o);
    EXPECT_EQ(rawRequest(s->port(), "GET", "/export/tasks.json?access_token=QSECRET1").status, 200);
    EXPECT_EQ(rawRequest(s->port(), "POST", "/api/analytics?channel=analytics&key=QSECRET2", "[]").status, 200);
  }
  // Read after the server has been destroyed. The path and status must be there, which shows that
  // logging was on and that the missing query is not simply an empty log.
  EXPECT_TRUE(log.contains("GET /export/tasks.json 200"));
  EXPECT_TRUE(log.contains("POST /api/analytics 200"));
  EXPECT_FALSE(log.contains("QSECRET"));
}
