/*
 * Turns leaderboard records into JSON text and back. The parse functions share Reader, which
 * checks each value's type before taking it and keeps the reason for a failure; the parse function
 * then logs that reason once and returns nullopt, so no half-read board gets out. Writing goes
 * through userJson and usersJson into an ordered document, and dump makes the text.
 */
#include "game/events/leaderboard/EventLeaderboard.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/data/catalog/RecordJson.h"

namespace stylora {
namespace {

using nlohmann::json;
using ordered = nlohmann::ordered_json;

// One failure line per document; the reason says where it went wrong.
struct Reader {
  std::string_view source;
  std::string error;

  // Keeps the first reason, which is the closest to the cause. It returns false so that a reader
  // can fail and leave in a single return statement.
  bool fail(std::string what) {
    if (error.empty()) error = std::move(what);
    return false;
  }

  std::optional<json> parseObject(std::string_view text) {
    // Depth is measured on the raw text, so an overly nested document is refused before a tree is
    // built from it.
    if (jsonNestingDepth(text) > kMaxJsonDepth) {
      fail("nested deeper than " + std::to_string(kMaxJsonDepth));
      return std::nullopt;
    }
    // The last argument turns exceptions off; malformed text comes back as a discarded value,
    // which is tested next.
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
      fail("not valid JSON");
      return std::nullopt;
    }
    if (!doc.is_object()) {
      fail("top level is not an object");
      return std::nullopt;
    }
    return doc;
  }

  // A missing key counts as success and leaves out untouched, so the record's initial value
  // stands. A key that is present with null is a failure, since null is not text. The other
  // readers treat both cases the same way.
  bool readText(const json& obj, const char* key, std::string& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_string()) return fail(std::string("\"") + key + "\" is not text");
    out = it->get<std::string>();
    return true;
  }

  // true/false, or 1/0 as the store and some servers write booleans.
  bool readBool(const json& obj, const char* key, bool& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (it->is_boolean()) {
      out = it->get<bool>();
      return true;
    }
    // Goes through asInt, so 1.0 is accepted as well as 1; 2 and the text "true" fall through to
    // the failure.
    if (auto v = asInt(*it); v && (*v == 0 || *v == 1)) {
      out = *v == 1;
      return true;
    }
    return fail(std::string("\"") + key + "\" is not a boolean (true, false, 1 or 0)");
  }

  static std::optional<int> asInt(const json& v) {
    // Has to come before the signed test, because the library reports unsigned numbers as integers
    // too. Read as int64_t, 18446744073709551615 would turn into -1 and pass the range check.
    if (v.is_number_unsigned()) {
      uint64_t u = v.get<uint64_t>();
      if (u > uint64_t(std::numeric_limits<int>::max())) return std::nullopt;
      return int(u);
    }
    if (v.is_number_integer()) {
      int64_t s = v.get<int64_t>();
      if (s < std::numeric_limits<int>::min() || s > std::numeric_limits<int>::max()) return std::nullopt;
      return int(s);
    }
    // A decimal with no fraction (250.0), as exporters that write every number as a decimal send it.
    if (v.is_number_float()) {
      double d = v.get<double>();
      // 250.0 becomes 250, while 250.5 is refused instead of rounded. The range check on the next
      // line must precede the cast, because converting a double that does not fit an int is
      // undefined behaviour.
      if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
      if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) return std::nullopt;
      return int(d);
    }
    return std::nullopt;
  }

  bool readInt(const json& obj, const char* key, int& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    auto v = asInt(*it);
    if (!v) return fail(std::string("\"") + key + "\" is not a 32-bit whole number");
    out = *v;
    return true;
  }

  bool readScores(const json& obj, std::vector<int>& out) {
    auto it = obj.find("scores");
    if (it == obj.end()) return true;
    if (!it->is_array()) return fail("\"scores\" is not a list");
    // Filled on the side and moved out at the end, so a bad score in the middle leaves out as it
    // was. An empty list is valid and gives no scores.
    std::vector<int> scores;
    scores.reserve(it->size());
    for (const json& s : *it) {
      auto v = asInt(s);
      if (!v) return fail("a score is not a 32-bit whole number");
      scores.push_back(*v);
    }
    out = std::move(scores);
    return true;
  }

  // Serves both entry types. The chain of || stops at the first failing field, so the reason names
  // that field.
  template <class User>
  bool readUser(const json& entry, User& user) {
    if (!entry.is_object()) return fail("an entry is not an object");
    if (!readText(entry, "name", user.name) || !readText(entry, "avatar", user.avatar) || !readScores(entry, user.scores))
      return false;
    // GenUserModel has no isPlayer member. if constexpr drops this branch for it; a plain if would
    // not compile.
    if constexpr (std::is_same_v<User, EventUserModel>) {
      if (!readBool(entry, "isPlayer", user.isPlayer)) return false;
    }
    return true;
  }

  // A single bad entry fails the whole list. Skipping it would silently produce a board with a
  // competitor missing.
  template <class User>
  bool readUsers(const json& obj, const char* key, std::vector<User>& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_array()) return fail(std::string("\"") + key + "\" is not a list");
    std::vector<User> users;
    users.reserve(it->size());
    for (const json& entry : *it) {
      User u;
      if (!readUser(entry, u)) return false;
      users.push_back(std::move(u));
    }
    out = std::move(users);
    return true;
  }

  void report() const { eng::logError("Cannot read ", source, ": ", error); }
};

