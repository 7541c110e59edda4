#include "UiFixture.h"

#include "engine/ui/ScrollView.h"

using namespace eng;
using eng::testui::UiTest;

namespace {

struct ListFixture {
  RecyclingList* list = nullptr;
  std::vector<std::tuple<Node*, int, bool>> draws;
};

}  // namespace

class RecyclingListTest : public UiTest {
protected:
  // A vertical list 500 high of `count` cells 100 high with 10 spacing.
  RecyclingList& makeList(int count) {
    Node& view = widget(*root, "List", {400, 500});
    Node& content = widget(view, "Content", {400, 0});
    Node& cell = widget(content, "Cell", {400, 100});
    cell.addComponent<UiImage>();
    auto& list = view.addComponent<RecyclingList>();
    list.spacing = 10;
    list.setTemplate(&cell);
    list.onDrawCell = [this](Node& n, int i, bool fresh) { draws.emplace_back(&n, i, fresh); };
    list.onStart();
    list.setCount(count);
    return list;
  }
  std::vector<std::tuple<Node*, int, bool>> draws;
};

TEST_F(RecyclingListTest, CreatesOnlyTheCellsInViewAndReusesThem) {
  auto& list = makeList(1000);
  // 500 / 110 -> 5 visible rows, plus a spare one beyond the edge.
  EXPECT_LE(list.cellsCreated(), 7);
  EXPECT_GE(list.cellsCreated(), 5);
  auto [first, last] = list.visibleRange();
  EXPECT_EQ(first, 0);
  const int created = list.cellsCreated();
  ASSERT_EQ(int(draws.size()), list.cellsShown());
  for (auto& [n, i, fresh] : draws) EXPECT_TRUE(fresh);
  // Scroll through the whole list: no new cells, every index drawn once in order of arrival.
  draws.clear();
  for (int i = 0; i < 1000; i += 7) list.scrollToIndex(i, 0.f);
  list.scrollToIndex(999, 0.f);
  // At most a couple of spares more than the first screen needed, for a thousand rows.
  EXPECT_LE(list.cellsCreated(), created + 2) << "cells are recycled, not made";
  EXPECT_LE(list.cellsCreated(), 8);
  EXPECT_GT(draws.size(), 900u);
  for (auto& [n, i, fresh] : draws) {
    EXPECT_TRUE(fresh);
    EXPECT_GE(i, 0);
    EXPECT_LT(i, 1000);
  }
  EXPECT_EQ(list.visibleRange().second, 1000);
  EXPECT_NE(list.cellAt(999), nullptr);
  EXPECT_EQ(list.cellAt(0), nullptr) << "scrolled away";
}

TEST_F(RecyclingListTest, ScrollToIndexPlacesTheCellAtTheFraction) {
  auto& list = makeList(100);
  struct Case { int index; float fraction; } cases[] = {{10, 0.f}, {40, 0.5f}, {0, 0.f}};
  for (auto c : cases) {
    list.scrollToIndex(c.index, c.fraction);
    Node* cell = list.cellAt(c.index);
    ASSERT_NE(cell, nullptr) << c.index;
    // Top edge of the cell in the viewport's space.
    float top = cell->localPosition().y + list.content()->node().localPosition().y + rectOf(*cell).rect().max().y;
    UiRect v = list.viewBounds();
    EXPECT_NEAR(top, v.y + v.h * (1 - c.fraction), 0.5f) << c.index;
  }
  // Near the end the list cannot scroll past its content: the last cell sits at the bottom.
  list.scrollToIndex(99, 0.f);
  EXPECT_NEAR(list.contentBounds().y, list.viewBounds().y, 0.5f);
}

TEST_F(RecyclingListTest, RefreshRedrawsShownCellsAsNotNewAndCountChangesRecycle) {
  auto& list = makeList(50);
  draws.clear();
  list.refreshShown();
  ASSERT_FALSE(draws.empty());
  for (auto& [n, i, fresh] : draws) EXPECT_FALSE(fresh);
  draws.clear();
  list.setCount(2);
  EXPECT_EQ(list.cellsShown(), 2);
  EXPECT_EQ(draws.size(), 2u);
  list.setCount(0);
  EXPECT_EQ(list.cellsShown(), 0);
  EXPECT_EQ(list.cellAt(0), nullptr);
}

