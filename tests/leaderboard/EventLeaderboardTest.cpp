/*
 * Checks the JSON reading and writing of the event leaderboard in its three forms: the generated
 * list, the served reply and the cached board, which is the reply's data object on its own. Round
 * trips pin the exact key names as well as the values. The remaining tests mark the line between
 * input that is read leniently, such as missing keys or 1 for true, and input that makes the
 * parser refuse the whole document.
 */
#include "game/events/leaderboard/EventLeaderboard.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

using namespace stylora;
using nlohmann::json;

namespace {

// Comparing whole sets makes an extra key fail as well as a missing one, whatever order the keys
// are written in.
std::set<std::string> keysOf(const json& obj) {
  std::set<std::string> keys;
  for (auto& [k, v] : obj.items()) keys.insert(k);
  return keys;
}

// The entries cover a filled and an empty score list, a name beyond ASCII and both values of
// isPlayer.
const std::vector<EventUserModel> kUsers = {
    EventUserModel("Emma Laurent", "Layer-1", {250, 600, 999}, false),
    EventUserModel("Nguyễn Thị Lan", "blank-picture-holder", {}, false),
    EventUserModel("You", "Layer-10", {1, 2}, true),
};

}  // namespace

TEST(EventLeaderboardJson, GeneratedFormRoundTripsWithItsKeys) {
  GenLeaderboardModel model;
  // The generated form has no isPlayer, so only three of the four fields are copied and the key
  // check below expects just those.
  for (const auto& u : kUsers) model.leaderboards.push_back({u.name, u.avatar, u.scores});
  std::string text = toJson(model);

  json doc = json::parse(text);
  EXPECT_EQ(keysOf(doc), (std::set<std::string>{"leaderboards"}));
  for (const auto& e : doc["leaderboards"]) EXPECT_EQ(keysOf(e), (std::set<std::string>{"name", "avatar", "scores"}));

  auto back = parseGenLeaderboardModel(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->leaderboards, model.leaderboards);
}

TEST(EventLeaderboardJson, ServedFormRoundTripsAndItsDataIsTheCachedForm) {
  ResponseAPI reply;
  reply.success = "true";
  reply.code = 200;
  reply.data.leader_boards = kUsers;
  std::string served = toJson(reply);

  json doc = json::parse(served);
  EXPECT_EQ(keysOf(doc), (std::set<std::string>{"success", "code", "data"}));
  EXPECT_EQ(keysOf(doc["data"]), (std::set<std::string>{"leader_boards"}));
  for (const auto& e : doc["data"]["leader_boards"])
    EXPECT_EQ(keysOf(e), (std::set<std::string>{"name", "avatar", "scores", "isPlayer"}));

  auto back = parseResponseAPI(served);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->success, "true");
  EXPECT_EQ(back->code, 200);
  EXPECT_EQ(back->data.leader_boards, kUsers);

  // What the game stores under "EVENT_LEADERBOARD_<id>" is the data object re-serialised.
  std::string cached = toJson(back->data);
  // Compared as parsed values, so spacing and key order do not matter here; the last check of this
  // test compares the text itself.
  EXPECT_EQ(json::parse(cached), doc["data"]);
  auto board = parseEventLeaderboardModel(cached);
  ASSERT_TRUE(board);
  EXPECT_EQ(board->leader_boards, kUsers);
  EventLeaderboardModel asModel{kUsers};
  EXPECT_EQ(toJson(asModel), cached);
}

TEST(EventLeaderboardJson, MissingAndUnknownKeysKeepInitialValues) {
  // The first entry carries an unknown key with nested content, which must be skipped whole. The
  // empty second entry must still count as an entry, with default values, rather than be dropped.
  auto board = parseEventLeaderboardModel(R"({"leader_boards":[{"name":"A","extra":[1,{"x":2}]},{}],"other":1})");
  ASSERT_TRUE(board);
  ASSERT_EQ(board->leader_boards.size(), 2u);
  EXPECT_EQ(board->leader_boards[0], EventUserModel("A", "", {}, false));
  EXPECT_EQ(board->leader_boards[1], EventUserModel());
  auto empty = parseResponseAPI("{}");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->data.leader_boards.empty());
  EXPECT_EQ(empty->code, 0);
}

