/*
 * Writes a tiny picture sheet, its JSON description and a folder of pictures under a temporary
 * resource root, then loads sprites back by name through SpriteAtlas and loadUiSprite. The
 * resource root must be set before the first load, as the names are relative to it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "engine/core/Resources.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widgets.h"

using namespace eng;
namespace fs = std::filesystem;

TEST(SpriteAtlas, NamedSpritesFromASheetAFolderAndTheBuiltInShapes) {
  // The process id keeps test processes running side by side out of each other's folder.
  fs::path root = fs::temp_directory_path() / ("stylora_atlas_" + std::to_string(getpid()));
  fs::remove_all(root);
  // A 4 x 2 sheet: left half red, right half blue.
  Image sheet;
  sheet.width = 4;
  sheet.height = 2;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      // Columns 0 and 1 are red, 2 and 3 blue, so a pixel's colour tells which half a sprite was
      // cut from.
      uint8_t px[4] = {uint8_t(x < 2 ? 255 : 0), 0, uint8_t(x < 2 ? 0 : 255), 255};
      sheet.rgba.insert(sheet.rgba.end(), px, px + 4);
    }
  ASSERT_TRUE(writeImageFile(root / "ui/currency.png", sheet));
  ASSERT_TRUE(writeImageFile(root / "icons/icon_soft.png", sheet));
  ASSERT_TRUE(writeFileAtomic(root / "ui/currency.json", R"({"texture": "ui/currency.png", "sprites": {
      "icon_soft": {"rect": [0, 0, 2, 2]}, "icon_hard": {"rect": [2, 0, 2, 2], "border": [1, 0, 1, 0]}}})"));
  setResourceRoot(root);

  auto atlas = SpriteAtlas::load("ui/currency");
  ASSERT_TRUE(atlas);
  auto hard = atlas->sprite("icon_hard");
  ASSERT_TRUE(hard);
  EXPECT_EQ(hard->name, "icon_hard");
  EXPECT_EQ(hard->rect.x, 2);
  // The rect counts in pixels of the whole sheet: x = 2 is the first blue column.
  EXPECT_EQ(hard->texture->getPixel(hard->rect.x, 0).b, 1.f) << "the blue half";
  EXPECT_EQ(atlas->border("icon_hard").l, 1.f);
  EXPECT_EQ(atlas->sprite("icon_soft")->texture, hard->texture) << "one sheet, shared";
  EXPECT_EQ(atlas->sprite("nothing"), nullptr);

  // A folder of pictures works as an atlas too, by file name; names cannot leave it.
  EXPECT_TRUE(loadUiSprite("icons:icon_soft"));
  // ui/currency.png does exist under the root, so the null comes from refusing the path and not
  // from a missing file.
  EXPECT_EQ(loadUiSprite("icons:../ui/currency"), nullptr);
  EXPECT_EQ(SpriteAtlas::load("../outside"), nullptr);
  // The flat shapes every screen can use before art exists.
  auto rounded = loadUiSprite("builtin:rounded");
  ASSERT_TRUE(rounded);
  EXPECT_GT(SpriteAtlas::load("builtin")->border("rounded").l, 0.f);
  EXPECT_LT(rounded->texture->getPixel(0, 0).a, 0.1f) << "a rounded corner is transparent";
  EXPECT_GT(rounded->texture->getPixel(32, 32).a, 0.9f);
  fs::remove_all(root);
}
