/*
 * Sends taps, presses and SDL events into the UI and checks which widget reacts. The button tests
 * put counters behind overlapping buttons, so a tap shows whether it was taken by the upper one,
 * passed on to the lower one or swallowed. Positions are design pixels, mostly taken from
 * centre(). The text field tests have no running frame loop: they feed events to input() and then
 * call the updates by hand, in the order a frame needs them.
 */
#include "UiFixture.h"

#include "engine/render/Texture.h"
#include "engine/ui/TextField.h"

using namespace eng;
using eng::testui::UiTest;

TEST_F(UiTest, RaycastPicksTheTopmostAndSkipsWhatTakesNoRays) {
  struct Case {
    const char* what;
    std::function<void(UiTest&, Button& top)> setup;
    // The two counts tell three outcomes apart: 0, 1 is a click on the upper button, 1, 0 a ray
    // that passes through to the lower one, and 0, 0 a tap that is stopped without a click.
    int wantUnder, wantOver;
  } cases[] = {
      {"later sibling is on top", [](UiTest&, Button&) {}, 0, 1},
      {"no raycast target: passes through",
       [](UiTest&, Button& t) { t.node().getComponent<UiImage>()->raycastTarget = false; }, 1, 0},
      {"group that does not block raycasts",
       [](UiTest&, Button& t) { t.node().addComponent<CanvasGroup>().blocksRaycasts = false; }, 1, 0},
      {"inactive: not there", [](UiTest&, Button& t) { t.node().setActive(false); }, 1, 0},
      {"non-interactable group: stops the ray, no click",
       [](UiTest&, Button& t) { t.node().addComponent<CanvasGroup>().interactable = false; }, 0, 0},
      {"disabled button: swallows the tap", [](UiTest&, Button& t) { t.setInteractable(false); }, 0, 0},
      {"input blocker above both",
       [](UiTest& f, Button&) { f.widget(*f.root, "Blocker", {750, 1334}).addComponent<InputBlocker>(); }, 0, 0},
  };
  for (auto& k : cases) {
    // Both buttons are rebuilt for each case, because a setup disables, hides or covers them and
    // that must not leak into the next case.
    root->destroyChildrenNow();
    int under = 0, over = 0;
    button(*root, "Under", {300, 300}, {}, &under);
    Button& top = button(*root, "Over", {100, 100}, {}, &over);  // later sibling: drawn on top
    // Taken before the setup changes anything. Both buttons are centred on the root, so this point
    // lies inside the two of them.
    Vec2 c = centre(top.node());
    k.setup(*this, top);
    tap(c);
    EXPECT_EQ(under, k.wantUnder) << k.what;
    EXPECT_EQ(over, k.wantOver) << k.what;
  }
}

TEST_F(UiTest, HigherCanvasWinsAndMasksClipHits) {
  int low = 0, high = 0;
  button(*root, "Low", {200, 200}, {}, &low);
  Node other("Popup");
  auto& c2 = other.addComponent<Canvas>();
  c2.setSortingOrder(5);
  c2.place();
  button(other, "High", {200, 200}, {}, &high);
  tap({375, 667});
  EXPECT_EQ(high, 1);
  EXPECT_EQ(low, 0);
  // Same spot, but the popup's order drops from 5 to -5, so the winner must change with nothing
  // else moved.
  c2.setSortingOrder(-5);
  tap({375, 667});
  EXPECT_EQ(low, 1) << "now the first canvas is above";
  // The popup lives until the end of the test, so it is switched off to keep it out of the taps
  // below.
  other.setActive(false);

  // Equal layer and order: the later one in the tree is drawn on top, whatever was made first.
  Node scene("Scene");
  Node& second = scene.createChild("Second");
  Node& first = scene.createChild("First");
  // Moves Second behind First. Creation and registration order now disagree with tree order, so
  // only a comparison by tree position gives B the tap.
  second.setSiblingIndex(1);
  int firstHits = 0, secondHits = 0;
  second.addComponent<Canvas>().place();  // registered first, but later in the tree
  first.addComponent<Canvas>().place();
  // Both buttons share a spot 400 below the centre, clear of the Low button, which reaches 100
  // from it.
  button(second, "B", {100, 100}, {0, -400}, &secondHits);
  button(first, "A", {100, 100}, {0, -400}, &firstHits);
  tap(centre(*first.child(0)));
  EXPECT_EQ(secondHits, 1);
  EXPECT_EQ(firstHits, 0);
  scene.setActive(false);

  // A cell scrolled outside its viewport's mask cannot be tapped through the mask's edge.
  Node& viewport = widget(*root, "Viewport", {100, 100}, {0, 300});
  viewport.addComponent<RectMask>();
  int hidden = 0;
  // The viewport covers y from 250 to 350 on the canvas and the cell from 400 to 500, so the
  // tapped centre at 450 is inside the cell but outside the mask.
  button(viewport, "Cell", {100, 100}, {0, 150}, &hidden);  // sits above the viewport
  tap(centre(*viewport.child(0)));
  EXPECT_EQ(hidden, 0);
}

