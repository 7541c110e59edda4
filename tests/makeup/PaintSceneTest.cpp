// Painting on the real match scene: colours over colours, the default lips and eyebrows, five
// colours a type, taking a type off, and pictures that are slow or never come.
#include <SDL2/SDL.h>

#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"
#include "game/data/loading/ContentPath.h"
#include "game/match/makeup/DragItemController.h"
#include "game/match/makeup/DrawController.h"
#include "tests/wardrobe/MatchFixture.h"

namespace match_test {
namespace {

using stylora::DrawController;
using stylora::MaskControl;
using stylora::SubDrawController;

// Presses colours through DrawController, moves a finger with made-up SDL mouse events and reads
// the alpha of the mask canvases to see what was painted or erased. begin comes first, as it fills
// draw and sub; press then chooses a colour, paintAt puts the finger down or drags it, and release
// ends the stroke. Spots are given as pixels of one canvas and go through world space, so the same
// place on the face can be read on another canvas. Later tests swap the wardrobe's loadItem to
// hold pictures back or make them fail.
SDL_Event mouse(uint32_t type, eng::Vec2 design) {
  SDL_Event e{};
  e.type = type;
  int x = int(std::lround(design.x)), y = int(std::lround(design.y));
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

class PaintScene : public MatchTest {
protected:
  void SetUp() override {
    MatchTest::SetUp();
    // The static initialiser registers the components once per process, although SetUp runs for
    // each test and is also called by hand below.
    static bool once = [] {
      eng::registerUiComponents();
      stylora::registerMakeupComponents();
      return true;
    }();
    (void)once;
    eng::input().reset();
  }
  void TearDown() override {
    eng::input().reset();
    MatchTest::TearDown();
  }

  // The match with the face zoomed in, on the tab of a painted type.
  void begin(int type) {
    startMatch(101);
    eng::Node* player = node("Stage/Player");
    ASSERT_TRUE(player);
    player->setLocalScale({2.4f, 2.4f});  // the match flow's face zoom
    player->setPosition({0, -11.f});
    draw = DrawController::instance();
    ASSERT_TRUE(draw);
    wardrobe->mode = stylora::Mode::MakeUp;
    wardrobe->ChangeType(type);
    sub = draw->subDrawOf(type);
    ASSERT_TRUE(sub);
    frame();
  }
  // Settles and draws twice, so that what the first frame sets going can also finish before the
  // caller looks at sub. The colour stays pressed until release.
  void press(int index) {
    draw->MouseDown(index);
    settle();
    frame();
    settle();
    frame();
  }
  void release() {
    // The button-up event is sent only after a button-down from paintAt. MouseUp below is called
    // either way, because press alone has already called MouseDown.
    if (down_) eng::input().handleEvent(mouse(SDL_MOUSEBUTTONUP, finger_));
    down_ = false;
    draw->MouseUp();
    frame();
  }
  // The world point of canvas pixel px of a draw object.
  static eng::Vec2 worldOf(const MaskControl* m, eng::Vec2 px) {
    const auto& s = *m->drawable->drawable_sprite;
    // The canvas centre is the local origin: at 50 pixels per unit, pixel x 75 of a canvas 100
    // wide lies at (75 - 50) / 50 = 0.5.
    eng::Vec2 local{(px.x - s.rect.w / 2.f) / s.pixelsPerUnit, (px.y - s.rect.h / 2.f) / s.pixelsPerUnit};
    return m->mask->node().worldMatrix().apply(local);
  }
  // Puts the finger (pressed, or moved while pressed) where the brush lands on canvas pixel px of m.
  void paintAt(const MaskControl* m, eng::Vec2 px) {
    eng::Vec2 d = stylora::DragItemController::instance()->deltaSize;
    // Cancels the shift the brush applies, half the tool offset cut toward zero. With an offset of
    // (5, -7) the brush lands at x - 2, y - 3, so the finger goes to x + 2, y + 3.
    eng::Vec2 at = worldOf(m, {px.x + float(int(d.x) / 2), px.y - float(int(d.y) / 2)});
    // World to design coordinates: 100 pixels per unit, origin at (375, 667), y pointing down.
    // World (1, 2) becomes (475, 467).
    finger_ = {at.x * 100.f + 375.f, 667.f - at.y * 100.f};
    // The first call of a stroke is a button-down and the following ones are motion, until release
    // clears down_.
    eng::input().handleEvent(mouse(down_ ? SDL_MOUSEMOTION : SDL_MOUSEBUTTONDOWN, finger_));
    down_ = true;
    frame();
  }
  // Is the canvas of m painted at the world point of canvas pixel px of `where`?
  static bool painted(const MaskControl* m, const MaskControl* where, eng::Vec2 px) {
    eng::Vec2 c = m->drawable->WorldToPixelCoordinates(worldOf(where, px));
    return m->drawable->drawable_texture->getPixel(int(c.x), int(c.y)).a > 0.5f;
  }
  // Counts scene nodes instead of entries in sub->mask, so an object dropped from the list but
  // left in the scene is noticed. Nodes already marked destroyed may still be among the children
  // and are skipped.
  int paintChildren(int type) const {
    int n = 0;
    for (auto& ch : wardrobe->renderer(type)->node().children())
      if (ch->name() == "Paint" && !ch->destroyed()) ++n;
    return n;
  }

  DrawController* draw = nullptr;
  SubDrawController* sub = nullptr;
  eng::Vec2 finger_{};
  bool down_ = false;
};

TEST_F(PaintScene, ANewColourPaintsOverTheOldOneAndBothEraseTheDefaultLips) {
  begin(T::Lips);
  press(0);
  ASSERT_EQ(sub->mask.size(), 1u);
  MaskControl* first = sub->lastVisible();
  MaskControl* lips = draw->lipsDefault;
  ASSERT_TRUE(lips && lips->drawable->isInit);
  // All three are pixels of the first colour's canvas. The finger visits centre and right only; x
  // 61 halfway between them can be painted only by joining the two positions.
  const eng::Vec2 centre{50, 30}, right{72, 30}, corner{4, 4};
  EXPECT_TRUE(painted(lips, first, centre)) << "the default lips start whole";
  paintAt(first, centre);
  paintAt(first, right);
  release();
  EXPECT_TRUE(painted(first, first, centre));
  EXPECT_TRUE(painted(first, first, {61, 30})) << "the stroke joins its frames";
  EXPECT_TRUE(painted(first, first, right));
  EXPECT_FALSE(painted(first, first, corner));
  EXPECT_FALSE(painted(lips, first, centre));
  EXPECT_FALSE(painted(lips, first, right));
  EXPECT_TRUE(painted(lips, first, corner)) << "unpainted lips keep the default";

  press(1);
  ASSERT_EQ(sub->mask.size(), 2u);
  MaskControl* second = sub->lastVisible();
  ASSERT_NE(second, first);
  EXPECT_FALSE(painted(second, first, centre)) << "a new colour starts unpainted";
  // first only names the place on the face here; the colour pressed last, second, is the one that
  // paints.
  paintAt(first, centre);
  release();
  EXPECT_TRUE(painted(second, first, centre));
  EXPECT_FALSE(painted(first, first, centre)) << "the old colour is erased under the new one";
  EXPECT_TRUE(painted(first, first, right)) << "and kept where the new one did not go";
  EXPECT_FALSE(painted(second, first, right));
  EXPECT_FALSE(painted(lips, first, centre));
  // Brush up: the finger on the face paints nothing.
  paintAt(first, corner);
  EXPECT_FALSE(painted(first, first, corner));
  EXPECT_FALSE(painted(second, first, corner));
  EXPECT_TRUE(painted(lips, first, corner));
}

TEST_F(PaintScene, ASixthColourTakesOverTheLeastRecentlyChosenAndClearsIt) {
  begin(T::Lips);
  const auto& lipsList = wardrobe->itemData.at(T::Lips);
  ASSERT_GE(lipsList.size(), 6u);
  for (int i = 0; i < 5; ++i) {
    press(i);
    // Only colour 1 gets paint, as its object is the one to be taken over and must be seen to lose
    // it.
    if (i == 1) paintAt(sub->lastVisible(), {50, 30});
    release();
  }
  ASSERT_EQ(sub->mask.size(), 5u);
  // visibleMask runs from the least to the most recently chosen, so after colours 0 to 4 index 1
  // holds colour 1.
  MaskControl* ofColour1 = sub->visibleMask[1];
  ASSERT_EQ(ofColour1->itemID, 1);
  // Choosing colour 0 again makes it the newest without a new object: colour 1 is now the oldest.
  press(0);
  release();
  EXPECT_EQ(sub->mask.size(), 5u);
  // The order is now 1, 2, 3, 4, 0.
  EXPECT_EQ(sub->visibleMask.back()->itemID, 0);
  EXPECT_EQ(sub->visibleMask.front(), ofColour1);

  // Colour 5 takes the object at the front, giving 2, 3, 4, 0, 5. The object itself is reused, so
  // the pointer in ofColour1 stays valid and the count stays at five.
  press(5);
  EXPECT_EQ(sub->mask.size(), 5u);
  EXPECT_EQ(paintChildren(T::Lips), 5);
  EXPECT_EQ(ofColour1->itemID, 5);
  EXPECT_EQ(sub->visibleMask.back(), ofColour1);
  EXPECT_FALSE(painted(ofColour1, ofColour1, {50, 30})) << "the old colour's paint went with it";
  EXPECT_EQ(ofColour1->spriteRenderer->sprite()->name, stylora::pictureResourceName(lipsList[5].image));
  release();
}

TEST_F(PaintScene, TakingTheTypeOffWipesItsColoursAndBringsTheDefaultBack) {
  for (int type : {T::Lips, T::Eyebrows}) {
    SCOPED_TRACE(type);
    begin(type);
    MaskControl* def = type == T::Lips ? draw->lipsDefault : draw->eyeBrowsDefault;
    press(0);
    press(1);
    MaskControl* colour = sub->lastVisible();
    ASSERT_TRUE(colour && def);
    // The centre is taken from the canvas's own size, so one test body serves both types.
    const eng::Vec2 px{colour->drawable->drawable_sprite->rect.w / 2.f, colour->drawable->drawable_sprite->rect.h / 2.f};
    paintAt(colour, px);
    release();
    ASSERT_FALSE(painted(def, colour, px));
    wardrobe->RemoveItem(false, type);
    frame();
    EXPECT_TRUE(sub->mask.empty());
    EXPECT_TRUE(sub->visibleMask.empty());
    EXPECT_EQ(paintChildren(type), 0);
    // Checks the whole canvas, not just the painted spot, since leftover erased pixels could be
    // anywhere under the stroke.
    auto pixels = def->drawable->drawable_texture->getPixels32();
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](eng::Color32 c) { return c.a == 255; }))
        << "the whole default shows again";
    // Gives the next type a fresh match. The last SetUp is paired with the TearDown that the test
    // framework runs itself.
    TearDown();
    SetUp();
  }
}

