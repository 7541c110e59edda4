/*
 * Turns the program's arguments into BalanceOptions and passes the setting overrides through the
 * game's own settings reader. parseBalanceArgs fills the caller's options as it goes, so after a
 * false answer they may be partly written. It keeps overrides as plain text; readSettings judges
 * them later against the built-in values, installs both on the service and lets the controller
 * read the result. Both stop at the first problem and describe it in `error`.
 */
#include "game/judging/balance/BalanceArgs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/config/RemoteConfig.h"
#include "engine/core/Log.h"
#include "game/data/settings/FirebaseController.h"

namespace stylora::balance {

namespace {

// from_chars accepts no leading blank or plus sign, and the end check refuses leftovers, so "12x"
// fails although 12 was read. `out` is written only on success.
template <class T>
bool wholeNumber(const std::string& text, T lo, T hi, T& out) {
  T v{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

// stod throws on text that is no number or is out of range, and both become false here. It also
// reads "inf" and "nan", hence the isfinite test. `out` may be overwritten even when the answer is
// false: "5x" stores 5 before the length check refuses it.
bool realNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  size_t used = 0;
  try {
    out = std::stod(text, &used);
  } catch (...) {
    return false;
  }
  return used == text.size() && std::isfinite(out);
}

// Only the first non-blank character decides, so a built-in value that is a bare number or word
// does not count as JSON.
bool looksLikeJson(const std::string& text) {
  size_t i = text.find_first_not_of(" \t\r\n");
  return i != std::string::npos && (text[i] == '[' || text[i] == '{');
}

}  // namespace

const char* balanceUsage() {
  return "usage: stylora-balance [--matches N] [--players P] [--seed S] [options]\n"
         "  Plays simulated players through the game's scoring, win-rate control, competitor and reward\n"
         "  rules and prints, per skill style and difficulty band, the win rate, the forced-win share and\n"
         "  the coins per match, and the matches it takes to reach each unlock.\n"
         "  --matches N          matches each player plays (default 200)\n"
         "  --players P          players of each skill style (default 20)\n"
         "  --seed S             seed of every draw; the same seed prints the same report (default 1)\n"
         "  --styles LIST        skill styles, comma-separated: best, random, cheapest, shopper\n"
         "                       (default all)\n"
         "  --ads SHARE          chance from 0 to 1 that a player watches the multiplier ad (default 0)\n"
         "  --setting KEY=VALUE  a remote setting's value for this run (repeatable), e.g.\n"
         "                       --setting lost_percent_reward=0.5\n"
         "  --csv                print CSV tables instead of the text report\n"
         "  --plot FILE.png      also draw win rate and coins over the matches per skill style\n"
         "  --resources DIR      the built-in resources (default: resources beside the executable)\n"
         "  --help               this text\n";
}

bool parseBalanceArgs(const std::vector<std::string>& args, BalanceOptions& out, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // Moves `i` onto the value, so the loop does not read it again as a flag. The next argument is
    // taken as it stands: in "--seed --csv" the seed's value is "--csv", which the number check
    // then refuses.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = flag + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (flag == "--help" || flag == "-h") {
      // Parsing goes on after the help flag, so a bad flag later in the list still makes the
      // answer false.
      out.help = true;
    } else if (flag == "--csv") {
      out.csv = true;
    } else if (flag == "--matches") {
      if (!value(v)) return false;
      if (!wholeNumber(v, 1, 10'000'000, out.sim.matches)) {
        error = "--matches takes a whole number from 1 to 10000000, not \"" + v + "\"";
        return false;
      }
    } else if (flag == "--players") {
      if (!value(v)) return false;
      if (!wholeNumber(v, 1, 1'000'000, out.sim.players)) {
        error = "--players takes a whole number from 1 to 1000000, not \"" + v + "\"";
        return false;
      }
    } else if (flag == "--seed") {
      if (!value(v)) return false;
      // T is named here because the bounds, an int 0 and a uint64_t maximum, would deduce two
      // different types.
      if (!wholeNumber<uint64_t>(v, 0, std::numeric_limits<uint64_t>::max(), out.sim.seed)) {
        error = "--seed takes a whole number of 0 or more, not \"" + v + "\"";
        return false;
      }
    } else if (flag == "--styles") {
      if (!value(v)) return false;
      // The list replaces the styles set so far, so a second --styles overrides the first. For
      // "best,random" the first comma is at 4, giving "best", and the search resumes at 5. A
      // trailing comma yields an empty name, which is refused as unknown.
      out.sim.styles.clear();
      size_t start = 0;
      while (true) {
        size_t comma = v.find(',', start);
        std::string name = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        auto style = styleFromName(name);
        if (!style) {
          error = "--styles: unknown skill style \"" + name + "\" (best, random, cheapest, shopper)";
          return false;
        }
        // A repeated style is dropped: "best,best" plays one group, and the first mention sets the
        // order in the report.
        if (std::find(out.sim.styles.begin(), out.sim.styles.end(), *style) == out.sim.styles.end())
          out.sim.styles.push_back(*style);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (flag == "--ads") {
      if (!value(v)) return false;
      double share = 0;
      if (!realNumber(v, share) || share < 0 || share > 1) {
        error = "--ads takes a share from 0 to 1, not \"" + v + "\"";
        return false;
      }
      out.sim.adShare = share;
    } else if (flag == "--setting") {
      if (!value(v)) return false;
      // Splits at the first equals sign, so the value may hold more of them: "a=b=c" gives key "a"
      // and value "b=c". An empty value passes here, an empty key does not.
      size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0) {
        error = "--setting takes KEY=VALUE, not \"" + v + "\"";
        return false;
      }
      out.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (flag == "--plot") {
      if (!value(v)) return false;
      if (v.size() < 5 || v.substr(v.size() - 4) != ".png") {
        error = "--plot takes a file name ending in .png, not \"" + v + "\"";
        return false;
      }
      out.plot = v;
    } else if (flag == "--resources") {
      if (!value(v)) return false;
      out.resources = v;
    } else {
      error = "unknown flag \"" + flag + "\" (see --help)";
      return false;
    }
  }
  // Every match is kept for the report: a run past this would take minutes and gigabytes.
  const int64_t total = int64_t(out.sim.matches) * out.sim.players * int64_t(out.sim.styles.size());
  // Checked after the loop because the three factors may come in any order. The product is 64-bit:
  // even 10,000,000 x 1,000,000 x 4 styles is 4e13 and fits.
  if (total > kMaxMatchesPerRun) {
    error = "at most " + std::to_string(kMaxMatchesPerRun) + " matches in one run (matches x players x styles), not " +
            std::to_string(total);
    return false;
  }
  return true;
}

// Every override is checked before the service is touched, so a refusal in the first loop installs
// nothing. A refusal after GetValue comes when the new values are already on the service.
bool readSettings(FirebaseController& fc, eng::RemoteConfig& service,
                  const std::vector<std::pair<std::string, std::string>>& overrides, std::string& error) {
  const auto defaults = fc.registeredDefaults();
  for (const auto& [key, text] : overrides) {
    auto known = defaults.find(key);
    if (known == defaults.end()) {
      error = "--setting: \"" + key + "\" is not a setting the game reads";
      return false;
    }
    double number = 0;
    // The built-in value's text decides the kind of setting: where it reads as a number, the
    // override must too.
    if (realNumber(known->second, number) && !realNumber(text, number)) {
      error = "--setting " + key + " takes a number (0 or 1 for a switch), not \"" + text + "\"";
      return false;
    }
    // Tests syntax only. JSON of the wrong shape passes here and is left to the reader below.
    if (looksLikeJson(known->second) && !nlohmann::json::accept(text)) {
      error = "--setting " + key + " takes JSON, and \"" + text + "\" does not parse";
      return false;
    }
  }
  service.setDefaults(defaults);
  for (const auto& [key, text] : overrides) service.setActivatedValue(key, text);
  // The controller keeps this address after the return, so the service must outlive its reads.
  fc.config = &service;
  // The reader logs a value it cannot use and keeps the built-in one: for a designer's override
  // that is an error, not a quiet fallback.
  std::string rejected;
  int sink = eng::addLogSink([&](eng::LogLevel level, std::string_view line) {
    if (level == eng::LogLevel::Error && rejected.empty()) rejected = std::string(line);
  });
  fc.GetValue();
  // The sink refers to the local `rejected`, so it must be gone before this function returns.
  eng::removeLogSink(sink);
  if (!rejected.empty()) {
    error = "--setting: " + rejected;
    return false;
  }
  return true;
}

}  // namespace stylora::balance
