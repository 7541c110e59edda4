// A tap on an item's cell in the strip shows the item on the model in the frame drawn right after
// the tap, when its pictures are built in: the frames here run as the game runs them (the tap
// handled before the frame, the scene drawn in the frame's render phase, pictures delivered only
// where the frame loop delivers them), and the check reads the pixels that render phase drew.
#include "tests/matchflow/FlowFixture.h"

#include <cstdlib>

#include "engine/render/SpriteRenderer.h"
#include "tests/render/RenderFixture.h"

using namespace flow_test;
namespace T = stylora::TypeID;

namespace {

class ItemTapFrame : public FlowTest {
protected:
  void TearDown() override {
    eng::frameLoop().setRender(nullptr);
    FlowTest::TearDown();
  }
  // Every frame from now on draws the scene off screen in its render phase.
  void drawFrames() {
    eng::frameLoop().setRender([this] {
      std::vector<eng::Node*> roots;
      eng::scenes().forEachRoot([&](eng::Node& n) { roots.push_back(&n); });
      system.render(screen.renderer, roots);
    });
  }
  // The first cell of the strip that shows a free item not worn now, or nullptr.
  eng::Node* freeCell(int type) {
    eng::Node* content = node("Canvas/ItemStrip/Content");
    if (!content) return nullptr;
    for (auto& c : content->children()) {
      const std::string& name = c->name();
      if (!c->activeInHierarchy() || name.rfind("Item_", 0) != 0 || !std::isdigit(uint8_t(name[5]))) continue;
      const int id = std::atoi(name.c_str() + 5);
      auto price = c->find("Price"), lock = c->find("Lock");
      if ((price && price->activeInHierarchy()) || (lock && lock->activeInHierarchy())) continue;
      auto worn = wardrobe->idItemSelected.find(type);
      if (worn != wardrobe->idItemSelected.end() && worn->second == id) continue;
      return c.get();
    }
    return nullptr;
  }
  const stylora::Item* item(int id) const {
    for (const auto& [type, items] : wardrobe->itemData)
      for (const auto& i : items)
        if (i.id == id) return &i;
    return nullptr;
  }

  eng::test::OffscreenCanvas screen;
  eng::RenderSystem system;
};

// Within the item's place on screen, the pixels where the settled look differs from the look
// before the tap: the share of them that the frame right after the tap already shows.
double shareShownAtOnce(const SDL_Rect& place, const std::vector<uint32_t>& before, const std::vector<uint32_t>& next,
                        const std::vector<uint32_t>& settled, int width, int* changed) {
  auto differ = [](uint32_t x, uint32_t y) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) d += std::abs(int((x >> s) & 255) - int((y >> s) & 255));
    return d > 24;
  };
  int asked = 0, shown = 0;
  for (int y = place.y; y < place.y + place.h; ++y)
    for (int x = place.x; x < place.x + place.w; ++x) {
      const size_t i = size_t(y) * width + x;
      if (!differ(before[i], settled[i])) continue;
      ++asked;
      shown += !differ(next[i], settled[i]);
    }
  *changed = asked;
  return asked ? double(shown) / asked : 0;
}

}  // namespace

TEST_F(ItemTapFrame, AnItemTappedInTheStripIsOnTheModelInTheFrameRightAfterTheTap) {
  eng::prefs().setInt(stylora::GameManager::WIN_COUNT, 60);  // every tab open
  startAndEnter();
  ASSERT_FALSE(HasFatalFailure());
  drawFrames();
  struct Case {
    const char* tab;  // the tab's button, in its mode
    int type;
  };
  // A dress (one picture), a hat (its mask re-composes the hair), a hair style (make-up mode, a
  // front and a back picture). Shoes are left out: the strip covers the feet while dressing.
  const Case cases[] = {{"Canvas/DressUpTab/Scroll/Content/DressSet", T::DressSet},
                        {"Canvas/DressUpTab/Scroll/Content/Hat", T::Hat},
                        {"Canvas/MakeUpTab/Scroll/Content/Hair", T::Hair}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    if (c.type == T::Hair) {
      tap("Canvas/MakeUpButton");
      advance(1.5);
    }
    tap(c.tab);
    advance(1.0);  // the strip's fill and its thumbnails
    eng::Node* cell = freeCell(c.type);
    ASSERT_TRUE(cell) << "no free item in the strip";
    const int id = std::atoi(cell->name().c_str() + 5);
    const stylora::Item* it = item(id);
    ASSERT_TRUE(it && it->in_local == 1) << "item " << id << " is not built in";
    frame();
    const std::vector<uint32_t> before = screen.snapshot();

    eng::tapAt(eng::designCentre(*cell));
    eng::frameLoop().frame(1.0 / 60);  // one frame, its pictures as the frame loop left them

    const std::vector<uint32_t> next = screen.snapshot();
    eng::SpriteRenderer* r = wardrobe->renderer(c.type);
    ASSERT_TRUE(r && r->sprite());
    EXPECT_EQ(r->sprite()->name, it->image.substr(0, it->image.size() - 6)) << "item " << id;
    EXPECT_EQ(wardrobe->idItemSelected[c.type], id);
    // What the look settles to once everything asked has arrived.
    settle();
    frame();
    frame();
    const std::vector<uint32_t> settled = screen.snapshot();
    eng::Bounds b = r->worldBounds().transformed(system.camera().worldToScreenMatrix());
    SDL_Rect place{std::max(0, int(b.min.x)), std::max(0, int(b.min.y)), 0, 0};
    place.w = std::min(screen.surface->w, int(b.max.x)) - place.x;
    place.h = std::min(screen.surface->h, int(b.max.y)) - place.y;
    int changed = 0;
    const double share = shareShownAtOnce(place, before, next, settled, screen.surface->w, &changed);
    EXPECT_GT(changed, 200) << "item " << id << " hardly differs from what she wore";
    EXPECT_GE(share, 0.9) << "item " << id << ": " << changed << " pixels changed";
  }
}
