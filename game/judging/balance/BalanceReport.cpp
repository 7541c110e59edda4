/*
 * Adds up simulated matches per skill style and prints the totals as text or CSV. summarize feeds
 * each match of a style to its band's row and to the style's overall row, then derives unlock
 * times and per-match averages. The two formatters only read the finished Report. A style's unlock
 * results match Report::unlocks by index, so that list must be sorted before they are gathered and
 * keep its order afterwards.
 */
#include "game/judging/balance/BalanceReport.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace stylora::balance {

// The mean run length is the sum over k of the chance that match k is still needed, and the win
// rate is one over that mean. With a win probability of -1, no weight and an unforced chance of
// 0.5, the sum 1 + 0.5 + 0.25 + ... tends to 2, so the rate is 0.5.
double controlledWinRate(int winProbility, int winWeight, double unforcedWin) {
  unforcedWin = std::clamp(unforcedWin, 0.0, 1.0);
  double waiting = 1.0;  // chance that the k-th match after a win is still played without a win
  double meanLength = 0.0;
  // The cap ends the loop where a win never becomes likely, as with a negative probability, no
  // weight and an unforced chance of 0.
  for (long k = 0; k < 1'000'000 && waiting > 1e-12; ++k) {
    meanLength += waiting;
    double p = double(winProbility) + double(k) * double(winWeight);
    // A draw from 0 to 100 has 101 outcomes, and p + 1 of them are at or below p: p = 50 gives
    // 51/101, p = 100 or more gives 1, and p = -1 or less gives 0.
    double forced = std::clamp(p + 1.0, 0.0, 101.0) / 101.0;
    double win = forced + (1.0 - forced) * unforcedWin;
    waiting *= 1.0 - win;
  }
  // When the cap was reached with waiting still above the limit, the mean is not settled and the
  // rate is given as 0.
  return waiting > 1e-12 ? 0.0 : 1.0 / meanLength;
}