TEST_F(UiTest, AlphaThresholdLetsTransparentPixelsThrough) {
  int under = 0, over = 0;
  button(*root, "Under", {300, 300}, {}, &under);
  Button& b = button(*root, "Shape", {100, 100}, {}, &over);
  // Left half opaque, right half transparent.
  auto tex = std::make_shared<Texture>(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 5; ++x) tex->setPixel(x, y, Color::white());
  tex->apply();
  auto* img = b.node().getComponent<UiImage>();
  img->setSprite(Sprite::create(tex));
  // A texel must reach this alpha to take the tap. The 10 texels span 100 pixels: 25 left of the
  // centre is column 2, which is opaque, and 25 right of it is column 7, which is clear.
  img->alphaHitThreshold = 0.5f;
  Vec2 c = centre(b.node());
  tap(c + Vec2{-25, 0});
  EXPECT_EQ(over, 1);
  tap(c + Vec2{25, 0});
  EXPECT_EQ(under, 1) << "a tap on a transparent pixel reaches the button below";
  EXPECT_EQ(over, 1);
}

TEST_F(UiTest, ButtonHandlersAreReplaceableAndReleaseOutsideDoesNotClick) {
  int a = 0, b = 0, presses = 0, releases = 0;
  Button& btn = button(*root, "Start", {200, 100}, {}, &a);
  btn.setOnPress([&] { ++presses; });
  btn.setOnRelease([&] { ++releases; });
  Vec2 c = centre(btn.node());
  tap(c);
  EXPECT_EQ(a, 1);
  // The new handler replaces the old one instead of joining it, so a stays at 1 while b counts.
  // The press and release handlers are separate and keep firing.
  btn.setOnClick([&] { ++b; });  // a new state gives the button a new handler
  tap(c);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(releases, 2);
  // Pressed, then released far away: released but no click.
  auto& es = eventSystem();
  // Set so high that the long way to the release point cannot count as a drag. The event system
  // outlives this test, so the threshold is put back below.
  es.dragThreshold = 1e6f;  // no drag handler here anyway; keep it a press
  es.pointerDown(c);
  // Far outside the button: the release handler still runs and pressed() is cleared, but b does
  // not change.
  es.pointerUp({10, 10});
  EXPECT_EQ(b, 1);
  EXPECT_EQ(releases, 3);
  EXPECT_FALSE(btn.pressed());
  es.dragThreshold = 10.f;
  // A handler that destroys its own button mid-click does not crash the next event.
  btn.setOnClick([&] { root->destroyChildrenNow(); });
  // The first tap destroys the button, so btn must not be used after it. The second tap works
  // because c was computed earlier, and it lands where no button is left.
  tap(c);
  tap(c);
}

TEST_F(UiTest, DisabledLookTintsTheTargetGraphic) {
  Button& btn = button(*root, "Buy", {100, 50}, {}, nullptr);
  auto* img = btn.node().getComponent<UiImage>();
  btn.setInteractable(false);
  // The image is white, so multiplying by the tint gives the tint itself.
  EXPECT_EQ(img->drawColor(), btn.disabledTint);
  btn.setInteractable(true);
  EXPECT_EQ(img->drawColor(), Color::white());
  auto& group = btn.node().addComponent<CanvasGroup>();
  // drawColor() also takes in the group's alpha: 1 * 0.5 = 0.5, with the image's own colour
  // untouched.
  group.alpha = 0.5f;
  EXPECT_FLOAT_EQ(img->drawColor().a, 0.5f);
}

