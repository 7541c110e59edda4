// The item strip: what it lists, how each cell looks, what a tap does, the type tabs' locks, and
// the late pictures a recycling list meets.
#include "tests/browser/BrowserFixture.h"

namespace browser_test {
namespace {

struct Look {
  bool lock, price, icon, value, hire;
  std::string bg;
  bool operator==(const Look&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Look& l) {
  return o << "{lock " << l.lock << ", price " << l.price << ", icon " << l.icon << ", value " << l.value << ", hire "
           << l.hire << ", bg " << l.bg << "}";
}

class Strip : public BrowserTest {
protected:
  Look look(ItemCell* c) {
    if (!c) return {};
    auto* bg = c->background();
    return {shown(c->lockButton() ? &c->lockButton()->node() : nullptr), shown(c->priceObject()),
            shown(c->priceIcon()), shown(c->priceValue()),
            shown(c->hireTime() ? &c->hireTime()->node() : nullptr), bg ? bg->spriteName() : ""};
  }
  // Scrolls the strip to a cell (the list holds only the cells in view).
  ItemCell* reveal(const std::string& name) {
    for (int p = 0; p < strip->count(); ++p) {
      const Item& m = strip->Data[size_t(p)];
      std::string n = p == 0 ? "Item_Remove" : p == strip->count() - 1 ? "Item_Locked" : "Item_" + std::to_string(m.id);
      if (n != name) continue;
      strip->scrollToPosition(p);
      frame();
      settle();
      return cell(name);
    }
    return nullptr;
  }
  std::vector<std::string> cellNames() {
    std::vector<std::pair<float, std::string>> out;
    for (auto& ch : node("Canvas/ItemStrip/Content")->children())
      if (ch->activeSelf() && ch->getComponent<ItemCell>()) out.emplace_back(ch->localPosition().x, ch->name());
    std::sort(out.begin(), out.end());
    std::vector<std::string> names;
    for (auto& [x, n] : out) names.push_back(n);
    return names;
  }
};

TEST_F(Strip, ListsRemoveItemsAndPlaceholderAfterTheTutorialAndOnlyFreeItemsDuringIt) {
  startWithScreen(101);
  auto& items = wardrobe->itemData[T::Shoes];
  ASSERT_GE(items.size(), 2u);
  // Three items are enough to see the order; the strip lists them in the wardrobe's order.
  items.resize(3);
  open(T::Shoes);
  EXPECT_EQ(strip->count(), 5);
  EXPECT_EQ(cellNames(), (std::vector<std::string>{"Item_Remove", "Item_" + std::to_string(items[0].id),
                                                   "Item_" + std::to_string(items[1].id),
                                                   "Item_" + std::to_string(items[2].id), "Item_Locked"}));

  eng::prefs().setInt("IS_TUT_DONE", 0);
  startWithScreen(101);
  auto& tutorialItems = wardrobe->itemData[T::Shoes];
  tutorialItems.resize(3);
  tutorialItems[1].price = 80;
  open(T::Shoes);
  EXPECT_EQ(strip->count(), 3);
  EXPECT_EQ(cellNames().front(), "Item_" + std::to_string(tutorialItems[0].id));
  for (const Item& i : tutorialItems) EXPECT_EQ(i.price, 0) << i.id;  // every shown item is free
  EXPECT_EQ(look(cell(tutorialItems[1].id)), (Look{false, false, false, false, false, "ui/menu/card_frame.png"}));
}

TEST_F(Strip, EachCellStateHasItsOwnLook) {
  startWithScreen(101);
  auto& items = wardrobe->itemData[T::Shoes];
  ASSERT_GE(items.size(), 5u);
  items.resize(5);
  const int owned = items[0].id, coins = items[1].id, cash = items[2].id, hired = items[3].id, worn = items[4].id;
  items[0].price = 0;
  items[1].price = 80, items[1].price_unit = 1;
  items[2].price = 7, items[2].price_unit = 2;
  items[3].price = -1;
  items[4].price = 0;
  profile->saveHireID = {hired};
  profile->saveHireTime = {int(kStart) + 5 * 3600 + 30 * 60 + 59};
  profile->saveOldPrice = {45};
  wear(worn);
  const std::string normal = "ui/menu/card_frame.png", selected = "ui/tab_on.png";
  struct Case {
    const char* name;
    bool showPriceItem;
    int itemId;  // 0: the placeholder, -1: the remove cell
    Look want;
  };
  const Case cases[] = {
      {"owned", false, owned, {false, false, false, false, false, normal}},
      {"coins, icon only", false, coins, {false, true, true, false, false, normal}},
      {"coins, with price", true, coins, {false, true, false, true, false, normal}},
      {"cash, with price", true, cash, {false, true, false, true, false, normal}},
      {"hired", true, hired, {false, true, false, false, true, normal}},
      {"worn", false, worn, {false, false, false, false, false, selected}},
      {"remove", false, -1, {false, false, false, false, false, normal}},
      {"placeholder", false, 0, {true, false, false, false, false, normal}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stylora::FirebaseController::instance()->showPriceItem = c.showPriceItem;
    open(T::Shoes);
    ItemCell* at = reveal(c.itemId == -1 ? "Item_Remove" : c.itemId == 0 ? "Item_Locked" : "Item_" + std::to_string(c.itemId));
    ASSERT_TRUE(at);
    EXPECT_EQ(look(at), c.want);
    EXPECT_FALSE(shown(at->loading()));
  }
  stylora::FirebaseController::instance()->showPriceItem = true;
  open(T::Shoes);
  EXPECT_EQ(cell(coins)->priceText()->text(), "80");
  EXPECT_EQ(cell(coins)->priceUnit()->spriteName(), "icon_soft");
  EXPECT_EQ(cell(cash)->priceUnit()->spriteName(), "icon_hard");
  EXPECT_EQ(cell(hired)->hireTime()->text(), "05:30");
}

TEST_F(Strip, TapsWearTakeOffAndTryOnLockedItems) {
  startWithScreen(101);
  auto& items = wardrobe->itemData[T::Shoes];
  items.resize(3);
  items[0].price = 0;
  items[1].price = 80, items[1].price_unit = 1;
  const int free = items[0].id, locked = items[1].id;
  open(T::Shoes);

  tap(cell(free));
  EXPECT_EQ(wardrobe->idItemSelected[T::Shoes], free);
  EXPECT_EQ(cell(free)->background()->spriteName(), "ui/tab_on.png");
  // A tap on the worn item takes it off, and its cell looks normal again.
  tap(cell(free));
  EXPECT_EQ(wardrobe->idItemSelected[T::Shoes], 0);
  EXPECT_EQ(cell(free)->background()->spriteName(), "ui/menu/card_frame.png");

  // A locked item goes on as a try-on and the buy pop-up opens for it.
  tap(cell(locked));
  EXPECT_EQ(wardrobe->idItemSelected[T::Shoes], locked);
  EXPECT_TRUE(popup->isOpen());
  EXPECT_EQ(popup->id, 1);
  EXPECT_EQ(popup->price, 80);
  EXPECT_EQ(wardrobe->currentItemIndex, 1);
  EXPECT_FALSE(shown("Canvas/ItemStrip/Content"));  // the cells make way for the pop-up
  popup->ClosePopup();
  advance(0.5);
  EXPECT_TRUE(shown("Canvas/ItemStrip/Content"));

  // The remove cell takes the type off; taps are ignored while the wardrobe holds them.
  tap(cell(free));
  ASSERT_EQ(wardrobe->idItemSelected[T::Shoes], free);
  wardrobe->itemElementInteractable = false;
  tap(cell("Item_Remove"));
  EXPECT_EQ(wardrobe->idItemSelected[T::Shoes], free);
  wardrobe->itemElementInteractable = true;
  tap(cell("Item_Remove"));
  EXPECT_EQ(wardrobe->idItemSelected[T::Shoes], 0);
}

TEST_F(Strip, TheWornItemIsBroughtIntoViewWhenItsTypeOpens) {
  startWithScreen(101);
  auto& items = wardrobe->itemData[T::Shoes];
  ASSERT_GE(items.size(), 6u);
  for (Item& i : items) i.price = 0;
  const int last = items.back().id;
  wear(last);
  open(T::Hair);
  open(T::Shoes);
  ItemCell* c = cell(last);
  ASSERT_TRUE(c) << "the worn item's cell is not shown";
  EXPECT_TRUE(strip->list()->cellAt(c->index));
  EXPECT_EQ(c->background()->spriteName(), "ui/tab_on.png");
}

TEST_F(Strip, ALateThumbnailNeverLandsOnTheCellsNextItem) {
  startWithScreen(101);
  struct Asked {
    std::string path;
    int inLocal;
    std::function<void(std::shared_ptr<eng::Sprite>)> done;
  };
  std::vector<Asked> asked;
  strip->loadThumb = [&](const std::string& path, int inLocal, auto done) { asked.push_back({path, inLocal, std::move(done)}); };
  auto deliver = [&](Asked& a, bool ok) {
    if (!ok) return a.done(nullptr);
    stylora::LoadData::instance()->LoadSprite(a.path, a.inLocal, a.done, 100.f);
    settle();
  };
  open(T::Shoes);
  const Item first = wardrobe->itemData[T::Shoes][0];
  ASSERT_TRUE(cell(first.id));
  auto isFirst = [&](const Asked& a) { return a.path == first.thumb_bottom; };
  auto stale = std::find_if(asked.begin(), asked.end(), isFirst);
  ASSERT_NE(stale, asked.end());
  Asked late = *stale;

  // The type changes; the same cell now draws another item, whose picture comes first.
  open(T::DressSet);
  const Item dress = wardrobe->itemData[T::DressSet][0];
  ItemCell* now = cell(dress.id);
  ASSERT_TRUE(now);
  for (Asked& a : asked)
    if (a.path == dress.thumb_bottom) deliver(a, true);
  ASSERT_TRUE(now->isLoadDone);
  auto shownPicture = now->thumb()->sprite();
  ASSERT_TRUE(shownPicture);

  // The shoes' picture lands late, then fails late: neither touches the dress's cell.
  const std::string shoePicture = stylora::pictureResourceName(first.thumb_bottom);
  for (bool ok : {true, false}) {
    deliver(late, ok);
    EXPECT_EQ(now->thumb()->sprite(), shownPicture);
    EXPECT_TRUE(shown(&now->thumb()->node()));
    for (auto& ch : node("Canvas/ItemStrip/Content")->children())
      if (auto* any = ch->getComponent<ItemCell>(); any && any->thumb()->sprite())
        EXPECT_NE(any->thumb()->sprite()->name, shoePicture) << ch->name();
    tap(now);
    EXPECT_EQ(wardrobe->idItemSelected[T::DressSet], dress.id) << "the cell lost its tap";
    wardrobe->RemoveItem(true, 0);
  }
}

TEST_F(Strip, AThumbnailThatFailsLeavesItsCellWithoutPictureOrTap) {
  startWithScreen(101);
  strip->loadThumb = [](const std::string&, int, auto done) { done(nullptr); };
  for (Item& i : wardrobe->itemData[T::Shoes]) i.price = 0;
  open(T::Shoes);
  const int id = wardrobe->itemData[T::Shoes][0].id;
  ItemCell* c = cell(id);
  ASSERT_TRUE(c);
  EXPECT_FALSE(shown(&c->thumb()->node()));
  EXPECT_FALSE(shown(c->loading()));
  tap(c);
  EXPECT_EQ(wardrobe->idItemSelected[T::Shoes], 0);
  // The placeholder has no picture to fail: its lock still opens the tooltip.
  ItemCell* placeholder = cell("Item_Locked");
  if (!placeholder) {
    strip->scrollToPosition(strip->count() - 1);
    frame();
    placeholder = cell("Item_Locked");
  }
  ASSERT_TRUE(placeholder);
  placeholder->lockButton()->click();
  auto* tip = node("Canvas/LockTooltip")->getComponent<stylora::LockTooltip>();
  EXPECT_TRUE(tip->isOpen());
}

TEST_F(Strip, TabsLockedByLevelStayUntappableAtEveryWinCount) {
  // Task 101's tabs and their unlock groups in the built-in settings: Bag and Blush and Eyeshadow
  // need 1 win, Necklace and Mascara 2, Glass and Hat 4; the rest none.
  struct Case {
    int wins;
    std::vector<int> locked;
  };
  const Case cases[] = {
      {0, {T::Bag, T::Necklace, T::Glass, T::Hat, T::Blush, T::Eyeshadow, T::Mascara}},
      {1, {T::Necklace, T::Glass, T::Hat, T::Mascara}},
      {2, {T::Glass, T::Hat}},
      {4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("wins " + std::to_string(c.wins));
    eng::prefs().setInt(stylora::GameManager::WIN_COUNT, c.wins);
    startWithScreen(101);
    // Both rows as the player sees them in turn (the make-up row comes in with the make-up mode).
    for (TypeTabs* row : TypeTabs::all()) row->node().setActive(true);
    frame();
    std::vector<int> locked;
    for (TypeTabs* row : TypeTabs::all()) {
      for (stylora::TypeController* t : row->tabs()) {
        if (t->typeID == T::Accessory) EXPECT_FALSE(t->node().activeSelf());
        if (!t->node().activeSelf()) continue;
        if (t->lockedByLevel) locked.push_back(t->typeID);
        EXPECT_EQ(shown(t->node().child(1)), t->lockedByLevel) << t->typeID;
        EXPECT_EQ(shown(t->node().find("Label/Hint")), t->lockedByLevel) << t->typeID;
      }
    }
    if (c.wins == 0) {
      // One win reads in the singular: its own entry, in every language's table.
      auto hint = [](int type) {
        stylora::TypeController* t = TypeTabs::of(stylora::Mode::DressUp)->tab(type);
        if (!t) t = TypeTabs::of(stylora::Mode::MakeUp)->tab(type);
        eng::Node* h = t ? t->node().find("Label/Hint") : nullptr;
        auto* lt = h ? h->getComponent<eng::LocalizedText>() : nullptr;
        return lt ? lt->entry() : std::string("<no hint>");
      };
      EXPECT_EQ(hint(T::Bag), "unlock_category_hint_one");
      EXPECT_EQ(hint(T::Necklace), "unlock_category_hint");
    }
    std::sort(locked.begin(), locked.end());
    std::vector<int> want = c.locked;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(locked, want);

    // A type change frees the tabs again, never the locked ones, and a locked tab never opens.
    open(T::DressSet);
    advance(1.0);
    for (TypeTabs* row : TypeTabs::all())
      for (stylora::TypeController* t : row->tabs())
        if (t->node().activeSelf()) EXPECT_EQ(t->button()->interactable(), !t->lockedByLevel) << t->typeID;
    if (!want.empty()) {
      TypeTabs* row = TypeTabs::of(stylora::Mode::DressUp);
      stylora::TypeController* lockedTab = row->tab(want.front());
      if (!lockedTab) lockedTab = TypeTabs::of(stylora::Mode::MakeUp)->tab(want.front());
      lockedTab->OnClick(false);
      EXPECT_EQ(wardrobe->typeID, T::DressSet);
    }
    // The first tab a mode opens is its first unlocked one.
    EXPECT_FALSE(TypeTabs::of(stylora::Mode::DressUp)->firstUnlocked()->lockedByLevel);
  }
}

TEST_F(Strip, ATypeWithoutALevelEntryIsOpenAndSaysSo) {
  eng::prefs().setInt(stylora::GameManager::WIN_COUNT, 0);
  startWithScreen(101);
  // The settings lose the Headwear group: Hat and Glass have no level now.
  auto* fc = stylora::FirebaseController::instance();
  std::vector<stylora::GroupTypeLevel> groups;
  for (const auto& [id, g] : *fc->groupTypeLevelData)
    if (g.id != 4) groups.push_back(g);
  fc->groupTypeLevelData = std::make_shared<const stylora::GroupTypeLevelIndex>(stylora::indexGroupTypeLevels(groups));
  eng::LogCapture log;
  TypeTabs* row = TypeTabs::of(stylora::Mode::DressUp);
  row->ChangeTypeScroll();
  EXPECT_FALSE(row->tab(T::Hat)->lockedByLevel);
  EXPECT_TRUE(row->tab(T::Hat)->button()->interactable());
  EXPECT_TRUE(log.contains("32 : Hat : 4")) << "the missing level is logged";
  EXPECT_TRUE(row->tab(T::Bag)->lockedByLevel);
}

}  // namespace
}  // namespace browser_test

namespace browser_test {
namespace {

TEST_F(Strip, ALockedTryOnLocksThePreviewUntilItIsBoughtOrAFreeItemIsChosen) {
  startWithScreen(101);
  eng::Node* preview = node("Canvas/PreviewButton");
  ASSERT_TRUE(preview) << "the match screen has its preview button";
  auto& items = wardrobe->itemData[T::DressSet];
  items.resize(3);
  items[0].price = 0;
  items[1].price = 80, items[1].price_unit = 1;
  open(T::DressSet);
  auto previewOpen = [&] {
    return preview->getComponent<eng::Button>()->interactable() && !shown(preview->find("Lock"));
  };
  tap(cell(items[1].id));
  EXPECT_FALSE(previewOpen());
  popup->ClosePopup();
  advance(0.5);
  tap(cell(items[0].id));
  EXPECT_TRUE(previewOpen()) << "a free item is on";
  tap(cell(items[1].id));
  EXPECT_FALSE(previewOpen());
  popup->buyButton()->click();
  settleAll();
  EXPECT_TRUE(previewOpen()) << "bought";
}

TEST_F(Strip, DuringTheFirstMatchTheTaughtTypesReportTheirTaps) {
  eng::prefs().setInt("IS_TUT_DONE", 0);
  startWithScreen(101);
  std::vector<int> reported;
  stylora::matchSeams().tutorialCellTapped = [&](int type) { reported.push_back(type); };
  for (int type : {T::DressSet, T::Bag}) {
    open(type);
    const int id = wardrobe->itemData[type][0].id;
    tap(cell(id));
    EXPECT_EQ(wardrobe->idItemSelected[type], id);
    // The worn cell takes no tap during the first match: a second tap leaves the item on.
    tap(cell(id));
    EXPECT_EQ(wardrobe->idItemSelected[type], id);
  }
  EXPECT_EQ(reported, std::vector<int>{T::DressSet}) << "only the taught types";
  stylora::matchSeams().tutorialCellTapped = nullptr;
}

}  // namespace
}  // namespace browser_test