namespace {

// The flags add as 0 or 1. A forced win counts in `wins` but not in `unforcedWins`, so the
// unforced rate can be taken over matches minus forced ones.
void add(BandStats& b, const MatchResult& m) {
  ++b.matches;
  b.wins += m.won;
  b.forced += m.forced;
  b.unforcedWins += m.won && !m.forced;
  b.coins += m.baseCoins + m.bonusCoins;
  b.bonusCoins += m.bonusCoins;
  b.coinsSpent += m.coinsSpent;
  b.itemsBought += m.itemsBought;
  b.undressed += !m.dressed;
}

std::string percent(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f%%", v * 100.0);
  return buf;
}

std::string fixed(double v, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// An upper bound of 99999 or more is printed as open: 10 to 20 gives "10-20", 30 to 99999 gives
// "30-".
std::string bandLabel(const BandStats& b) {
  if (b.bandId == 0) return "none";
  return std::to_string(b.from) + "-" + (b.to >= 99999 ? std::string("") : std::to_string(b.to));
}

// One line of left-aligned columns.
std::string row(const std::vector<std::string>& cells, const std::vector<int>& widths) {
  std::string out;
  for (size_t i = 0; i < cells.size(); ++i) {
    std::string c = cells[i];
    // The last cell is never padded. A cell longer than its column is not cut; it pushes the rest
    // of its line to the right.
    if (i + 1 < cells.size() && int(c.size()) < widths[i]) c.resize(size_t(widths[i]), ' ');
    out += c;
    if (i + 1 < cells.size()) out += ' ';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out + "\n";
}

// Quotes a cell only when it holds a comma, a quote or a line break, and doubles the inner quotes,
// so a name cannot shift the columns after it.
std::string csvCell(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

}  // namespace

// `options` should be the ones the runs were played with: its styles drive the loop, and runs of a
// style not listed there are left out.
Report summarize(const std::vector<PlayerRun>& runs, const SimSettings& settings, const SimOptions& options) {
  Report report;
  report.options = options;
  // A group at level 0 or below needs no wins, so there is nothing to reach and it gets no row.
  if (settings.typeLevels)
    for (const auto& [id, g] : *settings.typeLevels)
      if (g.level > 0) report.unlocks.push_back({"type", g.name, g.level});
  if (settings.topicLevels)
    for (const auto& [id, g] : *settings.topicLevels)
      if (g.level > 0) report.unlocks.push_back({"topic", g.name, g.level});
  if (settings.levelUnlockDailySpin > 0) report.unlocks.push_back({"feature", "Daily spin", settings.levelUnlockDailySpin});
  if (settings.levelUnlockEvent > 0) report.unlocks.push_back({"feature", "Events", settings.levelUnlockEvent});
  auto rank = [](const std::string& kind) { return kind == "type" ? 0 : kind == "topic" ? 1 : 2; };
  // The stable sort keeps the settings' order among unlocks equal in both wins and kind.
  std::stable_sort(report.unlocks.begin(), report.unlocks.end(), [&](const Unlock& a, const Unlock& b) {
    if (a.wins != b.wins) return a.wins < b.wins;
    return rank(a.kind) < rank(b.kind);
  });

  for (SkillStyle style : options.styles) {
    StyleSummary s;
    s.style = style;
    std::map<int, BandStats> byBand;
    std::vector<long> reached(report.unlocks.size(), 0), matchesToReach(report.unlocks.size(), 0);
    std::vector<double> wins, coins;
    for (const PlayerRun& run : runs) {
      if (run.style != style) continue;
      ++s.players;
      // Grows to the longest run seen, so index i holds the sums of match i + 1 over the style's
      // players.
      if (wins.size() < run.matches.size()) {
        wins.resize(run.matches.size(), 0.0);
        coins.resize(run.matches.size(), 0.0);
      }
      std::vector<bool> got(report.unlocks.size(), false);
      for (size_t i = 0; i < run.matches.size(); ++i) {
        const MatchResult& m = run.matches[i];
        // The row is created zeroed at a band's first match, so a band nobody played in gets no
        // row.
        add(byBand[m.bandId], m);
        add(s.all, m);
        wins[i] += m.won;
        coins[i] += m.baseCoins + m.bonusCoins;
        // Unlocks are tested against the count after this match. If the third win comes in match
        // 5, an unlock at 3 wins adds 5 to its sum; `got` then keeps later matches of that player
        // from counting again.
        int after = m.winsBefore + (m.won ? 1 : 0);
        for (size_t u = 0; u < report.unlocks.size(); ++u)
          if (!got[u] && after >= report.unlocks[u].wins) {
            got[u] = true;
            ++reached[u];
            matchesToReach[u] += m.match;
          }
      }
    }
    report.totalMatches += s.all.matches;
    // Takes the row by value, so the measured counts are copied before the band's data is filled
    // in. Without a band, or without an unforced match, controlRate keeps its -1.
    auto fill = [&](BandStats b, const GroupTaskLevel* band) {
      if (band) {
        b.bandId = band->id;
        b.from = band->from;
        b.to = band->to;
        if (b.anyUnforced()) b.controlRate = controlledWinRate(band->winProbility, band->winWeight, b.unforcedWinRate());
      }
      s.bands.push_back(b);
    };
    // Walks the settings rather than byBand to keep the settings' band order.
    if (settings.bands)
      for (const auto& [id, band] : *settings.bands)
        if (auto it = byBand.find(id); it != byBand.end()) fill(it->second, &band);
    if (auto it = byBand.find(0); it != byBand.end()) fill(it->second, nullptr);
    // The mean covers only players who got there: arrivals at matches 5 and 8 give 13 / 2 = 6.5.
    // With none it is 0, and the formatters check `players` before showing it.
    for (size_t u = 0; u < report.unlocks.size(); ++u)
      s.unlocks.push_back({int(reached[u]), reached[u] ? double(matchesToReach[u]) / double(reached[u]) : 0.0});
    for (size_t i = 0; i < wins.size(); ++i) {
      s.winRateByMatch.push_back(s.players ? wins[i] / s.players : 0.0);
      s.coinsByMatch.push_back(s.players ? coins[i] / s.players : 0.0);
    }
    report.styles.push_back(std::move(s));
  }
  return report;
}

std::string formatText(const Report& r) {
  std::string out;
  auto count = [](long n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); };
  out += "Balance: " + count(long(r.options.styles.size()), "skill style", "skill styles") + " x " +
         count(r.options.players, "player", "players") + " x " + count(r.options.matches, "match", "matches") + " = " +
         count(r.totalMatches, "match", "matches") + ", seed " + std::to_string(r.options.seed);
  if (r.options.adShare > 0) out += ", multiplier ad watched " + percent(r.options.adShare) + " of the time";
  out += "\n\nBy difficulty band (the win count a match starts with):\n";
  // One width per column, shared by the heading and the data rows, so a new column needs an entry
  // here and a cell in both.
  const std::vector<int> w{9, 7, 8, 9, 7, 14, 15, 12, 11};
  out += row({"style", "wins", "matches", "win rate", "forced", "unforced wins", "control's rate", "coins/match",
              "spent/match"},
             w);
  long undressed = 0;
  for (const StyleSummary& s : r.styles) {
    auto line = [&](const BandStats& b, const std::string& label) {
      // A missing rate shows as a dash for a band; the "all" and "none" rows, which have no
      // control settings of their own, leave that cell blank.
      out += row({std::string(styleName(s.style)), label, std::to_string(b.matches), percent(b.winRate()),
                  percent(b.forcedShare()), b.anyUnforced() ? percent(b.unforcedWinRate()) : std::string("-"),
                  b.controlRate < 0 ? std::string(b.bandId ? "-" : "") : percent(b.controlRate),
                  fixed(b.coinsPerMatch(), 1),
                  fixed(b.spentPerMatch(), 1)},
                 w);
    };
    for (const BandStats& b : s.bands) line(b, bandLabel(b));
    line(s.all, "all");
    undressed += s.all.undressed;
  }
  if (!r.unlocks.empty()) {
    out += "\nUnlocks: matches played up to the unlocking win (mean over the players who got there)\n";
    std::vector<int> uw{24, 5};
    std::vector<std::string> head{"unlock", "wins"};
    for (const StyleSummary& s : r.styles) {
      head.push_back(std::string(styleName(s.style)));
      uw.push_back(16);
    }
    out += row(head, uw);
    for (size_t u = 0; u < r.unlocks.size(); ++u) {
      std::vector<std::string> cells{r.unlocks[u].kind + " " + r.unlocks[u].name, std::to_string(r.unlocks[u].wins)};
      for (const StyleSummary& s : r.styles) {
        const UnlockReach& reach = s.unlocks[u];
        std::string players = "(" + std::to_string(reach.players) + "/" + std::to_string(s.players) + ")";
        // Reads as "6.5 (2/20)" when 2 of 20 players got there, or "- (0/20)" when none did.
        cells.push_back(reach.players ? fixed(reach.meanMatches, 1) + " " + players : "- " + players);
      }
      out += row(cells, uw);
    }
  }
  if (undressed > 0)
    out += "\nWarning: " + std::to_string(undressed) +
           " looks did not meet the submit rule (no free dress, top and bottom, or make-up in the open tabs).\n";
  return out;
}

std::string formatCsv(const Report& r) {
  std::string out = "style,band_id,band_from,band_to,matches,wins,win_rate,forced_share,unforced_win_rate,"
                    "control_rate,coins_per_match,bonus_coins,coins_spent,items_bought\n";
  for (const StyleSummary& s : r.styles) {
    auto line = [&](const BandStats& b, const std::string& id) {
      // Rates are fractions here, not percentages, and a rate that was not measured is an empty
      // cell, so it cannot be mistaken for 0. The cells must stay in the order of the heading
      // above.
      out += std::string(styleName(s.style)) + "," + id + "," + (id == "all" ? "" : std::to_string(b.from)) + "," +
             (id == "all" ? "" : std::to_string(b.to)) + "," + std::to_string(b.matches) + "," + std::to_string(b.wins) +
             "," + fixed(b.winRate(), 4) + "," + fixed(b.forcedShare(), 4) + "," + (b.anyUnforced() ? fixed(b.unforcedWinRate(), 4) : std::string("")) + "," +
             (b.controlRate < 0 ? std::string("") : fixed(b.controlRate, 4)) + "," + fixed(b.coinsPerMatch(), 2) + "," +
             std::to_string(b.bonusCoins) + "," + std::to_string(b.coinsSpent) + "," + std::to_string(b.itemsBought) +
             "\n";
    };
    for (const BandStats& b : s.bands) line(b, std::to_string(b.bandId));
    line(s.all, "all");
  }
  out += "\nstyle,unlock_kind,unlock,wins,players_reached,players,mean_matches\n";
  // Only the unlock's name is quoted when needed, since it can come from the settings; kinds and
  // style names are fixed words.
  for (const StyleSummary& s : r.styles)
    for (size_t u = 0; u < r.unlocks.size(); ++u)
      out += std::string(styleName(s.style)) + "," + r.unlocks[u].kind + "," + csvCell(r.unlocks[u].name) + "," +
             std::to_string(r.unlocks[u].wins) + "," + std::to_string(s.unlocks[u].players) + "," +
             std::to_string(s.players) + "," + (s.unlocks[u].players ? fixed(s.unlocks[u].meanMatches, 2) : "") + "\n";
  return out;
}

}  // namespace stylora::balance