// The ordered type keeps keys as listed here; the plain json type would sort them and put "avatar"
// before "name". The two overloads let usersJson pick the right fields from the entry type.
ordered userJson(const GenUserModel& u) {
  return ordered{{"name", u.name}, {"avatar", u.avatar}, {"scores", u.scores}};
}

ordered userJson(const EventUserModel& u) {
  return ordered{{"name", u.name}, {"avatar", u.avatar}, {"scores", u.scores}, {"isPlayer", u.isPlayer}};
}

template <class User>
ordered usersJson(const std::vector<User>& users) {
  // Starts as an array explicitly. A default value is null, so an empty board would be written as
  // null, which readUsers rejects as not being a list.
  ordered list = ordered::array();
  for (const User& u : users) list.push_back(userJson(u));
  return list;
}

// Names from the content files are outside input: a stray invalid UTF-8 byte must not make the
// writer throw, so it is replaced rather than aborting the whole board.
std::string dump(const ordered& j) { return j.dump(-1, ' ', false, ordered::error_handler_t::replace); }

}  // namespace

bool operator==(const GenUserModel& a, const GenUserModel& b) {
  return a.name == b.name && a.avatar == b.avatar && a.scores == b.scores;
}

bool operator==(const EventUserModel& a, const EventUserModel& b) {
  return a.name == b.name && a.avatar == b.avatar && a.scores == b.scores && a.isPlayer == b.isPlayer;
}

// Keeps the order of the board and copies the entries, so the generated board stays usable
// afterwards.
std::vector<EventUserModel> toEventUsers(const GenLeaderboardModel& board) {
  std::vector<EventUserModel> out;
  out.reserve(board.leaderboards.size());
  for (const GenUserModel& u : board.leaderboards) out.emplace_back(u.name, u.avatar, u.scores, false);
  return out;
}

namespace {
// The generated, cached and served-data forms are all one object holding one list of entries.
template <class Model, class Users>
std::optional<Model> parseBoard(std::string_view text, std::string_view source, const char* key,
                                Users Model::*users) {
  // Reader holds source only as a view, which is enough because the reader does not outlive this
  // call.
  Reader r{source, {}};
  Model model;
  auto doc = r.parseObject(text);
  // When parseObject fails, readUsers is skipped and the reason is already set. A document without
  // the key passes and gives an empty board.
  if (!doc || !r.readUsers(*doc, key, model.*users)) {
    r.report();
    return std::nullopt;
  }
  return model;
}
}  // namespace

// The key here is "leaderboards", while the cached and served forms use "leader_boards". A
// document given to the wrong parser does not fail: its list is an unknown key there, and the
// result is an empty board.
std::optional<GenLeaderboardModel> parseGenLeaderboardModel(std::string_view text, std::string_view source) {
  return parseBoard(text, source, "leaderboards", &GenLeaderboardModel::leaderboards);
}

std::optional<EventLeaderboardModel> parseEventLeaderboardModel(std::string_view text, std::string_view source) {
  return parseBoard(text, source, "leader_boards", &EventLeaderboardModel::leader_boards);
}

std::optional<DataReponse> parseDataReponse(std::string_view text, std::string_view source) {
  return parseBoard(text, source, "leader_boards", &DataReponse::leader_boards);
}

// Strict about the entries, lenient about the envelope. With "success": true and "code": "200",
// both keep their initial values, "" and 0, and the board is still read. A reply without "data"
// succeeds with no entries, so callers that need a board must check for an empty list.
std::optional<ResponseAPI> parseResponseAPI(std::string_view text, std::string_view source) {
  Reader r{source, {}};
  ResponseAPI model;
  auto doc = r.parseObject(text);
  bool ok = bool(doc);
  if (ok) {
    // The game never looks at `success` or `code`; a server that sends them as a boolean or as
    // text must not cost the player the leaderboard, so an unexpected type there is ignored.
    if (auto s = doc->find("success"); s != doc->end() && s->is_string()) model.success = s->get<std::string>();
    if (auto c = doc->find("code"); c != doc->end()) {
      // The result of asInt is used directly, without readInt, because readInt would record a
      // failure for a code of another type.
      if (auto v = Reader::asInt(*c)) model.code = *v;
    }
    auto data = doc->find("data");
    if (data != doc->end()) {
      if (!data->is_object()) ok = r.fail("\"data\" is not an object");
      else ok = r.readUsers(*data, "leader_boards", model.data.leader_boards);
    }
  }
  if (!ok) {
    r.report();
    return std::nullopt;
  }
  return model;
}

std::string toJson(const GenLeaderboardModel& model) {
  return dump(ordered{{"leaderboards", usersJson(model.leaderboards)}});
}

std::string toJson(const EventLeaderboardModel& model) {
  return dump(ordered{{"leader_boards", usersJson(model.leader_boards)}});
}

std::string toJson(const DataReponse& model) { return dump(ordered{{"leader_boards", usersJson(model.leader_boards)}}); }

// success is written as text even when empty, which is the type parseResponseAPI takes it back as.
std::string toJson(const ResponseAPI& model) {
  return dump(ordered{{"success", model.success},
                      {"code", model.code},
                      {"data", ordered{{"leader_boards", usersJson(model.data.leader_boards)}}}});
}

}  // namespace stylora
