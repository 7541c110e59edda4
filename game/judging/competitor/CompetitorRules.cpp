/*
 * Picks the competitor's item for each type and settles which of the mutually exclusive types
 * stay. Either forcedWinChoice or normalChoice turns the item lists into a Choice and leaves the
 * lists unchanged; resolveClashes then edits a type-to-index map in place and returns what to hide
 * and which scores to zero. Picks are indexes, so a list must keep its order for as long as a
 * Choice made from it is in use.
 */
#include "game/judging/competitor/CompetitorRules.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "game/data/catalog/TypeID.h"

namespace stylora::competitor {

namespace {
bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// An entry of -1 counts as absent, because clearing a type stores -1 and keeps the key.
int has(const std::map<int, int>& items, int type) {
  auto it = items.find(type);
  return it != items.end() && it->second >= 0;
}

bool neverEmpty(int type) {
  using namespace TypeID;
  return type == DressSet || type == Top || type == Bottom || type == Shoes || type == Lips || type == Mascara;
}
}  // namespace

float itemScore(const Item& item) { return item.styles.empty() ? 0.f : item.styles[0].score; }

// The engine's integer range leaves out its upper bound, hence hi + 1. For a one-item list a
// never-empty type asks for 0..-1 and gets 0, so that item is still chosen.
int drawInclusive(int lo, int hi) { return hi < lo ? lo : eng::random().range(lo, hi + 1); }

Choice forcedWinChoice(const std::vector<Types>& typeList, const ItemLists& lists,
                       const std::function<int(int type)>& playerItem) {
  Choice c;
  for (const Types& t : typeList) {
    int worn = playerItem ? playerItem(t.id) : 0;
    if (worn <= 0) continue;
    auto it = lists.find(t.id);
    if (it == lists.end()) continue;
    const auto& list = it->second;
    auto own = std::find_if(list.begin(), list.end(), [&](const Item& i) { return i.id == worn; });
    if (own == list.end()) continue;  // nothing to compare with: the type stays empty
    float ceiling = itemScore(*own);
    int pick = int(own - list.begin());
    // List order decides, not the closest score: with scores 5, 3, 4 and the player wearing the
    // last, the ceiling is 4 and index 1 is taken.
    for (size_t i = 0; i < list.size(); ++i)
      if (itemScore(list[i]) <= ceiling && list[i].id != worn) {
        pick = int(i);
        break;
      }
    c.toDraw.push_back(t.id);
    c.picks.push_back({t.id, pick, t.id});
  }
  return c;
}

Choice normalChoice(const NormalRuleInput& in, const ItemLists& lists) {
  Choice c;
  if (!in.filterTypes) return c;
  const auto& filter = *in.filterTypes;
  const bool accessoryListed = contains(filter, TypeID::Accessory);
  auto listOf = [&](int type) -> const std::vector<Item>* {
    auto it = lists.find(type);
    return it == lists.end() ? nullptr : &it->second;
  };
  // With 10 items and a factor of 0.5 the draw runs from -5 to 8: nine of the fourteen outcomes
  // pick an item, five leave the type empty.
  auto optionalDraw = [&](int n) { return drawInclusive(-int(in.randomFactor * float(n)), n - 2); };
  for (int type : filter) {
    if (type == TypeID::Accessory) {
      for (int sub : in.accessorySubTypes) {
        if (!contains(filter, sub)) continue;
        c.toDraw.push_back(sub);
        const auto* list = listOf(sub);
        if (!list || list->empty()) continue;
        int index = optionalDraw(int(list->size()));
        if (index >= 0) c.picks.push_back({sub, index, TypeID::Accessory});
      }
      continue;
    }
    if (accessoryListed && in.typeData) {
      // Chosen above, with the Accessory sub-items.
      const Types* t = in.typeData->find(type);
      if (t && t->parent_id == TypeID::Accessory && contains(in.accessorySubTypes, type)) continue;
    }
    // Marked before the list and level checks, so a locked type is still in toDraw, just without a
    // pick.
    c.toDraw.push_back(type);
    const auto* list = listOf(type);
    if (!list) continue;
    int level = 0;
    if (in.typeData && in.typeLevels)
      if (const Types* t = in.typeData->find(type))
        if (const GroupTypeLevel* g = in.typeLevels->find(t->lv_unlock_id)) level = g->level;
    if (in.winCount < level) continue;
    if (list->empty()) continue;
    int n = int(list->size());
    int index = neverEmpty(type) ? drawInclusive(0, n - 2) : optionalDraw(n);
    if (index >= 0) c.picks.push_back({type, index, type});
  }
  return c;
}

ClashResult resolveClashes(std::map<int, int>& items, const std::vector<int>& filterTypes) {
  using namespace TypeID;
  ClashResult r;
  auto clear = [&](int type) { items[type] = -1; };
  bool dress = has(items, DressSet), top = has(items, Top);
  if (dress && top) {
    // A 1 keeps the dress; a 0 keeps the top and leaves the bottom as it was chosen.
    if (drawInclusive(0, 1) == 1) {
      r.hide.insert(r.hide.end(), {Top, Bottom});
      clear(Top);
      clear(Bottom);
      r.zeroScores.insert(r.zeroScores.end(), {Top, Bottom});
    } else {
      r.hide.push_back(DressSet);
      clear(DressSet);
      r.zeroScores.push_back(DressSet);
    }
  } else if (dress) {
    r.hide.insert(r.hide.end(), {Top, Bottom});
    clear(Top);
    clear(Bottom);
  } else if (top) {
    r.hide.push_back(DressSet);
    clear(DressSet);
  }
  int draw = drawInclusive(0, 1);  // always drawn, so the random sequence does not depend on the task
  if (contains(filterTypes, Facemask)) {
    // The mask stays only on a draw of 1 and then costs lips and blush; a draw of 0 removes even a
    // chosen mask.
    if (draw == 1 && has(items, Facemask)) {
      r.hide.insert(r.hide.end(), {Lips, Blush});
      clear(Lips);
      clear(Blush);
    } else {
      r.hide.push_back(Facemask);
      clear(Facemask);
    }
  }
  return r;
}

}  // namespace stylora::competitor
