#pragma once
// Leaderboard records of events. A leaderboard travels in three JSON shapes, all with the field
// names as keys:
//   generated  {"leaderboards": [{"name", "avatar", "scores"}, ...]}         GenLeaderboardModel
//   served     {"success", "code", "data": {"leader_boards": [...]}}       ResponseAPI
//   cached     {"leader_boards": [{"name", "avatar", "scores", "isPlayer"}]} EventLeaderboardModel
//
// Readers follow the game's record rules: unknown keys are ignored, a missing key keeps the initial
// value, a value of the wrong type or text that does not parse is a failure (std::nullopt plus one
// log line naming the document), and no exception leaves them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stylora {

struct GenUserModel {
  std::string name;
  std::string avatar;
  std::vector<int> scores;  // cumulative, one per day
};

struct GenLeaderboardModel {
  std::vector<GenUserModel> leaderboards;
};

struct EventUserModel {
  std::string name;
  std::string avatar;
  std::vector<int> scores;
  bool isPlayer = false;

  EventUserModel() = default;
  EventUserModel(std::string name_, std::string avatar_, std::vector<int> scores_, bool isPlayer_)
      : name(std::move(name_)), avatar(std::move(avatar_)), scores(std::move(scores_)), isPlayer(isPlayer_) {}
};

struct EventLeaderboardModel {
  std::vector<EventUserModel> leader_boards;
};

struct DataReponse {
  std::vector<EventUserModel> leader_boards;
};

struct ResponseAPI {
  std::string success;
  int code = 0;
  DataReponse data;
};

bool operator==(const GenUserModel& a, const GenUserModel& b);
bool operator==(const EventUserModel& a, const EventUserModel& b);

// Competitors of a generated board as served entries (isPlayer false).
std::vector<EventUserModel> toEventUsers(const GenLeaderboardModel& board);

// `source` names the document in the failure log line ("EVENT_LEADERBOARD_12", "api/event/12").
std::optional<GenLeaderboardModel> parseGenLeaderboardModel(std::string_view json, std::string_view source = "leaderboard");
std::optional<EventLeaderboardModel> parseEventLeaderboardModel(std::string_view json, std::string_view source = "leaderboard");
std::optional<DataReponse> parseDataReponse(std::string_view json, std::string_view source = "leaderboard");
std::optional<ResponseAPI> parseResponseAPI(std::string_view json, std::string_view source = "leaderboard");

// Compact JSON, keys in field order.
std::string toJson(const GenLeaderboardModel& model);
std::string toJson(const EventLeaderboardModel& model);
std::string toJson(const DataReponse& model);
std::string toJson(const ResponseAPI& model);

}  // namespace stylora
