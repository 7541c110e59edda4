/*
 * Builds boards of made-up competitors from a pool of names and a pool of avatars. The default
 * name pool comes from a resource, or from the list compiled into the program when that cannot be
 * used. Generate does the drawing and changes no member; GeneratorJsonLeaderboard chooses the
 * random source, calls it and logs the result, and onStart runs that when isGen is set.
 */
#include "game/events/leaderboard/LeaderboardGenerator.h"

#include <set>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/scene/ComponentRegistry.h"

namespace stylora {


namespace {

// All or nothing: one entry that is not text discards the whole list. An empty list counts as a
// failure too, so that defaultNames goes on to the built-in pool instead of leaving the generator
// without names.
std::optional<std::vector<std::string>> namesFromJson(std::string_view text, std::string_view source) {
  nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) {
    eng::logWarning("Display names in ", source, " are not a JSON list");
    return std::nullopt;
  }
  std::vector<std::string> out;
  out.reserve(doc.size());
  for (const auto& n : doc) {
    if (!n.is_string()) {
      eng::logWarning("Display names in ", source, " hold an entry that is not text");
      return std::nullopt;
    }
    out.push_back(n.get<std::string>());
  }
  if (out.empty()) {
    eng::logWarning("Display names in ", source, " are empty");
    return std::nullopt;
  }
  return out;
}

}  // namespace

LeaderboardGenerator::LeaderboardGenerator() : names(defaultNames()), avatars(defaultAvatars()) {}

LeaderboardGenerator::LeaderboardGenerator(std::vector<std::string> namePool, std::vector<std::string> avatarPool)
    : names(std::move(namePool)), avatars(std::move(avatarPool)) {}

const std::vector<std::string>& LeaderboardGenerator::defaultAvatars() {
  static const std::vector<std::string> avatars = {"blank-picture-holder", "Layer-1", "Layer-3", "Layer-4", "Layer-5",
                                                   "Layer-6", "Layer-8", "Layer-9", "Layer-10"};
  return avatars;
}

const std::vector<std::string>& LeaderboardGenerator::fallbackNames() {
  // assets/names/display_names.txt, one name a line, as the build read it.
  static const std::vector<std::string> names = [] {
    // The include stands inside the initializer and supplies the text itself, which is why the
    // semicolon follows on its own line.
    static constexpr std::string_view kPool =
#include "DisplayNames.inc"
        ;
    std::vector<std::string> out;
    // The views point into kPool, which is static, so they stay valid while the loop shortens
    // rest.
    std::set<std::string_view> seen;
    std::string_view rest = kPool;
    while (!rest.empty()) {
      size_t end = rest.find('\n');
      // Without a final newline, find returns npos: substr then takes all that is left, and rest
      // becomes empty, which ends the loop. "Ann\r\nBo " gives "Ann" and "Bo".
      std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
      // A name twice would stand twice on one board.
      if (!line.empty() && seen.insert(line).second) out.emplace_back(line);
    }
    return out;
  }();
  return names;
}

std::optional<std::vector<std::string>> LeaderboardGenerator::readNamesFile(const std::filesystem::path& file) {
  auto text = eng::readFileText(file);
  if (!text) {
    eng::logWarning("No display names at ", file.string());
    return std::nullopt;
  }
  return namesFromJson(*text, file.string());
}

std::vector<std::string> LeaderboardGenerator::defaultNames() {
  // A missing resource and an unusable one both fall through to the warning below.
  if (auto text = eng::readResourceText("names/display_names")) {
    if (auto names = namesFromJson(*text, "names/display_names")) return *names;
  }
  eng::logWarning("Display names unavailable, leaderboards use the ", fallbackNames().size(), " built-in names");
  return fallbackNames();
}

// Draws from rng in a fixed order: the start name, then for each competitor the day gains followed
// by the avatar. Reordering the draws would give a different board for the same sequence of random
// numbers.
GenLeaderboardModel LeaderboardGenerator::Generate(int numDay, int maxScoreInDay, eng::Random& rng) const {
  GenLeaderboardModel board;
  if (names.empty()) {
    // Without names there is nothing to rank against; an empty board is what a failed fetch gives too.
    eng::logError("LeaderboardGenerator has no names, no leaderboard generated");
    return board;
  }
  const int count = int(names.size());
  // The start never falls on the last name; the sequence wraps to the first.
  int index = rng.range(0, count - 1);
  board.leaderboards.reserve(kCompetitors);
  for (int i = 0; i < kCompetitors; ++i) {
    GenUserModel user;
    user.name = names[size_t(index)];
    // From index 1 in a pool of three, the names run 1, 2, 0, 1 and so on. A board is therefore
    // free of repeats only when the pool holds at least kCompetitors distinct names.
    index = (index + 1) % count;
    int sum = 0;
    for (int day = 0; day < numDay; ++day) {
      // Gains add up over the days: draws of 300, 250 and 499 are stored as 300, 550 and 1049.
      // With numDay 0 the list stays empty.
      sum += rng.range(_minScoreInDay, maxScoreInDay);
      user.scores.push_back(sum);
    }
    // The upper bound is excluded, so the size itself is never used as an index. Avatars may
    // repeat, and with an empty pool the text stays empty and no number is drawn.
    if (!avatars.empty()) user.avatar = avatars[size_t(rng.range(0, int(avatars.size())))];
    board.leaderboards.push_back(std::move(user));
  }
  return board;
}

GenLeaderboardModel LeaderboardGenerator::GeneratorJsonLeaderboard(int numDay, int maxScoreInDay) {
  GenLeaderboardModel board = Generate(numDay, maxScoreInDay, rng_ ? *rng_ : eng::random());
  // The JSON text is built before the log call, whatever becomes of the line.
  eng::logDebug("XXX JSON LEADERBOARD: ", toJson(board));
  return board;
}

void LeaderboardGenerator::onStart() {
  // The returned board is dropped here; the log line is the only result.
  if (isGen) GeneratorJsonLeaderboard(_numday, _maxScoreInDay);
}

void LeaderboardGenerator::fields(eng::FieldList& f) {
  f("names", names);
  f("avatars", avatars);
  f("isGen", isGen);
  f("_minScoreInDay", _minScoreInDay);
  f("_maxScoreInDay", _maxScoreInDay);
  f("_numday", _numday);
}

void LeaderboardGenerator::registerType() { eng::registerComponentType<LeaderboardGenerator>("LeaderboardGenerator"); }

}  // namespace stylora