TEST(EventLeaderboardJson, SuccessAndCodeOfAnyTypeDoNotCostTheBoard) {
  // Here success is a boolean and code is text, the reverse of what the served form writes. Only
  // the board is checked, not what those two fields end up holding.
  auto reply = parseResponseAPI(R"({"success":true,"code":"200","data":{"leader_boards":[{"name":"A","scores":[3]}]}})");
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->data.leader_boards.size(), 1u);
  EXPECT_EQ(reply->data.leader_boards[0].scores, std::vector<int>{3});
}

TEST(EventLeaderboardJson, MalformedDocumentsFailWithOneLogLine) {
  struct Case {
    const char* what;
    std::string text;
  };
  // One bad value refuses the whole board, not just its entry. 2147483648 and -2147483649 are each
  // one past the int limits, and the 200000 open brackets must end in an ordinary failure rather
  // than exhaust the stack.
  const std::vector<Case> cases = {
      {"not JSON", R"({"leader_boards":[)"},
      {"empty text", ""},
      {"top level list", R"([{"name":"A"}])"},
      {"entries not a list", R"({"leader_boards":{"name":"A"}})"},
      {"entry not an object", R"({"leader_boards":["A"]})"},
      {"name not text", R"({"leader_boards":[{"name":5}]})"},
      {"score is text", R"({"leader_boards":[{"scores":["240"]}]})"},
      {"score is fractional", R"({"leader_boards":[{"scores":[240.5]}]})"},
      {"score beyond 32 bits", R"({"leader_boards":[{"scores":[2147483648]}]})"},
      {"score below 32 bits", R"({"leader_boards":[{"scores":[-2147483649]}]})"},
      {"isPlayer as another number", R"({"leader_boards":[{"isPlayer":2}]})"},
      {"isPlayer as text", R"({"leader_boards":[{"isPlayer":"true"}]})"},
      {"nesting bomb", std::string(200000, '[')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture for each case, so the count of one line belongs to that case alone. The second
    // argument of the parser is the label that has to appear in that line.
    eng::LogCapture log;
    EXPECT_FALSE(parseEventLeaderboardModel(c.text, "EVENT_LEADERBOARD_7"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("EVENT_LEADERBOARD_7"));
  }
  // The served form's wrapper is checked as well as its entries.
  EXPECT_FALSE(parseResponseAPI(R"({"data":[]})"));
  // The wrapper is valid here and the fault sits in a score, so the entry rules must hold inside a
  // reply too.
  EXPECT_FALSE(parseResponseAPI(R"({"data":{"leader_boards":[{"scores":[1.5]}]}})"));
  EXPECT_FALSE(parseGenLeaderboardModel(R"({"leaderboards":[{"avatar":false}]})"));
}

// Servers and exporters that write booleans as 1/0 and every number as a decimal: the board is
// read as the record readers read such values, not thrown away.
TEST(EventLeaderboardJson, BooleansAsOneOrZeroAndWholeDecimalScoresAreRead) {
  // A decimal is accepted when its value is whole: 250.0 reads as 250, while 240.5 is refused
  // above. Likewise 1, 1.0 and 0 stand for booleans, but 2 does not.
  const struct {
    const char* entry;
    bool isPlayer;
    std::vector<int> scores;
  } cases[] = {
      {R"({"isPlayer":true,"scores":[1]})", true, {1}},
      {R"({"isPlayer":false,"scores":[1]})", false, {1}},
      {R"({"isPlayer":1,"scores":[250.0,600]})", true, {250, 600}},
      {R"({"isPlayer":0,"scores":[-3.0]})", false, {-3}},
      {R"({"isPlayer":1.0,"scores":[2147483647.0]})", true, {INT32_MAX}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // The entry is wrapped into a board of one, so index 0 below is the entry under test.
    auto board = parseEventLeaderboardModel(std::string(R"({"leader_boards":[)") + c.entry + "]}");
    ASSERT_TRUE(board);
    EXPECT_EQ(board->leader_boards[0].isPlayer, c.isPlayer);
    EXPECT_EQ(board->leader_boards[0].scores, c.scores);
  }
}

TEST(EventLeaderboardJson, ScoresAtTheIntLimitsSurvive) {
  // The outermost values that still fit; the malformed cases go one further on each side and are
  // refused.
  auto board = parseEventLeaderboardModel(R"({"leader_boards":[{"scores":[-2147483648,0,2147483647]}]})");
  ASSERT_TRUE(board);
  EXPECT_EQ(board->leader_boards[0].scores, (std::vector<int>{INT32_MIN, 0, INT32_MAX}));
}