TEST_F(RecyclingListTest, DraggingScrollsAndTheEdgeSpringsBack) {
  auto& list = makeList(100);
  int begins = 0, ends = 0;
  list.onBeginDragCallback = [&] { ++begins; };
  list.onEndDragCallback = [&] { ++ends; };
  Vec2 c = centre(list.node());
  drag(c, c + Vec2{0, -300});  // finger moves up: content scrolls down the list
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_GT(list.verticalNormalizedPosition(), 0.f);
  EXPECT_LT(list.verticalNormalizedPosition(), 1.f);
  EXPECT_NEAR(list.content()->anchoredPosition().y, 300, 1.f);
  // Inertia carries on after the release, then stops.
  frames(1);
  float after = list.content()->anchoredPosition().y;
  frames(240);
  EXPECT_GE(list.content()->anchoredPosition().y, after);
  EXPECT_EQ(list.velocity(), Vec2{});
  // Pull past the top: rubber band while held, back to the top after release.
  list.setVerticalNormalizedPosition(1.f);
  drag(c, c + Vec2{0, 300});
  EXPECT_GT(list.overscroll().y, 1.f) << "stretched past the edge";
  EXPECT_LT(list.overscroll().y, 300.f) << "by less than the finger moved";
  frames(120);
  EXPECT_NEAR(list.overscroll().y, 0.f, 0.5f);
  EXPECT_NEAR(list.verticalNormalizedPosition(), 1.f, 0.001f);
}

TEST_F(RecyclingListTest, ASwipeThatStartsOnAButtonScrollsInsteadOfClicking) {
  auto& list = makeList(100);
  int clicks = 0;
  list.onDrawCell = [&](Node& n, int, bool fresh) {
    if (fresh && !n.getComponent<Button>()) n.addComponent<Button>().setOnClick([&] { ++clicks; });
  };
  list.setCount(100);
  Node* cell = list.cellAt(1);
  ASSERT_NE(cell, nullptr);
  Vec2 c = centre(*cell);
  tap(c);
  EXPECT_EQ(clicks, 1);
  drag(c, c + Vec2{0, -200});
  EXPECT_EQ(clicks, 1);
  EXPECT_GT(list.content()->anchoredPosition().y, 100.f);
  // A horizontal swipe on a vertical-only list is not a scroll: nothing moves.
  list.setVerticalNormalizedPosition(1.f);
  drag(c, c + Vec2{-200, 0});
  EXPECT_NEAR(list.verticalNormalizedPosition(), 1.f, 0.001f);
}

class CarouselTest : public UiTest {
protected:
  Carousel& makeCarousel(int pages) {
    Node& view = widget(*root, "Carousel", {600, 300});
    Node& content = widget(view, "Content", {0, 300});
    for (int i = 0; i < pages; ++i) widget(content, "Page", {560, 280}).addComponent<UiImage>();
    auto& c = view.addComponent<Carousel>();
    c.onPageChanged = [this](int p) { changes.push_back(p); };
    c.onStart();
    return c;
  }
  // The page centred in the viewport.
  float pageOffset(Carousel& c, int page) {
    Node& p = *c.content()->node().child(page);
    return p.localPosition().x + c.content()->node().localPosition().x - c.viewBounds().center().x;
  }
  std::vector<int> changes;
};

