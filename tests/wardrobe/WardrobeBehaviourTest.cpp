// Putting items on and taking them off: the type rules, the try-on rule, submit readiness, and the
// faults a real device meets (slow, failing and late pictures, two matches in one run).
#include "tests/wardrobe/MatchFixture.h"

#include "game/data/catalog/RecordJson.h"

namespace match_test {
namespace {

// Test fixture whose helpers control when pictures arrive. holdPictures() parks each load request
// in `pending`, and deliver() later answers one by its position, so a test can choose the order
// and outcome of loads that normally finish inside wear().
class Wardrobe : public MatchTest {
protected:
  // A loader that holds every request until the test delivers it.
  struct Pending {
    // Kept by value, so the request stays usable after the list cell or catalog entry it came from
    // has changed.
    Item item;
    std::function<void(std::shared_ptr<eng::Sprite>, std::shared_ptr<eng::Sprite>)> done;
  };
  std::vector<Pending> pending;
  // Replaces the hook on the wardrobe in use at this moment, so call it after startMatch().
  void holdPictures() {
    wardrobe->loadItem = [this](const Item& item, auto done) { pending.push_back({item, std::move(done)}); };
  }
  // Moves the request out but leaves its slot in `pending`, so the other positions stay valid;
  // deliver each position once. A failed load is reported as two null sprites, while a good one
  // goes through the real loader and then settles.
  void deliver(size_t i, bool ok = true) {
    auto p = std::move(pending[i]);
    if (!ok) return p.done(nullptr, nullptr);
    stylora::LoadData::instance()->LoadItem(p.item, p.done);
    settle();
  }
  // Gives "" both for a missing renderer and for a renderer without a sprite, which is how the
  // accessory rows below express "nothing shown".
  std::string spriteName(const std::string& path) {
    auto* r = sr(path);
    return r && r->sprite() ? r->sprite()->name : "";
  }
  // Locked means a price of 1 or more and free means exactly 0, so a running hire (-1) matches
  // neither.
  int priced(int type, bool locked) {
    return firstItem(type, [&](const Item& i) { return locked ? i.price >= 1 : i.price == 0; });
  }
};

// Remembers the last loading state it was given, so a test can see the mark go on at the tap and
// off once the request is settled, whether or not the picture came.
struct Cell : stylora::ItemCellView {
  int shown = 0;
  bool loading = false;
  void setLoading(bool on) override {
    loading = on;
    shown += on;
  }
};

// Walks through dress, top, bottom and dress again, because the swap must work in both directions:
// a separate clears the dress, and the dress clears both separates. Each step checks the node, the
// sprite and the selected id, as these could drift apart.
TEST_F(Wardrobe, DressAndSeparatesReplaceEachOther) {
  startMatch(102);
  int top = priced(T::Top, false), dress = priced(T::DressSet, false), bottom = priced(T::Bottom, false);
  ASSERT_TRUE(top && dress && bottom);
  wear(dress);
  wear(top);
  EXPECT_FALSE(node("Stage/Player/Types/DressSet")->activeSelf());
  EXPECT_EQ(spriteName("Stage/Player/Types/DressSet"), "default_DressSet");
  EXPECT_EQ(wardrobe->idItemSelected[T::DressSet], 0);
  EXPECT_TRUE(node("Stage/Player/Types/Top")->activeSelf());
  // No bottom has been picked yet, but its node must show again, or the model would have only a
  // top after the dress goes.
  EXPECT_TRUE(node("Stage/Player/Types/Bottom")->activeSelf());
  wear(bottom);
  EXPECT_EQ(wardrobe->idItemSelected[T::Top], top);
  EXPECT_EQ(wardrobe->idItemSelected[T::Bottom], bottom);
  wear(dress);
  EXPECT_TRUE(node("Stage/Player/Types/DressSet")->activeSelf());
  EXPECT_FALSE(node("Stage/Player/Types/Top")->activeSelf());
  EXPECT_FALSE(node("Stage/Player/Types/Bottom")->activeSelf());
  EXPECT_EQ(wardrobe->idItemSelected[T::Top], 0);
  EXPECT_EQ(wardrobe->idItemSelected[T::Bottom], 0);
  EXPECT_EQ(spriteName("Stage/Player/Types/Top"), "default_Top");
  EXPECT_EQ(spriteName("Stage/Player/Types/Bottom"), "default_Bottom");
  // Scoring follows what is shown: the dress counts, the separates do not.
  scoring->CaculateScore();
  // The scores are recalculated after the last swap, so a score left over from the top would show
  // up here.
  EXPECT_GT(scoring->playerItemScore[T::DressSet], 0.f);
  EXPECT_EQ(scoring->playerItemScore[T::Top], 0.f);
}

TEST_F(Wardrobe, RemovingPutsTheDefaultBackAndUndoesTheMasks) {
  startMatch(101);
  // Everything is made free first, because ChangeType() below leaves one tab after another and
  // would otherwise take off locked try-ons before their own row is reached.
  for (auto& [type, items] : wardrobe->itemData)
    for (Item& i : items) i.price = 0;
  // Picks items by the marker in thumb_top, since the dress and boots rows need pieces that switch
  // masking on.
  auto black = [](const Item& i) { return i.thumb_top == stylora::LoadData::kMarkerBlack; };
  struct Case {
    const char* name;
    int type, item;
    const char* path;
    const char* restored;  // the default picture afterwards ("" = none)
  } cases[] = {
      {"hair", T::Hair, firstItem(T::Hair, [](const Item&) { return true; }), "Stage/Player/Types/Hair", "default_Hair"},
      {"lens", T::Lens, firstItem(T::Lens, [](const Item&) { return true; }), "Stage/Player/Types/Lens", "default_Lens"},
      {"black-marker dress", T::DressSet, firstItem(T::DressSet, black), "Stage/Player/Types/DressSet", "default_DressSet"},
      {"boots", T::Shoes, firstItem(T::Shoes, black), "Stage/Player/Types/Shoes", "default_Shoes"},
      {"masking hat", T::Hat, firstItem(T::Hat, [](const Item& i) { return i.thumb_top.empty(); }),
       "Stage/Player/Types/Accessory/Hat", ""},
      {"bag", T::Bag, firstItem(T::Bag, [](const Item&) { return true; }), "Stage/Player/Types/Accessory/Bag", ""},
  };
  // Everything on first, so each removal meets the masks the others set up.
  for (const auto& c : cases) wear(c.item);
  // Confirms that the boots and the hat really switched their masks on; without this the "mask is
  // off" checks below could pass for nothing.
  EXPECT_TRUE(node("Stage/Player/ShoesMask")->activeSelf());
  EXPECT_TRUE(node("Stage/Player/HatMask")->activeSelf());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.item);
    ASSERT_EQ(wardrobe->idItemSelected[c.type], c.item);
    const stylora::Types* t = wardrobe->typeOf(c.type);
    // The mode is taken from the type's category and set before ChangeType(), so the tab opens in
    // the mode it belongs to.
    wardrobe->mode = t->category == "make_up" ? stylora::Mode::MakeUp : stylora::Mode::DressUp;
    wardrobe->ChangeType(c.type);
    wardrobe->RemoveItem(false, c.type);
    EXPECT_EQ(wardrobe->idItemSelected[c.type], 0);
    EXPECT_EQ(spriteName(c.path), c.restored);
    // The default dress must be drawn unmasked again, or part of it could stay cut away by the
    // mask of the item just removed.
    if (c.type == T::DressSet)
      EXPECT_EQ(sr(c.path)->maskInteraction(), eng::MaskInteraction::None);
    if (c.type == T::Shoes) {
      EXPECT_FALSE(node("Stage/Player/ShoesMask")->activeSelf());
      // Boots may be drawn on another layer while worn, so the order must return to the type's
      // regular one.
      EXPECT_EQ(sr(c.path)->sortingOrder(), wardrobe->orderLayer(T::Shoes));
    }
    if (c.type == T::Hat) {
      EXPECT_FALSE(node("Stage/Player/HatMask")->activeSelf());
      // The hair row ran earlier, so the hair already shows its default here. Both its front and
      // its back renderer must still lose the hat's mask.
      EXPECT_EQ(sr("Stage/Player/Types/Hair")->maskInteraction(), eng::MaskInteraction::None);
      EXPECT_EQ(sr("Stage/Player/Types/Hair/Back")->maskInteraction(), eng::MaskInteraction::None);
    }
  }
}

