// The grid of items a road-map prize unlocked: one cell per item after half a second, pictures
// fading in as they come, and a second fill that drops the first one's late pictures.
#include "tests/browser/BrowserFixture.h"

#include "game/match/browser/ItemUnlockedList.h"

namespace browser_test {
namespace {

class UnlockedList : public BrowserTest {
protected:
  // A grid as a pop-up holds it: Content/Cell with the frame, the picture and the loading mark.
  stylora::ItemUnlockedList& grid() {
    eng::Node& g = node("Canvas")->createChild("Grid");
    eng::rectOf(g).setSizeDelta({600, 300});
    eng::Node& content = g.createChild("Content");
    eng::rectOf(content).setSizeDelta({600, 300});
    eng::Node& cell = content.createChild("Cell");
    eng::rectOf(cell).setSizeDelta({120, 120});
    for (const char* part : {"Frame", "Picture", "Loading"}) {
      eng::Node& n = cell.createChild(part);
      eng::rectOf(n).setSizeDelta({100, 100});
      n.addComponent<eng::UiImage>();
    }
    return g.addComponent<stylora::ItemUnlockedList>();
  }
};

TEST_F(UnlockedList, ShowsEachItemAndFadesItsPictureInDroppingAnEarlierFillsPictures) {
  startWithScreen(101);
  auto& list = grid();
  std::vector<std::pair<std::string, std::function<void(std::shared_ptr<eng::Sprite>)>>> asked;
  list.loadThumb = [&](const std::string& path, int, auto done) { asked.emplace_back(path, std::move(done)); };
  auto picture = [](const std::string& path) {
    return eng::Sprite::create(eng::pictures().get(stylora::pictureResourceName(path)), 100.f, path);
  };
  const auto& shoes = wardrobe->itemData[T::Shoes];
  const auto& dresses = wardrobe->itemData[T::DressSet];
  list.RetrieveDataAndUpdate({shoes[0], shoes[1]});
  advance(0.4);
  EXPECT_EQ(list.cellCount(), 0) << "the grid waits half a second";
  advance(0.2);
  ASSERT_EQ(list.cellCount(), 2);
  ASSERT_EQ(asked.size(), 2u);

  // A second fill replaces the first before its pictures came.
  list.RetrieveDataAndUpdate({dresses[0], dresses[1], dresses[2]});
  advance(0.6);
  ASSERT_EQ(list.cellCount(), 3);
  ASSERT_EQ(asked.size(), 5u);
  for (size_t i = 0; i < 2; ++i) asked[i].second(picture(asked[i].first));  // late, for the old cells
  eng::Node* first = node("Canvas/Grid/Content/Item_" + std::to_string(dresses[0].id));
  ASSERT_TRUE(first);
  auto* img = first->child(1)->getComponent<eng::UiImage>();
  EXPECT_FALSE(img->sprite());
  EXPECT_TRUE(first->child(2)->activeSelf());

  asked[2].second(picture(asked[2].first));
  EXPECT_EQ(img->sprite()->name, dresses[0].thumb_bottom);
  EXPECT_FALSE(first->child(2)->activeSelf());
  EXPECT_LT(img->color().a, 0.1f);
  advance(0.7);
  EXPECT_FLOAT_EQ(img->color().a, 1.f);
}

}  // namespace
}  // namespace browser_test