TEST_F(PaintScene, PressesWhileAPictureLoadsMakeOneObjectPerColourAndNeverASixth) {
  begin(T::Lips);
  auto real = wardrobe->loadItem;
  std::vector<std::function<void()>> held;
  // Keeps each request with its own copy of item and done; the real load starts only when the
  // stored function is called.
  wardrobe->loadItem = [&](const Item& item, auto done) { held.push_back([=] { real(item, done); }); };
  for (int i = 0; i < 3; ++i) {
    press(0);
    release();
  }
  EXPECT_EQ(held.size(), 1u) << "one picture asked for colour 0";
  // Colours 1 to 4 fill the remaining places beside pending colour 0. Colours 5 to 7 find all five
  // taken by pending pictures and no finished object to reuse, so they ask for nothing.
  for (int i = 1; i < 8; ++i) {
    press(i);
    release();
  }
  EXPECT_EQ(held.size(), 5u) << "colours 5 to 7 wait until there is a colour to take over";
  EXPECT_EQ(sub->pendingCount(), 5u);
  for (auto& h : held) h();
  held.clear();
  settle();
  frame();
  EXPECT_EQ(sub->mask.size(), 5u);
  EXPECT_EQ(paintChildren(T::Lips), 5);
  for (auto* m : sub->mask) EXPECT_EQ(m->drawable->current, stylora::Status::None) << "arrived after the finger let go";

  // Five finished objects exist now, so a further colour may ask for its picture and take one
  // over.
  press(6);
  ASSERT_EQ(held.size(), 1u);
  press(6);
  EXPECT_EQ(held.size(), 1u) << "one take-over per colour";
  held.front()();
  settle();
  frame();
  EXPECT_EQ(sub->mask.size(), 5u);
  EXPECT_EQ(sub->visibleMask.back()->itemID, 6);
  // Unlike the earlier pictures, this one arrives before release, so its brush is already drawing.
  EXPECT_EQ(sub->visibleMask.back()->drawable->current, stylora::Status::Draw);
  release();
}

TEST_F(PaintScene, AColourPictureThatFailsCreatesNothingAndCanBeTriedAgain) {
  begin(T::Lips);
  auto real = wardrobe->loadItem;
  wardrobe->loadItem = [](const Item&, auto done) { done(nullptr, nullptr); };
  press(0);
  release();
  EXPECT_TRUE(sub->mask.empty());
  EXPECT_EQ(paintChildren(T::Lips), 0);
  // The pending mark must go on failure too; otherwise the second press would count as a repeat
  // and ask for no picture.
  EXPECT_FALSE(sub->isPending(0));
  wardrobe->loadItem = real;
  press(0);
  release();
  EXPECT_EQ(sub->mask.size(), 1u);
}

}  // namespace
}  // namespace match_test
