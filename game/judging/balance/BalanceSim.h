#pragma once
// The balance simulator: simulated players play whole matches through the game's own rules (match
// setup, the wardrobe's lists, scoring, the win-rate control, the competitor's outfit, the winner's
// counters and the payout) with no screen, so a designer sees what a settings change does to win
// rates, coins and unlock pace before shipping it.
//
// A player is a fresh profile: while it plays, the simulator owns the preference store (a memory
// store installed for each player) and the shared random stream (seeded per player, so one player's
// run does not depend on how many others ran before it).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/catalog/CatalogIndex.h"
#include "game/data/catalog/Records.h"
#include "game/data/profile/GameManager.h"
#include "game/match/wardrobe/WardrobeRules.h"

namespace stylora {
class FirebaseController;
class WinRateController;
class ScoreController;
}  // namespace stylora

namespace stylora::balance {

// How a simulated player dresses.
enum class SkillStyle {
  Best,      // the best-scoring free item of every open tab (never below the base look)
  Random,    // a random free item of every open tab
  Cheapest,  // only what submit asks for, the first free item of each strip
  Shopper,   // buys the better items it can afford before dressing as Best
};
inline constexpr SkillStyle kAllStyles[] = {SkillStyle::Best, SkillStyle::Random, SkillStyle::Cheapest,
                                            SkillStyle::Shopper};
std::string_view styleName(SkillStyle style);
std::optional<SkillStyle> styleFromName(std::string_view name);

// The content the players play on.
struct Catalog {
  TaskData taskData;                   // tasks and the type list
  std::map<int, ItemData> topicItems;  // topic id -> its item file
};
// The catalog built into the game (the resources in use). As in the game, tasks of a normal topic
// without an item file are left out. Nothing, with the reason in *error, when the task file is
// missing or broken.
std::optional<Catalog> builtInCatalog(std::string* error);

// The settings a simulation reads; settingsOf copies them from the settings holder after a read.
struct SimSettings {
  float lostPercentReward = 0.25f;
  std::shared_ptr<const GroupTaskLevelIndex> bands;
  std::shared_ptr<const GroupTypeLevelIndex> typeLevels;
  std::shared_ptr<const GroupTopicLevelIndex> topicLevels;
  std::shared_ptr<const TopicData> topics;
  wardrobe::PriceSettings prices;
  std::string removedItems;
  SortItemData sort{3, 2};
  int topicIdTutorial = 2;
  std::string country = "ALL";
  bool useOldFindCompetitor = true;
  bool topicDuplicate = false;
  int levelUnlockEvent = 0;
  int levelUnlockDailySpin = 7;
  ProfileSettings profile;
};
SimSettings settingsOf(const FirebaseController& settings);

// One played match.
struct MatchResult {
  int match = 0;       // 1 for a player's first match
  int winsBefore = 0;  // the win count the match was set up with
  int bandId = 0;      // the difficulty band of the match (0: none matched)
  int taskId = 0;
  int topicId = 0;
  bool dressed = true;  // the look met the submit rule (a dress or top and bottom, and make-up)
  bool forced = false;  // the win-rate control made it a forced win
  bool won = false;
  int playerScore = 0;
  int competitorScore = 0;
  int rewardValue = 0;  // the match's reward before the win or loss rule
  int baseCoins = 0;    // paid at the result
  int bonusCoins = 0;   // paid by the multiplier ad, when the player watched it
  int coinsSpent = 0;   // on items bought before dressing
  int cashSpent = 0;
  int itemsBought = 0;
};

struct PlayerRun {
  SkillStyle style = SkillStyle::Best;
  int player = 0;  // index among the players of its style
  std::vector<MatchResult> matches;
  int startCoins = 0;  // the balance of a new profile
  int endCoins = 0;    // the balance after the last match
};

struct SimOptions {
  int matches = 200;  // per player
  int players = 20;   // per style
  uint64_t seed = 1;
  std::vector<SkillStyle> styles{std::begin(kAllStyles), std::end(kAllStyles)};
  double adShare = 0.0;  // chance that a player watches the multiplier ad after a match
};

class Simulator {
public:
  Simulator(const Catalog& catalog, SimSettings settings, double adShare = 0.0);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // One new player's first `matches` matches; every draw comes from `seed`.
  PlayerRun play(SkillStyle style, int matches, uint64_t seed);

private:
  struct Hosts;
  struct TopicContent {
    const Topic* topic = nullptr;
    FactorIndex factors;
    const ItemData* items = nullptr;
  };
  MatchResult playMatch(SkillStyle style, int match);
  void shop(wardrobe::ItemLists& lists, const std::vector<int>& tabs, const TopicContent& content, MatchResult& r);
  const TopicContent* contentOf(int topicId);
  std::optional<Task> setUpTask();

  const Catalog& catalog_;
  SimSettings settings_;
  double adShare_;
  TypeIndex typeData_;
  std::vector<int> accessorySubTypes_;
  std::vector<Task> playableTasks_;
  std::map<int, TopicContent> topics_;
  std::unique_ptr<Hosts> hosts_;
};

// Every player of every style, in style order then player order.
std::vector<PlayerRun> simulate(const Catalog& catalog, const SimSettings& settings, const SimOptions& options);
// The seed of one player: runs with the same seed repeat player by player.
uint64_t playerSeed(uint64_t seed, SkillStyle style, int player);

}  // namespace stylora::balance
