// Prices, list filters and shuffles of the wardrobe, as tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "engine/core/Random.h"
#include "game/data/catalog/TypeID.h"
#include "game/match/wardrobe/WardrobeRules.h"

namespace {

using namespace stylora;
using namespace stylora::wardrobe;

// One row of the conversion table. In these rows unit 1 is coins, and units 2 and 0 both follow
// the cash rule.
struct PriceCase {
  const char* name;
  int price, unit;
  float ratio, freePrice;
  int expected;
};

TEST(WardrobePrices, ConversionTable) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  const PriceCase cases[] = {
      {"free price 2.5 goes to the even 2", 0, 1, 1.f, 2.5f, 2},
      {"free price 3.5 goes to the even 4", 0, 2, 1.f, 3.5f, 4},
      {"a hired (-1) catalog price counts as free", -1, 1, 1.f, 0.f, 0},
      {"coins 13 -> 15", 13, 1, 1.f, 0.f, 15},
      {"coins 12 -> 10", 12, 1, 1.f, 0.f, 10},
      {"coins 3 -> 5", 3, 1, 1.f, 0.f, 5},
      {"coins 1.5 x 13 = 19.5 -> ceil 20", 13, 1, 1.5f, 0.f, 20},
      {"cash 7 stays 7", 7, 2, 1.f, 0.f, 7},
      {"cash 1.5 x 5 = 7.5 -> 8", 5, 2, 1.5f, 0.f, 8},
      {"cash 1.5 x 3 = 4.5 -> 4", 3, 0, 1.5f, 0.f, 4},
      // Unsafe settings: nothing may pay the player for buying, nothing locked becomes free.
      {"ratio 0 counts as 1", 13, 1, 0.f, 0.f, 15},
      {"negative ratio counts as 1", 7, 2, -2.f, 0.f, 7},
      {"infinite ratio counts as 1", 7, 2, inf, 0.f, 7},
      {"NaN ratio counts as 1", 12, 1, nan, 0.f, 10},
      {"negative free price is 0", 0, 1, 1.f, -20.f, 0},
      {"NaN free price is 0", 0, 1, 1.f, nan, 0},
      {"a tiny ratio keeps a cash item locked", 1, 2, 0.01f, 0.f, 1},
      {"a huge coin price saturates instead of wrapping", 2000000000, 1, 4.f, 0.f,
       std::numeric_limits<int>::max() - 5 - (std::numeric_limits<int>::max() - 5) % 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(convertPrice(c.price, c.unit, {c.ratio, c.freePrice}), c.expected);
  }
}

// By default an item is free, has no unlock level and fits model 1, so a test spells out only what
// matters to it.
Item item(int id, int price = 0, int level = 0, std::vector<int> models = {1}) {
  Item i;
  i.id = id;
  i.price = price;
  i.level_unlock = level;
  i.models = std::move(models);
  return i;
}

std::vector<int> ids(const std::vector<Item>& items) {
  std::vector<int> out;
  for (const Item& i : items) out.push_back(i.id);
  return out;
}

// Each piece between commas stands alone: spaces are ignored, and empty, non-integer or
// overflowing pieces are skipped without losing their neighbours. Negative whole numbers are kept.
TEST(WardrobeLists, RemovedSettingPieces) {
  struct Case {
    const char* setting;
    std::vector<int> ids;
  } cases[] = {
      {"", {}},
      {"5,9", {5, 9}},
      {" 5 , 9 ,", {5, 9}},
      {"5,x,3.5,,-2,9", {5, -2, 9}},
      {"99999999999999", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(parseRemovedItems(c.setting), c.ids);
  }
}

// Applies the steps one after another to the same lists, so the later index checks depend on what
// the earlier filters left.
TEST(WardrobeLists, FiltersOwnershipAndHires) {
  ItemData data;
  data.types = {ItemType(1, {item(1, 10, 0), item(2, 0, 50), item(3, 10, 50), item(4, 10, 0, {2}), item(5)}),
                ItemType(2, {item(9, 10), item(11, 10, 40)})};
  std::vector<int> order;
  // Also hands back the type ids in catalog order through `order`.
  ItemLists lists = copyItemLists(data, &order);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  dropItems(lists, parseRemovedItems("5,9"));
  dropNotFittingModel(lists, 1);
  // Item 3 is above the win count but owned (a chest prize): still offered; 2 is not owned.
  dropUnreachable(lists, 10, {3, 11});
  // Item 5 was dropped by the setting and 4 fits only model 2. Item 2 is free but needs 50 wins,
  // and being free is not the same as being owned.
  EXPECT_EQ(ids(lists[1]), (std::vector<int>{1, 3}));
  EXPECT_EQ(ids(lists[2]), (std::vector<int>{11}));
  applyOwned(lists, {3});
  // After the filters, position 1 of this list is item 3.
  EXPECT_EQ(lists[1][1].price, 0);
  EXPECT_EQ(lists[1][1].level_unlock, 0);
  // A hire never shadows ownership; a running hire is -1.
  applyHired(lists, {1, 3}, {3});
  // Items 1 and 3 are both passed as hired, but 3 is also in the owned list and so stays at 0.
  EXPECT_EQ(lists[1][0].price, -1);
  EXPECT_EQ(lists[1][1].price, 0);
  // The loader's copy is untouched by any of it.
  EXPECT_EQ(ids(data.types[0].items), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(data.types[0].items[0].price, 10);
}

TEST(WardrobeShuffle, SeededRunKeepsEveryItemAndPutsFreeOnesFirstWhileForced) {
  std::vector<Item> list;
  for (int i = 1; i <= 12; ++i) list.push_back(item(i, i % 3 == 0 ? 0 : 50));  // free: 3, 6, 9, 12
  const std::set<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  struct Case {
    bool forced;
    int itemCount;
    // When forced this is the smaller of itemCount and the four free items, so a count of 9 still
    // gives 4.
    int freeFirst;  // how many leading items must be free
  } cases[] = {{true, 2, 2}, {true, 4, 4}, {true, 9, 4}, {false, 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "forced " << c.forced << " itemCount " << c.itemCount);
    eng::random().seed(7);
    auto a = shuffleType(list, c.forced, c.itemCount);
    // Seeded again, because the first shuffle has already used up numbers from the shared
    // generator.
    eng::random().seed(7);
    auto b = shuffleType(list, c.forced, c.itemCount);
    EXPECT_EQ(ids(a), ids(b));  // a seeded run repeats
    auto got = ids(a);
    // The set shows that no item is lost, and the size below shows that none is doubled.
    EXPECT_EQ(std::set<int>(got.begin(), got.end()), all);
    EXPECT_EQ(got.size(), 12u);
    for (int k = 0; k < c.freeFirst; ++k) EXPECT_EQ(a[size_t(k)].price, 0) << "position " << k;
    // Every free item met is moved, up to the count: with all four in front the fifth is locked.
    if (c.freeFirst == 4) EXPECT_NE(a[4].price, 0);
    EXPECT_NE(got, ids(list));  // the order really changes
  }
}

TEST(WardrobeShuffle, AccessoryListKeepsItsOrderAndTheCountDecidesTheMode) {
  ItemLists lists;
  for (int type : {TypeID::DressSet, TypeID::Accessory}) {
    std::vector<Item> l;
    // The free items are 7 and 8, at the end, so an untouched list can never pass for one with
    // free items in front.
    for (int i = 1; i <= 8; ++i) l.push_back(item(type * 100 + i, i <= 6 ? 50 : 0));
    lists[type] = l;
  }
  const auto accessoryBefore = ids(lists[TypeID::Accessory]);
  struct Case {
    int played;
    bool freeFront;
  } cases[] = {{0, true}, {2, true}, {3, false}};
  // With these settings 0 and 2 played matches still force free items forward, and 3 is the first
  // count that does not.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.played);
    ItemLists l = lists;
    eng::random().seed(11);
    shuffleLists(l, {TypeID::DressSet, TypeID::Accessory}, c.played, SortItemData{3, 2});
    EXPECT_EQ(ids(l[TypeID::Accessory]), accessoryBefore);
    bool front = l[TypeID::DressSet][0].price == 0 && l[TypeID::DressSet][1].price == 0;
    // An ordinary shuffle can also bring two free items to the front by chance, so the unforced
    // row makes no claim about them.
    if (c.freeFront) EXPECT_TRUE(front);
  }
}

// World units are pixels from the canvas centre divided by 100, with y pointing up: 667 - 1080
// gives -4.13. On the larger canvas the centre is (1500, 2668) and the divisor 400, so hair at 528
// gives 2140 / 400 = 5.35.
TEST(WardrobePlacement, FaceTypesReadTheFourTimesCanvas) {
  struct Case {
    int type;
    const char* category;
    float px, py;
    eng::Vec2 world;
  } cases[] = {
      {TypeID::DressSet, "dress_up", 375, 667, {0, 0}},
      {TypeID::Shoes, "dress_up", 375, 1080, {0, -4.13f}},
      {TypeID::Hair, "make_up", 1500, 528, {0, 5.35f}},
      {TypeID::Earrings, "accessory", 1500, 776, {0, 4.73f}},
      {TypeID::Necklace, "accessory", 1700, 1500, {0.5f, 2.92f}},
      {TypeID::Facemask, "accessory", 1500, 776, {0, 4.73f}},
      {TypeID::Hat, "dress_up", 375, 100, {0, 5.67f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    eng::Vec2 p = renderPosition(placedOnFourTimesCanvas(c.type, c.category), c.px, c.py);
    EXPECT_NEAR(p.x, c.world.x, 1e-4);
    EXPECT_NEAR(p.y, c.world.y, 1e-4);
  }
}

}  // namespace
