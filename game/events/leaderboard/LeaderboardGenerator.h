#pragma once
// Generates event leaderboards of 100 competitors: names taken in pool order from a random start,
// a random avatar each, and cumulative day scores. The game client can log one on start (isGen);
// the content server uses the same rules to create the board it serves for each event.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SingleInstance.h"
#include "game/events/leaderboard/EventLeaderboard.h"

namespace stylora {

// The first copy on a node is `instance`; the content server builds its own without a node.
class LeaderboardGenerator : public eng::SingleInstance<LeaderboardGenerator> {
public:
  static constexpr int kCompetitors = 100;

  std::vector<std::string> names;
  std::vector<std::string> avatars;
  bool isGen = true;
  int _minScoreInDay = 240;
  int _maxScoreInDay = 500;  // excluded
  int _numday = 7;

  // Pools default to the display names among the built-in resources and the nine avatar pictures.
  LeaderboardGenerator();
  LeaderboardGenerator(std::vector<std::string> namePool, std::vector<std::string> avatarPool);

  // Draws from `rng` when set, else from eng::random(). The generator does not own it.
  void setRandom(eng::Random* rng) { rng_ = rng; }

  // Builds a board and writes it to the debug log as "XXX JSON LEADERBOARD: " + its generated form.
  GenLeaderboardModel GeneratorJsonLeaderboard(int numDay, int maxScoreInDay);
  // The same board without the log line.
  GenLeaderboardModel Generate(int numDay, int maxScoreInDay, eng::Random& rng) const;

  void onStart() override;
  void fields(eng::FieldList& f) override;

  static void registerType();
  static const std::vector<std::string>& defaultAvatars();
  // The display-name pool built into the program (the names file the build reads), used when no
  // display-name file can be read: enough distinct names that a board never repeats one.
  static const std::vector<std::string>& fallbackNames();
  // A JSON array of names; nullopt (with a log line) when the file is missing or malformed.
  static std::optional<std::vector<std::string>> readNamesFile(const std::filesystem::path& file);
  // The built-in resource "names/display_names", else fallbackNames() with a log line.
  static std::vector<std::string> defaultNames();

private:
  eng::Random* rng_ = nullptr;
};

}  // namespace stylora
