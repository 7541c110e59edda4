// The competitor's choice rules as tables: forced win, the normal rule, the clashes.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Random.h"
#include "game/data/catalog/TypeID.h"
#include "game/judging/competitor/CompetitorRules.h"

namespace {

using namespace stylora;
using namespace stylora::competitor;
namespace T = stylora::TypeID;

// With a single style entry the item's score rests on one number, so the tables can be worked out
// by eye.
Item scored(int id, float score) {
  Item i;
  i.id = id;
  i.styles = {{1, score}};
  return i;
}

// The order of the pairs is kept, and it matters: forcedWinChoice gives its picks in type-list
// order, not in the order the player's items are named.
std::vector<Types> typeList(std::initializer_list<std::pair<int, int>> idParent) {
  std::vector<Types> out;
  for (auto [id, parent] : idParent) {
    Types t;
    t.id = id;
    t.parent_id = parent;
    t.lv_unlock_id = id;  // one unlock group per type in these tables
    out.push_back(t);
  }
  return out;
}

// For each type the player wears, the rule takes the first other item in the list that scores no
// higher than hers, and falls back on her own if there is none. First means first in the list, not
// closest in score: against dress 11 with score 5 it takes dress 12 with 2, though dress 14 with 3
// is nearer.
TEST(CompetitorForcedWin, OneStepWorseThanThePlayerPerType) {
  ItemLists lists;
  // Worked for dress 14, score 3: index 0 scores 5 and is passed over, index 1 scores 2 and is
  // taken. For dress 13, score 1, the others score 5, 2 and 3, so her own index 2 comes back.
  lists[T::DressSet] = {scored(11, 5), scored(12, 2), scored(13, 1), scored(14, 3)};
  lists[T::Shoes] = {scored(41, 4), scored(42, 4)};
  lists[T::Hat] = {scored(321, 1), scored(322, 3)};
  lists[T::Hair] = {scored(191, 2)};
  auto types = typeList({{T::DressSet, 0}, {T::Shoes, 0}, {T::Hair, 0}, {T::Hat, T::Accessory}});
  // A pick reads type, index in that type's list, type it is scored under. A hat keeps its own
  // type in the last place here, while normalChoice scores it under Accessory.
  struct Case {
    const char* name;
    std::map<int, int> worn;
    std::vector<Pick> picks;
  } cases[] = {
      {"wears nothing: nothing", {}, {}},
      {"first item of the list no better and not the same", {{T::DressSet, 14}}, {{T::DressSet, 1, T::DressSet}}},
      {"the lowest item: her own", {{T::DressSet, 13}}, {{T::DressSet, 2, T::DressSet}}},
      {"an equal score counts as no better", {{T::Shoes, 42}}, {{T::Shoes, 0, T::Shoes}}},
      {"a one-item list: her own", {{T::Hair, 191}}, {{T::Hair, 0, T::Hair}}},
      {"an accessory sub-type like any type", {{T::Hat, 322}}, {{T::Hat, 0, T::Hat}}},
      {"an item not in the list leaves the type empty", {{T::DressSet, 999}, {T::Shoes, 41}}, {{T::Shoes, 1, T::Shoes}}},
      {"in type-list order", {{T::Hat, 321}, {T::DressSet, 11}}, {{T::DressSet, 1, T::DressSet}, {T::Hat, 0, T::Hat}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The callback gives the id of the worn item, with 0 for a type she wears nothing on.
    Choice got = forcedWinChoice(types, lists, [&](int type) {
      auto it = c.worn.find(type);
      return it == c.worn.end() ? 0 : it->second;
    });
    EXPECT_EQ(got.picks, c.picks);
    std::vector<int> drawn;
    // Only types with a pick are to be drawn under this rule; normalChoice also marks types it
    // leaves empty.
    for (const Pick& p : c.picks) drawn.push_back(p.type);
    EXPECT_EQ(got.toDraw, drawn);
  }
}

// The input holds pointers to this object's filter, type data and levels, so the setup must stay
// alive and in place until normalChoice has returned.
struct NormalSetup {
  ItemLists lists;
  TypeIndex typeData;
  GroupTypeLevelIndex levels;
  std::vector<int> filter;
  NormalRuleInput input(float factor, int wins) {
    NormalRuleInput in;
    in.filterTypes = &filter;
    in.accessorySubTypes = {T::Bag, T::Hat, T::Glass};
    in.typeData = &typeData;
    in.typeLevels = &levels;
    in.winCount = wins;
    in.randomFactor = factor;
    return in;
  }
};

// Each type gets a list of a different purpose: one item for Shoes, a level of 10 for Lips, a
// parent for the sub-types. Every item scores 1, so the tests can tell picks apart by index only.
NormalSetup normalSetup() {
  NormalSetup s;
  auto add = [&](int type, int n, int parent = 0, int level = 0) {
    for (int i = 0; i < n; ++i) s.lists[type].push_back(scored(type * 100 + i, 1));
    Types t;
    t.id = type;
    t.parent_id = parent;
    t.lv_unlock_id = type;
    s.typeData.insert(type, t);
    s.levels.insert(type, GroupTypeLevel{type, "", level});
  };
  add(T::DressSet, 5);
  add(T::Shoes, 1);
  add(T::Hair, 4);
  add(T::Lips, 3, 0, 10);  // never empty, but locked below 10 wins
  add(T::Lens, 6);
  add(T::Bag, 4, T::Accessory);
  add(T::Hat, 3, T::Accessory);
  add(T::Glass, 2, T::Accessory);
  // Accessory has a type record but no items and no level; it stands in the filter so that its
  // sub-types are reached through it.
  Types acc;
  acc.id = T::Accessory;
  s.typeData.insert(T::Accessory, acc);
  // Glass is left out on purpose although it has items, and Bag and Hat are listed both directly
  // and through Accessory, which would expose a type handled twice.
  s.filter = {T::DressSet, T::Shoes, T::Hair, T::Accessory, T::Bag, T::Hat, T::Lips, T::Lens};
  return s;
}

TEST(CompetitorNormalRule, RandomFactorZeroDressesEveryAllowedTypeButNeverWithTheLastItem) {
  NormalSetup s = normalSetup();
  std::map<int, std::set<int>> seen;
  // The generator is shared by the whole program, so it is seeded before each choice; a failing
  // seed can then be replayed alone.
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    eng::random().seed(seed);
    Choice c = normalChoice(s.input(0.f, 20), s.lists);
    std::map<int, int> byType;
    for (const Pick& p : c.picks) {
      EXPECT_EQ(byType.count(p.type), 0u) << "type " << p.type << " chosen twice";
      byType[p.type] = p.index;
      seen[p.type].insert(p.index);
      EXPECT_EQ(p.scoreType, s.typeData.find(p.type)->parent_id == T::Accessory ? T::Accessory : p.type);
    }
    // Glass is a sub-item but not in the task: never chosen. Every other type is dressed.
    EXPECT_EQ(byType.size(), 7u);
    EXPECT_EQ(byType.count(T::Glass), 0u);
  }
  // A list of n items gives indexes 0 to n - 2, so five dresses give 0 to 3. A list of one is the
  // exception: the only pair of shoes, index 0, is still worn.
  struct Case {
    int type;
    std::set<int> indexes;
  } cases[] = {{T::DressSet, {0, 1, 2, 3}}, {T::Shoes, {0}}, {T::Hair, {0, 1, 2}}, {T::Lens, {0, 1, 2, 3, 4}},
               {T::Bag, {0, 1, 2}}, {T::Hat, {0, 1}}, {T::Lips, {0, 1}}};
  // Equality works both ways: no index outside the set may turn up, and 200 seeds must have
  // reached every index in it.
  for (const auto& c : cases) EXPECT_EQ(seen[c.type], c.indexes) << "type " << c.type;
}

TEST(CompetitorNormalRule, UnlockTestComesBeforeNeverEmptyAndLockedTypesAreStillMarked) {
  NormalSetup s = normalSetup();
  for (uint64_t seed = 1; seed <= 50; ++seed) {
    eng::random().seed(seed);
    // Nine wins is one short of the level Lips needs, so no lips are picked, yet the type must
    // still be among those to draw.
    Choice c = normalChoice(s.input(0.f, 9), s.lists);
    for (const Pick& p : c.picks) EXPECT_NE(p.type, T::Lips);
    EXPECT_NE(std::find(c.toDraw.begin(), c.toDraw.end(), int(T::Lips)), c.toDraw.end());
    // Each type is marked once, sub-types through Accessory.
    std::set<int> marked(c.toDraw.begin(), c.toDraw.end());
    EXPECT_EQ(marked.size(), c.toDraw.size());
    EXPECT_EQ(marked, (std::set<int>{T::DressSet, T::Shoes, T::Hair, T::Bag, T::Hat, T::Lips, T::Lens}));
  }
}

// K is 0 at factor 0, which is why each allowed type was dressed above, and equals the list's
// length at factor 1. A negative draw leaves the type empty: three hats draw from -3 to 1, so
// three of the five values mean no hat.
TEST(CompetitorNormalRule, OptionalTypesDrawFromMinusKToNMinus2) {
  NormalSetup s = normalSetup();
  std::map<int, std::set<int>> seen;
  for (uint64_t seed = 1; seed <= 400; ++seed) {
    eng::random().seed(seed);
    // Draws that leave a type empty produce no pick, so the sets below hold real indexes only and
    // say nothing about how often a type stayed bare.
    for (const Pick& p : normalChoice(s.input(1.f, 20), s.lists).picks) seen[p.type].insert(p.index);
  }
  // f = 1: Lens (n 6) stays empty 6 times in 11 and never wears its last item; never-empty types
  // are unaffected by the factor.
  EXPECT_EQ(seen[T::Lens], (std::set<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(seen[T::DressSet], (std::set<int>{0, 1, 2, 3}));
  // Hats (n 3, k 3) come out as 0 or 1 when they come out at all; bags too (0..2).
  EXPECT_EQ(seen[T::Hat], (std::set<int>{0, 1}));
  EXPECT_EQ(seen[T::Bag], (std::set<int>{0, 1, 2}));
}

TEST(CompetitorClashes, DressTopAndFaceMask) {
  using Items = std::map<int, int>;
  struct Case {
    const char* name;
    Items items;
    std::vector<int> filter;
    // Either outcome of a coin is listed; the draw decides which.
    std::vector<std::pair<std::vector<int>, std::vector<int>>> outcomes;  // (hidden, zeroed)
  } cases[] = {
      {"neither", {{T::Top, -1}}, {}, {{{}, {}}}},
      {"dress only: top and bottom hidden, scores kept", {{T::DressSet, 0}}, {}, {{{T::Top, T::Bottom}, {}}}},
      {"top only: dress hidden", {{T::Top, 0}, {T::Bottom, 1}}, {}, {{{T::DressSet}, {}}}},
      {"dress and top: one of them, with its scores zeroed",
       {{T::DressSet, 0}, {T::Top, 0}, {T::Bottom, 0}},
       {},
       {{{T::Top, T::Bottom}, {T::Top, T::Bottom}}, {{T::DressSet}, {T::DressSet}}}},
      {"face mask worn: it stays and hides lips and blush, or it goes",
       {{T::Facemask, 0}, {T::Lips, 0}},
       {T::Facemask},
       {{{T::Lips, T::Blush}, {}}, {{T::Facemask}, {}}}},
      {"face mask listed but not chosen: its renderer is hidden", {{T::Lips, 0}}, {T::Facemask}, {{{T::Facemask}, {}}}},
      {"face mask not in the task: nothing", {{T::Facemask, 0}}, {}, {{{}, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<size_t> met;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
      eng::random().seed(seed);
      // resolveClashes changes the map it is given, so each seed starts from a new copy.
      Items items = c.items;
      ClashResult r = resolveClashes(items, c.filter);
      // Starts one past the last outcome, so a result that matches none of them trips the ASSERT
      // below.
      size_t which = c.outcomes.size();
      for (size_t o = 0; o < c.outcomes.size(); ++o)
        if (r.hide == c.outcomes[o].first && r.zeroScores == c.outcomes[o].second) which = o;
      ASSERT_LT(which, c.outcomes.size()) << "an outcome the rule does not have";
      met.insert(which);
      // Hiding also takes the item off. Reading a type the map lacks would insert 0, so -1 here
      // proves the rule wrote it, even for a type that was not worn.
      for (int hidden : r.hide) EXPECT_EQ(items[hidden], -1);
    }
    // Where two outcomes are listed, both sides of the coin must have come up.
    EXPECT_EQ(met.size(), c.outcomes.size()) << "an outcome never came up in 40 draws";
  }
  // The face-mask coin is drawn whether or not the task has a face mask: the draws after it do
  // not depend on the task.
  Items a = {{T::Lips, 0}}, b = a;
  eng::random().seed(5);
  resolveClashes(a, {T::Facemask});
  int afterWith = eng::random().range(0, 1000000);
  eng::random().seed(5);
  resolveClashes(b, {});
  // The same next number from the same seed shows that both calls moved the generator on equally
  // far.
  EXPECT_EQ(eng::random().range(0, 1000000), afterWith);
}

}  // namespace