TEST_F(UiTest, TextFieldKeepsMaxLengthInCharactersAndEndsOnTapElsewhere) {
  Node& field = widget(*root, "Name", {400, 80}, {0, 200});
  field.addComponent<UiImage>();
  Node& text = widget(field, "Text", {380, 60});
  text.addComponent<Label>();
  Node& ph = widget(field, "Placeholder", {380, 60});
  ph.addComponent<Label>().setText("Your name");
  auto& tf = field.addComponent<TextField>();
  tf.maxLength = 5;
  std::string ended;
  int endCount = 0;
  tf.onEndEdit = [&](const std::string& s) { ended = s, ++endCount; };
  tap(centre(field));
  ASSERT_TRUE(tf.focused());
  tf.insert("Nguyễn");  // six letters, two of them multi-byte
  EXPECT_EQ(tf.text(), "Nguyễ");
  EXPECT_FALSE(ph.activeSelf());
  // Removes the whole last character, not just its last byte, leaving "Nguy". The insert below
  // then adds the n and drops the other two characters.
  tf.backspace();
  tf.insert("n\n\x01");  // line breaks and control characters never enter a one-line field
  EXPECT_EQ(tf.text(), "Nguyn");
  EXPECT_EQ(text.getComponent<Label>()->text(), "Nguyn");
  // A press elsewhere ends the edit with the text.
  input().reset();
  // The press goes through the real path: input() records it, the event system handles it, and the
  // field reacts in its own update. The point (20, 20) is far from the field, which lies around
  // (375, 467).
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 20;
  e.button.y = 20;
  input().handleEvent(e);
  eventSystem().update();
  tf.onUpdate(0.016f);
  EXPECT_FALSE(tf.focused());
  EXPECT_EQ(ended, "Nguyn");
  // The edit must be reported once, with the final text.
  EXPECT_EQ(endCount, 1);
}

TEST_F(UiTest, TextFieldShowsTheImeCompositionUntilItIsCommitted) {
  Node& field = widget(*root, "Name", {400, 80});
  field.addComponent<UiImage>();
  Node& text = widget(field, "Text", {380, 60});
  auto& label = text.addComponent<Label>();
  auto& tf = field.addComponent<TextField>();
  tf.maxLength = 4;
  tf.focus();
  // A frame in small: the events go in first, the field reads them in onUpdate(), and endFrame()
  // closes the frame last, so that one call's events are not seen again in the next.
  auto frame = [&](std::initializer_list<SDL_Event> events) {
    for (auto& e : events) input().handleEvent(e);
    tf.onUpdate(0.016f);
    input().endFrame();
  };
  SDL_Event editing{};
  editing.type = SDL_TEXTEDITING;
  std::snprintf(editing.edit.text, sizeof editing.edit.text, "%s", "zhong");
  SDL_Event backspace{};
  backspace.type = SDL_KEYDOWN;
  backspace.key.keysym.sym = SDLK_BACKSPACE;
  frame({editing});
  EXPECT_EQ(tf.text(), "");
  EXPECT_EQ(label.text(), "zhong") << "the composition shows while the IME works";
  // The composition "zhong" is still open here, and text() was empty before, so the key must
  // change nothing in the field.
  frame({backspace});  // the IME edits its own composition: the field keeps its text
  EXPECT_EQ(tf.text(), "");
  SDL_Event commit{};
  commit.type = SDL_TEXTINPUT;
  std::snprintf(commit.text.text, sizeof commit.text.text, "%s", "中文名字很长");
  SDL_Event cleared{};
  cleared.type = SDL_TEXTEDITING;
  // The commit arrives together with an empty composition, which ends the IME's work. Of the six
  // characters, 18 bytes in UTF-8, the first four are kept. With no composition open, the
  // backspace in the next frame belongs to the field again and removes one character.
  frame({commit, cleared});
  EXPECT_EQ(tf.text(), "中文名字") << "max length counts characters";
  EXPECT_EQ(label.text(), "中文名字");
  frame({backspace});
  EXPECT_EQ(tf.text(), "中文名");
  tf.endEdit();
  EXPECT_FALSE(tf.focused());
}
