#pragma once
// The balance report's chart: win rate and coins per match over the matches, one line per skill
// style, as a PNG.
#include <filesystem>
#include <string>

#include "game/judging/balance/BalanceReport.h"

namespace stylora::balance {

// False, with the reason in `error`, when the file cannot be written.
bool writeBalancePlot(const Report& report, const std::filesystem::path& file, std::string& error);

}  // namespace stylora::balance
