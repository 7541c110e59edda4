#pragma once
// The wardrobe's rules on item lists, as plain functions: the match screen, the tests and a balance
// simulator all call these, so a price or a shuffle is computed the same way everywhere.
//
// The lists are the wardrobe's own copy of the loaded catalog (type id -> items in display order);
// nothing here touches the loader's lists.
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "game/data/catalog/Records.h"

namespace stylora::wardrobe {

using ItemLists = std::map<int, std::vector<Item>>;

// The two price settings, as read from remote settings.
struct PriceSettings {
  float itemSoftPriceRatio = 1.f;
  float changeFreeItemPrice = 0.f;
};

// Settings that would make a price negative or meaningless fall back to neutral values: a ratio
// that is not a positive finite number is 1, a free price that is negative or not finite is 0.
// A negative price would pay the player for buying.
PriceSettings safePriceSettings(PriceSettings s);

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 7.5 -> 8), saturated to int.
int roundHalfEven(double x);

// One catalog price as the match shows it (price < 1: the free price; coins: round-to-5 of
// ratio x price; cash: ratio x price rounded half to even). A locked price stays locked: at
// least 1 once converted.
int convertPrice(int price, int priceUnit, PriceSettings settings);

// The ids of the "removedItem" setting: comma-separated whole numbers; pieces that are not whole
// numbers (blank, "x", "3.5") are skipped.
std::vector<int> parseRemovedItems(std::string_view setting);

// The lists of the catalog, in the catalog's type order (`order` receives that order).
ItemLists copyItemLists(const ItemData& data, std::vector<int>* order = nullptr);
void convertPrices(ItemLists& lists, PriceSettings settings);
void dropItems(ItemLists& lists, const std::vector<int>& ids);
void dropNotFittingModel(ItemLists& lists, int modelID);
// Items above the win count are not offered, except those the player owns: a chest prize above
// the win count stays wearable.
void dropUnreachable(ItemLists& lists, int winCount, const std::vector<int>& owned);
// Owned items: price 0 and level 0.
void applyOwned(ItemLists& lists, const std::vector<int>& owned);
// Hired items: price -1, unless the item is owned (a hire never re-locks or shadows ownership).
void applyHired(ItemLists& lists, const std::vector<int>& hired, const std::vector<int>& owned);
// Every item free (the guided first match).
void makeAllFree(ItemLists& lists);

// What a match's lists are built from, beside the loaded catalog.
struct MatchListInput {
  PriceSettings prices;
  std::string_view removedItems;  // the "removedItem" setting
  int modelID = 1;
  int winCount = 0;
  std::vector<int> owned;
  bool tutorial = false;  // the guided first match: everything free
  int playedCount = 0;    // "NUMBER_MATCH_PLAYED_COUNT"
  SortItemData sort{3, 2};
};
// The lists a match opens with, before ownership and hires are applied: the wardrobe's own copy
// with converted prices, removed, other-model and unreachable items dropped, then shuffled.
ItemLists buildMatchLists(const ItemData& data, const MatchListInput& in, std::vector<int>* order = nullptr);

// Submit needs the model dressed (a dress, or a top and a bottom) and some make-up on; `worn`
// answers whether the player wears an item of a type.
bool fullyDressed(const std::function<bool(int type)>& worn);
bool wearsMakeup(const std::function<bool(int type)>& worn);

// The match order of one type's list: the forced order (uniform shuffle, then the first
// `itemCount` free items met moved to the front, the rest after them in random order) while the
// played-match count is below sort level, otherwise a uniform shuffle. Uses eng::random().
std::vector<Item> shuffleType(const std::vector<Item>& list, bool forced, int itemCount);
// Every type except Accessory, in `order`.
void shuffleLists(ItemLists& lists, const std::vector<int>& order, int playedCount, SortItemData sort);

// World placement of an item authored at design pixel (px, py): face types read a four-times
// canvas. `fourTimes` comes from placedOnFourTimesCanvas.
bool placedOnFourTimesCanvas(int typeID, std::string_view category);
eng::Vec2 renderPosition(bool fourTimes, float px, float py);

}  // namespace stylora::wardrobe
