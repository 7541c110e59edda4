#pragma once
// What the balance simulator's runs add up to, per skill style and difficulty band, and the two
// ways it is printed (an aligned text report and CSV).
#include <string>
#include <vector>

#include "game/judging/balance/BalanceSim.h"

namespace stylora::balance {

// The long-run win rate the win-rate control gives a player who wins an unforced match with
// chance `unforcedWin`: after a win the stored probability is `winProbility`, each loss adds
// `winWeight`, and a draw from 0 to 100 at or below it forces the win. The mean length of a run
// from one win to the next is summed until the chance of still waiting is negligible.
double controlledWinRate(int winProbility, int winWeight, double unforcedWin);

struct BandStats {
  int bandId = 0;  // 0: the matches no band matched
  int from = 0, to = 0;
  long matches = 0;
  long wins = 0;
  long forced = 0;
  long unforcedWins = 0;  // wins of the matches that were not forced
  long coins = 0;         // base and bonus coins
  long bonusCoins = 0;
  long coinsSpent = 0;    // on items bought before dressing
  long itemsBought = 0;
  long undressed = 0;     // looks that did not meet the submit rule
  // The control's long-run rate for this band's settings and the measured unforced chance (the
  // band's own win probability and weight); -1 for the overall row and for a band whose every
  // match was forced, where no unforced chance was seen.
  double controlRate = -1.0;

  double winRate() const { return matches ? double(wins) / double(matches) : 0.0; }
  double forcedShare() const { return matches ? double(forced) / double(matches) : 0.0; }
  bool anyUnforced() const { return matches > forced; }
  double unforcedWinRate() const {
    long unforced = matches - forced;
    return unforced ? double(unforcedWins) / double(unforced) : 0.0;
  }
  double coinsPerMatch() const { return matches ? double(coins) / double(matches) : 0.0; }
  double spentPerMatch() const { return matches ? double(coinsSpent) / double(matches) : 0.0; }
};

// An unlock along the win count: an item-type group, a topic group, or a feature (the daily spin,
// events) that opens at a win count.
struct Unlock {
  std::string kind;  // "type", "topic" or "feature"
  std::string name;
  int wins = 0;  // the win count that unlocks it
};

struct UnlockReach {
  int players = 0;        // players of the style who got there within their matches
  double meanMatches = 0; // matches those players played up to and including the unlocking win
};

struct StyleSummary {
  SkillStyle style = SkillStyle::Best;
  int players = 0;
  std::vector<BandStats> bands;  // in the settings' band order, then "no band"
  BandStats all;
  std::vector<UnlockReach> unlocks;  // one per Report::unlocks entry
  // Per match number (index 0 is each player's first match), averaged over the players.
  std::vector<double> winRateByMatch;
  std::vector<double> coinsByMatch;
};

struct Report {
  SimOptions options;
  long totalMatches = 0;
  std::vector<Unlock> unlocks;  // by wins; types, then topics, then features at equal wins
  std::vector<StyleSummary> styles;
};

Report summarize(const std::vector<PlayerRun>& runs, const SimSettings& settings, const SimOptions& options);

std::string formatText(const Report& report);
// Two tables, a blank line between them: one row per style and band, then one per style and
// unlock.
std::string formatCsv(const Report& report);

}  // namespace stylora::balance
