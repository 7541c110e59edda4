/*
 * Holds the single hook table that all callers share, created with its hooks empty on first use.
 */
#include "game/match/flow/MatchSeams.h"

namespace stylora {

MatchSeams& matchSeams() {
  static MatchSeams seams;
  return seams;
}

}  // namespace stylora
