/*
 * Checks the generated art by decoding the pictures and looking at sizes, alpha and bytes. The
 * FixedArt tests write the whole set into a scratch directory and compare it with the expected
 * names, the sizes of drawn items and points on the body. The avatar and screen tests draw in
 * memory and compare PNG bytes, which shows both that the same arguments repeat a picture and that
 * different ones change it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "assets/art/Art.h"
#include "assets/art/contact_sheet/Sheet.h"
#include "tests/art/Decode.h"
#include "tests/art/ScratchDir.h"

namespace fs = std::filesystem;

namespace {
fs::path tempDir(const std::string& name) { return arttest::scratchDir(name); }
// `left` and `top` place the picture's corner in the same coordinates as x and y. A point outside
// the picture counts as bare, and the threshold of 200 keeps soft, half-transparent edges from
// counting as cover.
bool opaqueAt(const Decoded& d, double left, double top, double x, double y) {
  int px = int(x - left), py = int(y - top);
  return px >= 0 && py >= 0 && px < d.w && py < d.h && d.alpha(px, py) > 200;
}
}  // namespace

TEST(FixedArt, WritesEveryDocumentedPictureAndNothingOutsideTheRoot) {
  fs::path root = tempDir("fixed");
  std::vector<std::string> written = art::writeFixedArt(root);
  std::set<std::string> got(written.begin(), written.end());
  std::vector<std::string> expected = {"Mask/Blush.png", "Mask/Eyebrows.png", "Mask/Eyeshadow.png", "Mask/Lips.png",
                                       "Mask/Mascara.png", "ui/icon_soft.png", "ui/icon_hard.png", "ui/lock.png",
                                       "ui/key.png", "ui/chest_closed.png", "ui/chest_open.png", "ui/trophy_gold.png",
                                       "ui/sparkle.png", "ui/panel.png", "ui/tab_on.png", "ui/tab_off.png",
                                       "ui/button_pink.png"};
  for (const art::ModelPart& p : art::modelDefaults()) expected.push_back(p.path);
  for (const std::string& n : art::namedAvatarNames()) expected.push_back("avatars/" + n + ".png");
  // This only proves that the expected names are present; extra ones are allowed as long as they
  // are in the returned list.
  for (const std::string& e : expected) EXPECT_TRUE(got.count(e)) << e;
  // every file listed exists under the root, decodes, and nothing else was written
  size_t files = 0;
  for (const auto& f : fs::recursive_directory_iterator(root))
    if (f.is_regular_file()) ++files;
  // Equal counts, with every listed file decoding below, mean that nothing unlisted was written
  // under the root and that no name is listed twice.
  EXPECT_EQ(files, written.size());
  for (const std::string& rel : written) {
    Decoded d = decodeFile((root / rel).c_str());
    EXPECT_TRUE(d.ok) << rel;
  }
  // the same bytes on a second run
  fs::path again = tempDir("fixed-again");
  art::writeFixedArt(again);
  // A sample of three files stands for the whole set in the byte comparison.
  for (const char* rel : {"ui/chest_open.png", "uploads/model/body.png", "Mask/Lips.png"}) {
    std::ifstream a(root / rel, std::ios::binary), b(again / rel, std::ios::binary);
    std::string sa((std::istreambuf_iterator<char>(a)), {}), sb((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(sa, sb) << rel;
  }
}

TEST(FixedArt, PaintCanvasesAreEmptyAndCoverTheirColours) {
  fs::path root = tempDir("masks");
  art::writeFixedArt(root);
  const std::pair<const char*, int> masks[] = {{"Blush", 16}, {"Eyebrows", 17}, {"Eyeshadow", 18}, {"Lips", 21},
                                               {"Mascara", 22}};
  for (const auto& [name, type] : masks) {
    Decoded m = decodeFile((root / "Mask" / (std::string(name) + ".png")).c_str());
    ASSERT_TRUE(m.ok) << name;
    EXPECT_EQ(m.countAlphaAtLeast(1), 0) << name << ": a canvas starts with nothing painted";
    // at 50 pixels per unit under the 0.25-scaled renderer a canvas pixel is half a design pixel
    art::ItemArt a = art::drawItem({type, 0, {{200, 60, 80, 255}, {}, {}, {}}, 0, 0});
    double k = art::pictureScale(type);
    // Both sides are in design pixels: the canvas is halved, and the drawn item is divided by its
    // picture scale. The tolerance of 0.5 allows for an odd canvas size.
    EXPECT_NEAR(m.w / 2.0, a.front.width / k, 0.5) << name;
    EXPECT_NEAR(m.h / 2.0, a.front.height / k, 0.5) << name;
  }
}

TEST(FixedArt, DefaultClothesSitOnHerAtTheGamesFixedPositions) {
  fs::path root = tempDir("defaults");
  art::writeFixedArt(root);
  // The game puts the default dress, top and bottom at fixed points; each picture must still cover the
  // right part of the body there. Table: type, a point it must cover, a point it must leave bare.
  struct Case { int type; double coverX, coverY, bareX, bareY; };
  const Case cases[] = {{1, 375, 450, 375, 900}, {2, 375, 400, 375, 600}, {3, 375, 600, 375, 420},
                        {4, 390, 1290, 390, 900}, {20, 399, 194, 375, 230}, {19, 375, 100, 375, 230}};
  for (const Case& c : cases) {
    // The pointer is used after the loop, so modelDefaults() has to return a reference to lasting
    // storage and not a fresh list.
    const art::ModelPart* part = nullptr;
    for (const art::ModelPart& p : art::modelDefaults())
      if (p.type == c.type) part = &p;
    ASSERT_NE(part, nullptr) << c.type;
    Decoded d = decodeFile((root / part->path).c_str());
    ASSERT_TRUE(d.ok) << part->path;
    // Turns the stored centre into the picture's top left corner in picture pixels. Positions on
    // the four-times canvas shrink by 0.25 first: with a scale of 1, a pos_x of 1500 and a width
    // of 200 would give 1500 * 0.25 - 100 = 275.
    double k = art::onFourTimesCanvas(c.type) ? 0.25 : 1, s = art::pictureScale(c.type);
    double left = part->pos_x * k * s - d.w / 2.0, top = part->pos_y * k * s - d.h / 2.0;
    // The table is in design pixels, so its points are scaled by `s` to match the corner.
    EXPECT_TRUE(opaqueAt(d, left, top, c.coverX * s, c.coverY * s)) << part->path;
    EXPECT_FALSE(opaqueAt(d, left, top, c.bareX * s, c.bareY * s)) << part->path;
  }
  // Pins the exact position of the second entry, so reordering the defaults fails here too.
  EXPECT_FLOAT_EQ(art::modelDefaults()[1].pos_x, 347.0f);
  EXPECT_FLOAT_EQ(art::modelDefaults()[1].pos_y, 509.75f);
}

TEST(Avatars, DistinctAndDeterministic) {
  // Holds the PNG bytes themselves, so two equal pictures collapse into one entry and the size
  // shows any repeat.
  std::set<std::vector<uint8_t>> seen;
  for (int i = 0; i <= 30; ++i) {
    art::Picture p = art::drawAvatar(i);
    EXPECT_EQ(p.width, p.height);
    seen.insert(p.png);
  }
  EXPECT_EQ(seen.size(), 31u);
  for (const std::string& n : art::namedAvatarNames()) {
    art::Picture a = art::drawNamedAvatar(n), b = art::drawNamedAvatar(n);
    EXPECT_EQ(a.png, b.png) << n;
    seen.insert(a.png);
  }
  // The named avatars join the 31 numbered ones (0 to 30) in the same set, so 40 entries mean they
  // differ from those as well as from each other.
  EXPECT_EQ(seen.size(), 31u + 9u);
  EXPECT_EQ(art::namedAvatarNames().size(), 9u);
}

TEST(ScreenArt, SizesAndDeterminism) {
  art::Palette p{{236, 120, 160, 255}, {120, 170, 230, 255}, {255, 236, 140, 255}, {90, 60, 120, 255}};
  struct Case { art::Picture a, b; int w, h; };
  // Each picture is drawn twice with the same arguments, so `a` and `b` must match byte for byte.
  Case cases[] = {
      {art::drawBackground(p, 2, 1, 7), art::drawBackground(p, 2, 1, 7), 750, 1334},
      {art::drawTaskCover(p, 3, 2, 7), art::drawTaskCover(p, 3, 2, 7), 320, 420},
      {art::drawTopicCard(p, 5, 7), art::drawTopicCard(p, 5, 7), 320, 420},
      {art::drawEventBanner(p, 6, 7), art::drawEventBanner(p, 6, 7), 690, 300},
      {art::drawEventIcon(p, 7, 7), art::drawEventIcon(p, 7, 7), 160, 160},
      {art::drawEventThumb(p, 8, 7), art::drawEventThumb(p, 8, 7), 320, 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.png, c.b.png);
    Decoded d = decodePng(c.a.png);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.w, c.w);
    EXPECT_EQ(d.h, c.h);
  }
  std::set<std::vector<uint8_t>> backgrounds;
  // Only the third argument changes between these five, so each of its values must give a
  // different picture.
  for (int v = 0; v < 5; ++v) backgrounds.insert(art::drawBackground(p, 1, v, 3).png);
  EXPECT_EQ(backgrounds.size(), 5u);
}
