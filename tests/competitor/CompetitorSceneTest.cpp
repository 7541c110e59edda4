// The competitor on the GamePlay scene: what it draws, once each, with the wardrobe's masks; what
// a missing or late picture does.
#include "tests/wardrobe/MatchFixture.h"

#include "game/match/wardrobe/WardrobeParts.h"

namespace match_test {
namespace {

// Adds a load counter to the match fixture. The competitor fetches pictures through its
// replaceable loadItem, which the tests use to count, fail or hold back requests while the rest of
// the scene runs as usual.
class Competitor : public MatchTest {
protected:
  std::map<int, int> loadsByItem;
  void countLoads() {
    // Counts the request, not the arrival, and then hands it to the real loader, so the drawing
    // itself is unchanged.
    bot->loadItem = [this](const Item& item, auto done) {
      ++loadsByItem[item.id];
      stylora::LoadData::instance()->LoadItem(item, done);
    };
  }
};

TEST_F(Competitor, NormalChoiceDrawsEveryChosenItemOnceAndScoresAccessoriesUnderAccessory) {
  startMatch(101);
  // At factor 0 no unlocked type of the task stays empty by chance, which gives the checks below
  // something to look at.
  profile->groupTaskLevel.randomFactor = 0.f;
  winRate->isPlayerDefinitelyWin = false;
  countLoads();
  // Seeded right before the choice, so that nothing drawn while the match was set up can change
  // the outfit.
  eng::random().seed(3);
  bot->RandomItem();
  settle();
  EXPECT_TRUE(bot->allDrawn());
  for (auto [id, n] : loadsByItem) EXPECT_EQ(n, 1) << "item " << id << " loaded " << n << " times";
  // Every listed sub-type the competitor wears shows on its Accessory sub-item, and only there.
  int subTypesWorn = 0;
  for (int type : loader->task.filter_types) {
    const stylora::Types* t = loader->typeData.find(type);
    if (!t || t->parent_id != T::Accessory) continue;
    int index = bot->items[type];
    auto* r = bot->shownOn(type);
    ASSERT_TRUE(r);
    EXPECT_EQ(&r->node(), node("Stage/Competitor/Types/Accessory/" + t->name));
    // Comes after the node check on purpose: a sub-type left bare must still have its renderer in
    // the right place.
    if (index < 0) continue;
    ++subTypesWorn;
    EXPECT_EQ(r->sprite()->name, "uploads/item/1/" + std::to_string(wardrobe->itemData[type][size_t(index)].id) + ".png");
    EXPECT_EQ(scoring->competitorItemScore.count(type), 0u) << "scored under its own type";
  }
  // Without this the loop could pass having compared no picture at all.
  EXPECT_GT(subTypesWorn, 0);
  // A missing entry would be read as 0 and fail here, so this also proves that an Accessory score
  // was stored.
  EXPECT_GT(scoring->competitorItemScore[T::Accessory], 0.f);
  // A dress task: the dress is drawn, top and bottom hidden.
  EXPECT_GE(bot->items[T::DressSet], 0);
  EXPECT_TRUE(node("Stage/Competitor/Types/DressSet")->activeSelf());
  EXPECT_FALSE(node("Stage/Competitor/Types/Top")->activeSelf());
}

TEST_F(Competitor, ForcedWinCopiesThePlayerOneStepWorse) {
  startMatch(101);
  // All items are made free first, so price plays no part in what the player puts on.
  for (auto& [type, items] : wardrobe->itemData)
    for (Item& i : items) i.price = 0;
  for (int type : {T::DressSet, T::Shoes, T::Hair, T::Hat}) {
    auto& list = wardrobe->itemData[type];
    // the best-scoring item of each type, so something worse exists
    auto best = std::max_element(list.begin(), list.end(), [](const Item& a, const Item& b) {
      return stylora::competitor::itemScore(a) < stylora::competitor::itemScore(b);
    });
    wear(best->id);
  }
  winRate->isPlayerDefinitelyWin = true;
  bot->RandomItem();
  settle();
  EXPECT_TRUE(bot->allDrawn());
  for (int type : {T::DressSet, T::Shoes, T::Hair, T::Hat}) {
    SCOPED_TRACE(type);
    int index = bot->items[type];
    ASSERT_GE(index, 0);
    // The competitor keeps an index into the wardrobe's list while the player's choice is kept as
    // an item id, hence the two ways of getting at the item.
    const Item& theirs = wardrobe->itemData[type][size_t(index)];
    const Item* mine = find(wardrobe->idItemSelected[type]).item;
    ASSERT_TRUE(mine);
    EXPECT_NE(theirs.id, mine->id);
    // An equal score is allowed for a single type, as the rule accepts it. The totals at the end
    // must differ strictly, so at least one type has to come out worse.
    EXPECT_LE(stylora::competitor::itemScore(theirs), stylora::competitor::itemScore(*mine));
  }
  EXPECT_EQ(bot->items[T::Lens], -1);  // the player wears no lens: neither does the competitor
  EXPECT_LT(scoring->competitorScore, scoring->playerScore);
}

TEST_F(Competitor, BlackMarkerDressDrawnAfterBootsShowsOnlyInsideTheShoesMask) {
  startMatch(101);
  auto black = [](const Item& i) { return i.thumb_top == stylora::LoadData::kMarkerBlack; };
  // Gives the first item of the type with the black marker, or -1 if there is none, in which case
  // the ASSERTs below stop the test.
  auto indexOf = [&](int type) {
    const auto& l = wardrobe->itemData[type];
    for (size_t i = 0; i < l.size(); ++i)
      if (black(l[i])) return int(i);
    return -1;
  };
  // Boots come first in the drawing order only when the dress arrives later: hold the dress.
  std::function<void()> dressLater;
  // Holds the dress request as a closure with its own copies of the item and the callback, and
  // lets the others through, so the boots are drawn first.
  bot->loadItem = [&](const Item& item, auto done) {
    if (find(item.id).type == T::DressSet)
      dressLater = [item, done] { stylora::LoadData::instance()->LoadItem(item, done); };
    else
      stylora::LoadData::instance()->LoadItem(item, done);
  };
  // The outfit is set by hand, without RandomItem: everything off, then the two marked items on.
  // Their entries in checkListLoadItem are set to false, since allDrawn goes by them and the
  // pictures are still to come.
  for (auto& [type, index] : bot->items) index = -1;
  bot->items[T::DressSet] = indexOf(T::DressSet);
  bot->items[T::Shoes] = indexOf(T::Shoes);
  ASSERT_GE(bot->items[T::DressSet], 0);
  ASSERT_GE(bot->items[T::Shoes], 0);
  bot->checkListLoadItem[T::DressSet] = bot->checkListLoadItem[T::Shoes] = false;
  bot->LoadRendererItem();
  settle();
  // The boots are in and the dress is still held, so the drawing can't count as finished.
  EXPECT_FALSE(bot->allDrawn());
  ASSERT_TRUE(dressLater);
  dressLater();
  settle();
  EXPECT_TRUE(bot->allDrawn());
  EXPECT_TRUE(node("Stage/Competitor/ShoesMask")->activeSelf());
  EXPECT_EQ(sr("Stage/Competitor/Types/Shoes")->sortingOrder(), wardrobe->orderLayer(T::DressSet) + 1);
  EXPECT_EQ(sr("Stage/Competitor/Types/DressSet")->maskInteraction(), eng::MaskInteraction::VisibleInsideMask);
  EXPECT_FALSE(node("Stage/Competitor/Types/DressSet/Back")->activeSelf());
  // SetShoesMask at the end of drawing: the mask spans the dress layer.
  auto* m = node("Stage/Competitor/ShoesMask")->getComponent<eng::SpriteMask>();
  // The range runs from one below the dress layer up to the layer itself. The boots, at one above,
  // lie outside it.
  EXPECT_EQ(m->front().order, wardrobe->orderLayer(T::DressSet));
  EXPECT_EQ(m->back().order, wardrobe->orderLayer(T::DressSet) - 1);
}

TEST_F(Competitor, AMissingPictureLeavesTheTypeUndrawnUntilTheRetryDrawsIt) {
  startMatch(101);
  // The hook captures this by reference, so clearing it later lets the same hook deliver the hair.
  bool fail = true;
  bot->loadItem = [&](const Item& item, auto done) {
    if (fail && find(item.id).type == T::Hair) return done(nullptr, nullptr);
    stylora::LoadData::instance()->LoadItem(item, done);
  };
  profile->groupTaskLevel.randomFactor = 0.f;
  bot->RandomItem();
  settle();
  // The choice stands although its picture failed: the index is kept apart from the drawn flag,
  // which is what lets a retry draw the same hair.
  ASSERT_GE(bot->items[T::Hair], 0);
  EXPECT_FALSE(bot->checkListLoadItem[T::Hair]);
  EXPECT_FALSE(bot->allDrawn());
  fail = false;
  bot->LoadRendererItem();  // the match flow's retry draws the same choice again
  settle();
  EXPECT_TRUE(bot->allDrawn());
  EXPECT_EQ(sr("Stage/Competitor/Types/Hair")->sprite()->name,
            "uploads/item/1/" + std::to_string(wardrobe->itemData[T::Hair][size_t(bot->items[T::Hair])].id) + ".png");
}

TEST_F(Competitor, MasksTakeTheFirstEightTypesPicturesAfterTheDelay) {
  startMatch(101);
  profile->groupTaskLevel.randomFactor = 0.f;
  bot->RandomItem();
  settle();
  auto* dressMask = node("Stage/Competitor/Types/DressSet")->getComponent<eng::SpriteMask>();
  ASSERT_TRUE(dressMask);
  // The pictures are drawn by now but the mask is still empty; it is filled between 1.0 and 1.7
  // seconds after this point.
  EXPECT_FALSE(dressMask->sprite());
  advance(1.0);
  EXPECT_FALSE(dressMask->sprite());
  advance(0.7);
  // The mask must hold the very sprite that the renderer shows, not just one of the same name.
  EXPECT_EQ(dressMask->sprite(), sr("Stage/Competitor/Types/DressSet")->sprite());
  // Sub-types among the first eight (Earrings, Bag, Necklace) use their sub-item's mask.
  for (const char* sub : {"Bag", "Necklace"}) {
    auto* r = sr(std::string("Stage/Competitor/Types/Accessory/") + sub);
    auto* m = r->node().getComponent<eng::SpriteMask>();
    ASSERT_TRUE(m) << sub;
    EXPECT_EQ(m->sprite(), r->sprite()) << sub;
  }
}

TEST_F(Competitor, AccessoriesFadeOutAtTheChoiceAndBackInWhenShown) {
  startMatch(101);
  bot->RandomItem();
  settle();
  auto* acc = node("Stage/Competitor/Types/Accessory")->getComponent<stylora::SubTypeController>();
  // An empty list would let both loops below pass without checking anything.
  ASSERT_TRUE(acc && !acc->subTypeItems.empty());
  for (auto* s : acc->subTypeItems) EXPECT_EQ(s->spriteRenderer->color().a, 0.f);
  bot->ShowSubTypeItem();
  // By 0.9 seconds the fade must be over, as the alpha is compared with exactly full.
  advance(0.9);
  for (auto* s : acc->subTypeItems) EXPECT_FLOAT_EQ(s->spriteRenderer->color().a, 1.f);
}

TEST_F(Competitor, PicturesArrivingAfterTheScreenClosedReachNothing) {
  startMatch(101);
  std::vector<std::function<void()>> late;
  bot->loadItem = [&](const Item& item, auto done) {
    // Nothing is loaded yet: each request is stored with copies of its item and callback, so it
    // can still run once the first screen is gone.
    late.push_back([item, done] { stylora::LoadData::instance()->LoadItem(item, done); });
  };
  bot->RandomItem();
  settle();
  ASSERT_FALSE(late.empty());
  // Starting again replaces the screen, so the stored callbacks belong to a competitor that is no
  // longer shown.
  startMatch(101);
  for (auto& f : late) f();
  settle();
  // No choice was made on the new screen, so an entry here could only have come from an old
  // callback.
  EXPECT_TRUE(bot->checkListLoadItem.empty());  // the new screen's competitor heard nothing
  // The hair may have a sprite of its own from the scene; only one whose name begins with the item
  // folder would be a late picture.
  EXPECT_FALSE(sr("Stage/Competitor/Types/Hair")->sprite() &&
               sr("Stage/Competitor/Types/Hair")->sprite()->name.rfind("uploads/item/", 0) == 0);
}

}  // namespace
}  // namespace match_test
