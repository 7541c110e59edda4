/*
 * Builds the item lists of one match from the catalog and holds the small rules around them: price
 * rounding, what counts as dressed, where a picture is placed. buildMatchLists runs the list
 * passes in sequence over one ItemLists copy, which each pass edits in place. applyOwned and
 * applyHired are left to the caller and must come after price conversion, because convertPrice
 * would turn a hire's -1 into the free price.
 */
#include "game/match/wardrobe/WardrobeRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "game/data/catalog/TypeID.h"
#include "game/data/profile/GameManager.h"

namespace stylora::wardrobe {

namespace {
bool contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Casting a double outside the int range is undefined behaviour, so the value is clamped first;
// both int limits are exact as doubles. NaN would pass through the clamp, hence the separate test.
int saturate(double x) {
  if (std::isnan(x)) return 0;
  constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  return int(std::clamp(x, lo, hi));
}
}  // namespace

PriceSettings safePriceSettings(PriceSettings s) {
  if (!std::isfinite(s.itemSoftPriceRatio) || s.itemSoftPriceRatio <= 0.f) s.itemSoftPriceRatio = 1.f;
  if (!std::isfinite(s.changeFreeItemPrice) || s.changeFreeItemPrice < 0.f) s.changeFreeItemPrice = 0.f;
  return s;
}

int roundHalfEven(double x) {
  if (std::isnan(x)) return 0;
  // The bounds lie just outside the int range, so an infinite or huge input still ends at the int
  // limit: infinity becomes 2.2e9, then 2147483647.
  return saturate(std::nearbyint(std::clamp(x, -2.2e9, 2.2e9)));  // default rounding mode: to even
}

int convertPrice(int price, int priceUnit, PriceSettings settings) {
  PriceSettings s = safePriceSettings(settings);
  // This returns before the floor of 1 below, so a free item may stay at 0. For a priced cash
  // item, ratio 1.5 and price 5 give 7.5, shown as 8.
  if (price < 1) return roundHalfEven(s.changeFreeItemPrice);
  double scaled = double(s.itemSoftPriceRatio) * price;
  int converted = priceUnit == 1 ? GameManager::RoundToDivisible5(float(scaled)) : roundHalfEven(scaled);
  // A tiny ratio must not turn a locked item into a free (or paying) one.
  return std::max(converted, 1);
}

std::vector<int> parseRemovedItems(std::string_view setting) {
  std::vector<int> ids;
  size_t start = 0;
  // The last piece sets start to size + 1, which ends the loop. An empty setting runs once with an
  // empty piece and yields no ids.
  while (start <= setting.size()) {
    size_t end = setting.find(',', start);
    if (end == std::string_view::npos) end = setting.size();
    std::string_view piece = setting.substr(start, end - start);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    int id = 0;
    auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
    // The whole piece must be consumed and fit an int, so "12, 7x,9" gives 12 and 9, and an
    // overflowing number is skipped.
    if (!piece.empty() && ec == std::errc() && p == piece.data() + piece.size()) ids.push_back(id);
    start = end + 1;
  }
  return ids;
}

ItemLists copyItemLists(const ItemData& data, std::vector<int>* order) {
  ItemLists lists;
  for (const ItemType& t : data.types) {
    // A type listed twice in the catalog is merged: later items join the first list, and its id
    // enters the order once, at its first place.
    auto [it, fresh] = lists.emplace(t.type, t.items);
    if (!fresh) it->second.insert(it->second.end(), t.items.begin(), t.items.end());
    if (order && fresh) order->push_back(t.type);
  }
  return lists;
}

void convertPrices(ItemLists& lists, PriceSettings settings) {
  for (auto& [type, items] : lists)
    for (Item& item : items) item.price = convertPrice(item.price, item.price_unit, settings);
}

void dropItems(ItemLists& lists, const std::vector<int>& ids) {
  if (ids.empty()) return;
  for (auto& [type, items] : lists) std::erase_if(items, [&](const Item& i) { return contains(ids, i.id); });
}

void dropNotFittingModel(ItemLists& lists, int modelID) {
  // An item with an empty model list fits no model and is dropped. A type that loses all its items
  // stays in the map with an empty list.
  for (auto& [type, items] : lists) std::erase_if(items, [&](const Item& i) { return !contains(i.models, modelID); });
}

void dropUnreachable(ItemLists& lists, int winCount, const std::vector<int>& owned) {
  for (auto& [type, items] : lists)
    std::erase_if(items, [&](const Item& i) { return i.level_unlock > winCount && !contains(owned, i.id); });
}

void applyOwned(ItemLists& lists, const std::vector<int>& owned) {
  for (auto& [type, items] : lists)
    for (Item& i : items)
      if (contains(owned, i.id)) {
        i.price = 0;
        i.level_unlock = 0;
      }
}

void applyHired(ItemLists& lists, const std::vector<int>& hired, const std::vector<int>& owned) {
  for (auto& [type, items] : lists)
    for (Item& i : items)
      if (contains(hired, i.id) && !contains(owned, i.id)) i.price = -1;
}

void makeAllFree(ItemLists& lists) {
  for (auto& [type, items] : lists)
    for (Item& i : items) i.price = 0;
}

ItemLists buildMatchLists(const ItemData& data, const MatchListInput& in, std::vector<int>* order) {
  std::vector<int> catalogOrder;
  ItemLists lists = copyItemLists(data, &catalogOrder);
  convertPrices(lists, in.prices);
  dropItems(lists, parseRemovedItems(in.removedItems));
  dropNotFittingModel(lists, in.modelID);
  dropUnreachable(lists, in.winCount, in.owned);
  // Prices must be final before the shuffle, since the forced order picks out free items.
  if (in.tutorial) makeAllFree(lists);
  shuffleLists(lists, catalogOrder, in.playedCount, in.sort);
  if (order) *order = std::move(catalogOrder);
  return lists;
}

bool fullyDressed(const std::function<bool(int type)>& worn) {
  return worn(TypeID::DressSet) || (worn(TypeID::Top) && worn(TypeID::Bottom));
}

bool wearsMakeup(const std::function<bool(int type)>& worn) {
  using namespace TypeID;
  for (int t : {Hair, Blush, Lips, Lens, Eyebrows, Eyeshadow, Mascara})
    if (worn(t)) return true;
  return false;
}

std::vector<Item> shuffleType(const std::vector<Item>& list, bool forced, int itemCount) {
  return forced ? GameManager::ForceShufferArray(list, itemCount) : GameManager::ShufferArray(list);
}

void shuffleLists(ItemLists& lists, const std::vector<int>& order, int playedCount, SortItemData sort) {
  // With a sort level of 3, played counts 0, 1 and 2 get the forced order and 3 onwards the plain
  // shuffle.
  bool forced = playedCount < sort.level;
  // Follows the catalog order, not the map's sorted keys, so that order decides which list draws
  // random numbers first.
  for (int type : order) {
    if (type == TypeID::Accessory) continue;
    auto it = lists.find(type);
    if (it != lists.end()) it->second = shuffleType(it->second, forced, sort.itemCount);
  }
}

bool placedOnFourTimesCanvas(int typeID, std::string_view category) {
  return category == "make_up" || typeID == TypeID::Earrings || typeID == TypeID::Necklace ||
         typeID == TypeID::Facemask;
}

eng::Vec2 renderPosition(bool fourTimes, float px, float py) {
  if (fourTimes) {
    px *= 0.25f;
    py *= 0.25f;
  }
  // Design pixel (375, 667) is the world origin, 100 pixels make one unit and y is flipped: (475,
  // 567) lands at (1, 1). On the four-times canvas, (1500, 2668) is the origin.
  return {(px - 375.f) / 100.f, (667.f - py) / 100.f};
}

}  // namespace stylora::wardrobe