TEST_F(CarouselTest, NextPreviousAndSnapping) {
  auto& car = makeCarousel(4);
  EXPECT_EQ(car.pageCount(), 4);
  EXPECT_NEAR(pageOffset(car, 0), 0, 0.5f);
  car.next();
  frames(30);
  EXPECT_EQ(car.currentPage(), 1);
  EXPECT_NEAR(pageOffset(car, 1), 0, 0.5f);
  car.goToPage(3, false);
  car.next();  // no wrap: stays on the last page
  EXPECT_EQ(car.currentPage(), 3);
  car.previous();
  frames(30);
  EXPECT_EQ(changes, (std::vector<int>{1, 3, 2}));
  // A short drag snaps back, a longer one turns the page.
  Vec2 c = centre(car.node());
  drag(c, c + Vec2{-40, 0});
  frames(30);
  EXPECT_EQ(car.currentPage(), 2);
  EXPECT_NEAR(pageOffset(car, 2), 0, 0.5f);
  drag(c, c + Vec2{-200, 0});
  frames(30);
  EXPECT_EQ(car.currentPage(), 3);
  EXPECT_NEAR(pageOffset(car, 3), 0, 0.5f);
  car.wrap = true;
  car.next();
  EXPECT_EQ(car.currentPage(), 0);
}

namespace {
SDL_Event wheelEvent(float notchesY, bool flipped = false) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = notchesY;
  e.wheel.y = int(notchesY);
  e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return e;
}
SDL_Event motionEvent(Vec2 at) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = int(at.x);
  e.motion.y = int(at.y);
  return e;
}
}  // namespace

TEST_F(RecyclingListTest, TheMouseWheelScrollsTheListUnderThePointer) {
  auto& vertical = makeList(100);
  rectOf(vertical.node()).setAnchoredPosition({-180, 0});
  // A strip beside it that scrolls only sideways, as the item strip does.
  Node& view = widget(*root, "Strip", {300, 100}, {200, 0});
  Node& content = widget(view, "Content", {0, 100});
  Node& cell = widget(content, "Cell", {100, 100});
  cell.addComponent<UiImage>();
  auto& strip = view.addComponent<RecyclingList>();
  strip.horizontal = true, strip.vertical = false;
  strip.setTemplate(&cell);
  strip.onStart();
  strip.setCount(50);
  frames(1);
  const Vec2 overList = centre(vertical.node()), overStrip = centre(strip.node());
  const float listY = vertical.content()->anchoredPosition().y, stripX = strip.content()->anchoredPosition().x;
  struct Case {
    const char* what;
    Vec2 at;
    float notches;
    bool flipped;
    float listMoves, stripMoves;
  } cases[] = {
      {"down over the list: on to later rows", overList, -2, false, 2 * 90.f, 0},
      {"natural scrolling reports the other sign", overList, 1, true, 3 * 90.f, 0},
      {"up past the top stops at the top", overList, 10, false, 0, 0},
      {"down over a sideways strip: on to later items", overStrip, -1, false, 0, -90.f},
      {"nothing under the pointer: nothing moves", {700, 1300}, -1, false, 0, -90.f},
  };
  for (const Case& c : cases) {
    // Through the input as a window delivers it: the pointer moves there, then the wheel turns.
    input().handleEvent(motionEvent(c.at));
    input().handleEvent(wheelEvent(c.notches, c.flipped));
    eventSystem().update();
    input().endFrame();
    frames(30);
    EXPECT_NEAR(vertical.content()->anchoredPosition().y - listY, c.listMoves, 0.5f) << c.what;
    EXPECT_NEAR(strip.content()->anchoredPosition().x - stripX, c.stripMoves, 0.5f) << c.what;
  }
  // The wheel leaves a held drag alone.
  eventSystem().pointerDown(overList);
  eventSystem().pointerMove(overList + Vec2{0, -60});
  const float held = vertical.content()->anchoredPosition().y;
  eventSystem().scroll(overList, {0, -3});
  EXPECT_NEAR(vertical.content()->anchoredPosition().y, held, 0.5f);
  eventSystem().pointerUp(overList + Vec2{0, -60});
}

TEST_F(CarouselTest, AWheelNotchTurnsOnePage) {
  auto& car = makeCarousel(3);
  Vec2 c = centre(car.node());
  eventSystem().scroll(c, {0, -1});
  frames(30);
  EXPECT_EQ(car.currentPage(), 1);
  EXPECT_NEAR(pageOffset(car, 1), 0, 0.5f);
  eventSystem().scroll(c, {0, 1});
  frames(30);
  EXPECT_EQ(car.currentPage(), 0);
  EXPECT_NEAR(pageOffset(car, 0), 0, 0.5f);
}