// Tries on a dress and then opens the shoes tab; the change of tab is what triggers the removal.
TEST_F(Wardrobe, LeavingATabTakesOffALockedTryOnUnlessTheGuidedMatchRuns) {
  struct Case {
    const char* name;
    bool tutorial;
    bool locked;
    bool staysOn;
  } cases[] = {{"locked, normal match", false, true, false},
               {"owned, normal match", false, false, true},
               {"locked item in the guided match (everything is free)", true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before startMatch(), because the guided match sets its prices to 0 while the
    // wardrobe is being set up.
    eng::prefs().setInt("IS_TUT_DONE", c.tutorial ? 0 : 1);
    startMatch(101);
    int id = 0;
    // Reads the loader's list, not the wardrobe's: in the guided match the wardrobe's copy is all
    // free, so a locked item could not be found there. The first type in this catalog has to be
    // the dress, as the checks below use T::DressSet.
    for (const Item& i : loader->itemData.types[0].items)  // the catalog's own prices
      if ((i.price >= 1) == c.locked) {
        id = i.id;
        break;
      }
    ASSERT_TRUE(find(id).item);
    if (c.tutorial) EXPECT_EQ(find(id).item->price, 0);
    wear(id);
    ASSERT_EQ(wardrobe->idItemSelected[T::DressSet], id);
    wardrobe->ChangeType(T::Shoes);
    EXPECT_EQ(wardrobe->idItemSelected[T::DressSet], c.staysOn ? id : 0);
  }
}

// Clothes are checked before make-up: a dress, or a top with a bottom, counts as dressed, and then
// at least one make-up item such as lips or hair is needed. A bag does not count as one.
TEST_F(Wardrobe, SubmitReadiness) {
  startMatch(102);
  struct Case {
    const char* name;
    std::map<int, int> worn;
    stylora::SubmitReadiness expected;
  } cases[] = {
      {"nothing", {}, stylora::SubmitReadiness::NotFullDressed},
      {"top only", {{T::Top, 1}}, stylora::SubmitReadiness::NotFullDressed},
      {"top and bottom, no make-up", {{T::Top, 1}, {T::Bottom, 2}}, stylora::SubmitReadiness::NotHaveMakeup},
      {"dress and lips", {{T::DressSet, 1}, {T::Lips, 3}}, stylora::SubmitReadiness::Submit},
      {"top, bottom and hair", {{T::Top, 1}, {T::Bottom, 2}, {T::Hair, 4}}, stylora::SubmitReadiness::Submit},
      {"dress and a bag only", {{T::DressSet, 1}, {T::Bag, 5}}, stylora::SubmitReadiness::NotHaveMakeup},
  };
  std::string ran;
  wardrobe->hooks.submit = [&] { ran = "submit"; };
  wardrobe->hooks.showNotHaveMakeupPopup = [&] { ran = "makeup"; };
  wardrobe->hooks.notFullDressedNotice = [&] { ran = "notice"; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets the ids to 0 and keeps the keys, so nothing carries over from the previous row. The ids
    // are then written directly, without loading pictures.
    for (auto& [type, id] : wardrobe->idItemSelected) id = 0;
    for (auto [type, id] : c.worn) wardrobe->idItemSelected[type] = id;
    EXPECT_EQ(wardrobe->CheckRequireItem(), c.expected);
    // Cleared so that a submitAction that calls no hook fails, instead of passing on the previous
    // row's text.
    ran.clear();
    ASSERT_TRUE(wardrobe->submitAction);
    wardrobe->submitAction();
    EXPECT_EQ(ran, c.expected == stylora::SubmitReadiness::Submit          ? "submit"
                   : c.expected == stylora::SubmitReadiness::NotHaveMakeup ? "makeup"
                                                                           : "notice");
  }
}

// Two quick taps are answered in different orders. The last tap decides: tap 0 asks for `first`
// again and tap 1 for `second`, so `second` is worn whenever its own picture arrives, even if tap
// 0's comes after it.
TEST_F(Wardrobe, PicturesArrivingLateOrFailingNeverPutTheWrongItemOn) {
  startMatch(102);
  int first = priced(T::Top, false);
  int second = firstItem(T::Top, [&](const Item& i) { return i.price == 0 && i.id != first; });
  ASSERT_TRUE(first && second);
  wear(first);  // worn before the slow taps
  struct Case {
    const char* name;
    std::vector<std::pair<size_t, bool>> order;  // (tap, picture arrives) in delivery order
    int worn;                                    // 0: the item worn before
  } cases[] = {
      {"in order", {{0, true}, {1, true}}, second},
      {"the later tap first", {{1, true}, {0, true}}, second},
      {"the later tap fails", {{0, true}, {1, false}}, 0},
      {"both fail", {{0, false}, {1, false}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs while the normal loader is in place, so every row starts with `first` really worn; the
    // end of the loop restores that loader for the next round.
    wear(first);
    holdPictures();
    pending.clear();
    Cell a, b;
    // SelectOnClick() takes a position in the list, not an item id, hence find().index.
    wardrobe->SelectOnClick(find(first).index, {}, &a);
    wardrobe->SelectOnClick(find(second).index, {}, &b);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_TRUE(a.loading && b.loading);
    EXPECT_EQ(wardrobe->idItemSelected[T::Top], first);  // nothing counts as worn before it shows
    for (auto [tap, ok] : c.order) deliver(tap, ok);
    int expected = c.worn ? c.worn : first;
    EXPECT_EQ(wardrobe->idItemSelected[T::Top], expected);
    EXPECT_EQ(spriteName("Stage/Player/Types/Top"), "uploads/item/1/" + std::to_string(expected) + ".png");
    // Both cells must stop loading in every row, including the cell whose tap was overtaken and
    // those whose picture failed.
    EXPECT_FALSE(a.loading);
    EXPECT_FALSE(b.loading);
    wardrobe->loadItem = [](const Item& i, auto done) { stylora::LoadData::instance()->LoadItem(i, done); };
  }
}

// Unlike clothes, which count once their picture shows, lips are selected and the click action
// runs at the tap. The sprite only arms the tool afterwards.
TEST_F(Wardrobe, PaintedTypeCountsFromTheTapAndItsToolArrivesLater) {
  startMatch(101);
  wardrobe->mode = stylora::Mode::MakeUp;
  wardrobe->ChangeType(T::Lips);
  std::function<void(std::shared_ptr<eng::Sprite>)> arrive;
  // Stores the callback instead of calling it, which leaves a gap between tap and arrival in which
  // the selection can be checked.
  wardrobe->loadSprite = [&](const std::string&, int, auto done) { arrive = done; };
  std::shared_ptr<eng::Sprite> armed;
  wardrobe->hooks.armTool = [&](int, std::shared_ptr<eng::Sprite> s) { armed = s; };
  int actions = 0;
  int lips = priced(T::Lips, false);
  wardrobe->SelectOnClick(find(lips).index, [&] { ++actions; });
  EXPECT_EQ(wardrobe->idItemSelected[T::Lips], lips);
  EXPECT_EQ(actions, 1);
  ASSERT_TRUE(arrive);
  arrive(eng::Sprite::fromResource("ui/star.png"));
  EXPECT_TRUE(armed);
  EXPECT_TRUE(wardrobe->isLoadDone);
  EXPECT_GT(scoring->playerItemScore[T::Lips], 0.f);
}

TEST_F(Wardrobe, PicturesArrivingAfterTheScreenClosedReachNothing) {
  startMatch(101);
  holdPictures();
  wardrobe->ChangeType(T::DressSet);
  wardrobe->SelectOnClick(0);
  ASSERT_EQ(pending.size(), 1u);
  // Taken out before the next startMatch(), so the callback outlives the screen that asked for the
  // picture.
  auto late = std::move(pending[0]);
  startMatch(101);  // the next match's screen
  int before = wardrobe->idItemSelected[T::DressSet];
  // Calls the old screen's callback with a valid sprite. It must neither touch the old screen nor
  // dress the new match's model.
  late.done(eng::Sprite::fromResource("ui/star.png"), nullptr);
  EXPECT_EQ(wardrobe->idItemSelected[T::DressSet], before);
  EXPECT_EQ(spriteName("Stage/Player/Types/DressSet"), "default_DressSet");
}

TEST_F(Wardrobe, PricesAreConvertedOnTheWardrobesOwnCopy) {
  startMatch(101);
  // A copy, so the comparison is not affected by the second startMatch().
  const auto parsed = loader->itemData;  // as the loader holds it after the wardrobe was made
  std::string text = eng::readResourceText("topic_1.json").value_or("");
  auto fresh = stylora::parseRecord<stylora::ItemData>(text, "topic_1.json");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(parsed, *fresh);
  // Converting twice would add up: with a ratio of 1.5, 13 coins become 20, and a second pass
  // would make them 30.
  startMatch(101);  // a second wardrobe converts the same catalog again, not an already converted one
  EXPECT_EQ(loader->itemData, *fresh);
}

TEST_F(Wardrobe, BecomingOwnedEndsTheHire) {
  stylora::GameManager::SetSaveItem({10201});
  startMatch(102);
  profile->saveHireID = {10201, 10202};
  profile->saveHireTime = {100, 200};
  profile->saveOldPrice = {80, 90};
  wardrobe->SetPrice(true);
  wardrobe->SetPrice(false);
  // The three hire lists are matched by position, so the entry must leave all of them together.
  // Otherwise 10202 would inherit the time 100 and the old price 80 of the item that is now owned.
  EXPECT_EQ(profile->saveHireID, (std::vector<int>{10202}));
  EXPECT_EQ(profile->saveHireTime, (std::vector<int>{200}));
  EXPECT_EQ(profile->saveOldPrice, (std::vector<int>{90}));
  // Ownership gives price 0, while the hire that is still running keeps -1.
  EXPECT_EQ(find(10201).item->price, 0);
  EXPECT_EQ(find(10202).item->price, -1);
}

// The answer is -1 both for an item that is no accessory and for an id the catalog does not have.
TEST_F(Wardrobe, AccessoryChildTypeOfAnItem) {
  startMatch(101);
  int bag = firstItem(T::Bag, [](const Item&) { return true; });
  int dress = firstItem(T::DressSet, [](const Item&) { return true; });
  EXPECT_EQ(wardrobe->GetAccessoryChildType(bag), T::Bag);
  EXPECT_EQ(wardrobe->GetAccessoryChildType(dress), -1);
  EXPECT_EQ(wardrobe->GetAccessoryChildType(424242), -1);
}

TEST_F(Wardrobe, LongLivedDefaultsStayIntactAcrossTwoMatches) {
  startMatch(101);
  auto kept = stylora::longLivedPicture("uploads/model/default_dress.png");
  ASSERT_TRUE(kept);
  // Pixel values are copied before anything is worn, so painting or masking on the shared texture
  // itself would be noticed later.
  auto pixels = kept->texture->getPixels32();
  int dress = priced(T::DressSet, false);
  wear(dress);
  wardrobe->ChangeType(T::DressSet);
  wardrobe->RemoveItem(true, 0);
  startMatch(102);
  startMatch(101);
  // Compares the pointers: the same object must survive both matches, not an equal one loaded
  // again.
  EXPECT_EQ(stylora::longLivedPicture("uploads/model/default_dress.png"), kept);
  EXPECT_EQ(kept->texture->getPixels32(), pixels);
  // And the second match's model shows a whole default dress.
  auto* r = sr("Stage/Player/Types/DressSet");
  ASSERT_TRUE(r && r->sprite() && r->sprite()->texture);
  EXPECT_EQ(r->sprite()->name, "default_DressSet");
  EXPECT_GT(r->sprite()->texture->width(), 2);
  auto now = shot();
  eng::Vec2 c{347, 509};
  // Samples the drawn screen too, since a sprite can have the right name and size and still come
  // out black.
  EXPECT_FALSE(near(pixel(now, int(c.x), int(c.y)), {0, 0, 0, 255}));
}

}  // namespace
}  // namespace match_test
