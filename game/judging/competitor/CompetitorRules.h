#pragma once
// How the bot competitor chooses its outfit, as plain functions over the match's item lists. The
// match screen calls them through CompetitorModel; a balance simulator can call them directly.
//
// A choice is a list of picks (type -> index into that type's list, and the type the pick is scored
// under) plus the types that were marked "still to be drawn". Random draws use eng::random().
#include <functional>
#include <map>
#include <vector>

#include "game/data/catalog/CatalogIndex.h"
#include "game/data/catalog/Records.h"

namespace stylora::competitor {

using ItemLists = std::map<int, std::vector<Item>>;

struct Pick {
  int type = 0;       // the type whose renderer shows the item
  int index = -1;     // index in lists[type]; -1 = nothing
  int scoreType = 0;  // the type the score is reported under (Accessory for its sub-types)
  bool operator==(const Pick&) const = default;
};

struct Choice {
  std::vector<Pick> picks;    // in the order they were made (and reported)
  std::vector<int> toDraw;    // types marked still to be drawn, in order
};

// An item's score: the score of its first style (0 without one).
float itemScore(const Item& item);

// Forced win: for every type of `typeList` the player wears, the first item of the list scoring no
// higher than the player's and with another id, else the player's own. A player's item that is not
// in the type's list leaves the type empty.
Choice forcedWinChoice(const std::vector<Types>& typeList, const ItemLists& lists,
                       const std::function<int(int type)>& playerItem);

struct NormalRuleInput {
  const std::vector<int>* filterTypes = nullptr;  // the task's types, in order
  std::vector<int> accessorySubTypes;             // the competitor's Accessory sub-items, in order
  const TypeIndex* typeData = nullptr;
  const GroupTypeLevelIndex* typeLevels = nullptr;
  int winCount = 0;
  float randomFactor = 0.f;
};

// Normal rule: Accessory sub-types scored under Accessory (each overwrites the one before), the
// never-empty types 1, 2, 3, 4, 21, 22 drawn from 0..n-2, the others from -k..n-2 (negative =
// nothing), a type above the win count left empty. A sub-type listed beside Accessory is chosen
// once, through Accessory.
Choice normalChoice(const NormalRuleInput& in, const ItemLists& lists);

// The inclusive draw the rules use: a whole number in [lo, hi]; lo when hi < lo.
int drawInclusive(int lo, int hi);

// Clash resolution on the chosen indexes (type -> index, -1 none).
struct ClashResult {
  std::vector<int> hide;        // renderers to deactivate
  std::vector<int> zeroScores;  // competitor scores set to 0
};
ClashResult resolveClashes(std::map<int, int>& items, const std::vector<int>& filterTypes);

}  // namespace stylora::competitor
