/*
 * Renders strings through the shared font library and checks the resulting pictures: font choice,
 * missing glyphs, line count, chosen size, offsets and the ink itself. The suite loads the default
 * fonts once and its cases share them, so a case that clears the library has to load them again
 * before it ends. Pixel checks read the alpha channel of the RGBA image. The UTF-8 case works on
 * plain strings and needs no fonts.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/text/Text.h"
#include "engine/text/Utf8.h"

using namespace eng;

namespace {

class TextTest : public ::testing::Test {
protected:
  // Clears the library first, so the suite starts from the default fonts whatever was loaded into
  // it before.
  static void SetUpTestSuite() {
    setResourceRoot(STYLORA_BINARY_DIR "/resources");
    fonts().clear();
    ASSERT_TRUE(fonts().loadDefaults());
  }
  FontLibrary& lib() { return fonts(); }
};

// Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4. Faint edge
// pixels, with an alpha of 128 or less, are not counted.
int inkPixels(const TextImage& img) {
  int n = 0;
  for (size_t i = 3; i < img.rgba.size(); i += 4) n += img.rgba[i] > 128;
  return n;
}

// Fraction of pixels that differ between two coverage images of the same size.
double difference(const TextImage& a, const TextImage& b) {
  // Pictures of different sizes count as wholly different, which also keeps the loop from indexing
  // past the end of b.
  if (a.width != b.width || a.height != b.height) return 1.0;
  int diff = 0;
  for (size_t i = 3; i < a.rgba.size(); i += 4) diff += (a.rgba[i] > 128) != (b.rgba[i] > 128);
  // With 6 differing pixels in a 10 by 10 picture this gives 0.06.
  return double(diff) / (a.width * a.height);
}

}  // namespace

// The expected numbers are font indexes: 0 for the Latin font, 1 for the Chinese one, and -1 when
// neither has the character.
TEST_F(TextTest, BuiltInFontsAreTheSubsetsAndCoverEveryLanguage) {
  ASSERT_TRUE(findResource("fonts/NotoSansSC-Subset.otf"));
  ASSERT_TRUE(findResource("fonts/NotoSans-Subset.ttf"));
  // Latin and Vietnamese from the first font, Chinese (GB2312, including rare level-2 characters)
  // from the second.
  struct Case { char32_t cp; int font; } cases[] = {
      {U'A', 0}, {U'é', 0}, {U'ç', 0}, {U'ñ', 0}, {U'ã', 0}, {U'ệ', 0}, {U'ử', 0}, {U'Đ', 0},
      {U'中', 1}, {U'服', 1}, {U'鳌', 1}, {U'齄', 1}, {U'，', 1}, {U'。', 1}};
  for (auto c : cases) EXPECT_EQ(lib().fontFor(c.cp), c.font) << std::hex << uint32_t(c.cp);
  EXPECT_EQ(lib().fontFor(U'한'), -1) << "Hangul is outside the subsets";
}

TEST_F(TextTest, ChineseAndVietnameseDrawGlyphsNotFallbackBoxes) {
  TextStyle style;
  style.fontSize = 40;
  // A string of characters no font has draws boxes; the real texts must not look like that.
  for (const char* text : {"欢迎来到", "Chào mừng", "Thắng liên"}) {
    auto glyphs = lib().render(text, 0, 0, style);
    EXPECT_EQ(glyphs.missingGlyphs, 0) << text;
    ASSERT_FALSE(glyphs.empty()) << text;
    EXPECT_GT(inkPixels(glyphs), 100) << text;
    // Characters, not bytes: "欢迎来到" takes 12 bytes but 4 characters, so it is compared with 4
    // boxes.
    size_t n = utf8Length(text);
    std::string boxes;
    for (size_t i = 0; i < n; ++i) boxes += "한";
    auto fallback = lib().render(boxes, 0, 0, style);
    EXPECT_EQ(fallback.missingGlyphs, int(n));
    EXPECT_GT(inkPixels(fallback), 100) << "the fallback box is visible";
    // Only pictures of equal size are compared pixel by pixel. Unequal sizes already tell the text
    // from the boxes, and difference() would return 1.0 for them anyway.
    if (glyphs.width == fallback.width && glyphs.height == fallback.height) {
      EXPECT_GT(difference(glyphs, fallback), 0.05) << text;
    }
  }
}

TEST_F(TextTest, MixedScriptsShareOneLineAndBaseline) {
  TextStyle style;
  style.fontSize = 30;
  auto mixed = lib().render("Stylora 时尚 Đẹp", 0, 0, style);
  EXPECT_EQ(mixed.missingGlyphs, 0);
  EXPECT_EQ(mixed.lineCount, 1);
  auto latin = lib().measure("Stylora ", 0, style);
  auto cjk = lib().measure("时尚", 0, style);
  // The mixed line also holds a second space and "Đẹp", so it must be strictly wider than these
  // two parts together.
  EXPECT_GT(mixed.width, latin.width + cjk.width);
}

TEST_F(TextTest, WrapsAtSpacesAndBetweenChineseCharacters) {
  TextStyle style;
  style.fontSize = 30;
  // Line counts are ranges, since the exact breaks depend on glyph widths. The Chinese row has no
  // spaces and must break between characters, the single long word must break inside itself, and
  // the row with width 0 breaks only at its newline.
  struct Case { const char* text; int boxW; int minLines; int maxLines; } cases[] = {
      {"Win three matches in a row today", 200, 3, 6},
      {"在三场比赛中使用口红在三场比赛中使用口红", 200, 3, 5},
      {"Supercalifragilisticexpialidocious", 120, 3, 8},  // one word wider than the box
      {"one\ntwo", 0, 2, 2},
  };
  for (auto& c : cases) {
    auto img = lib().render(c.text, c.boxW, 0, style);
    EXPECT_GE(img.lineCount, c.minLines) << c.text;
    EXPECT_LE(img.lineCount, c.maxLines) << c.text;
    if (c.boxW > 0) {
      EXPECT_LE(img.width, c.boxW + 1) << c.text;
    }
  }
  style.wrap = false;
  // The same text and width gave at least 3 lines with wrapping on.
  EXPECT_EQ(lib().render("Win three matches in a row today", 200, 0, style).lineCount, 1);
}

// With bestFit, fontSize is the upper limit and minFontSize the lower one; the image reports the
// size that was used. A short text is not enlarged to fill its box.
TEST_F(TextTest, BestFitShrinksIntoTheBoxAndKeepsSizeWhenItFits) {
  TextStyle style;
  style.fontSize = 60;
  style.bestFit = true;
  style.minFontSize = 12;
  auto small = lib().render("OK", 300, 100, style);
  EXPECT_EQ(small.fontSize, 60);
  auto shrunk = lib().render("Une nouvelle version est disponible. Mettez à jour pour continuer.", 300, 100, style);
  EXPECT_LT(shrunk.fontSize, 60);
  EXPECT_GE(shrunk.fontSize, 12);
  EXPECT_FALSE(shrunk.overflow);
  EXPECT_LE(shrunk.height, 100);
  EXPECT_LE(shrunk.width, 300);
  // Too long even at the smallest size: drawn at the minimum, flagged.
  std::string huge(2000, 'W');
  // The box has 100 x 30 = 3000 pixels for 2000 letters, about 1.5 each, so no allowed size can
  // hold them.
  auto over = lib().render(huge, 100, 30, style);
  EXPECT_EQ(over.fontSize, 12);
  EXPECT_TRUE(over.overflow);
}

TEST_F(TextTest, AlignmentPlacesTheTextInsideTheBox) {
  TextStyle style;
  style.fontSize = 20;
  struct Case { HAlign h; VAlign v; } cases[] = {{HAlign::Left, VAlign::Top}, {HAlign::Center, VAlign::Middle},
                                                  {HAlign::Right, VAlign::Bottom}};
  for (auto c : cases) {
    style.hAlign = c.h;
    style.vAlign = c.v;
    auto img = lib().render("Hi", 200, 100, style);
    // The offset follows from the drawn size, with integer division: a picture 21 pixels wide is
    // centred at (200 - 21) / 2 = 89.
    int expectX = c.h == HAlign::Left ? 0 : c.h == HAlign::Center ? (200 - img.width) / 2 : 200 - img.width;
    int expectY = c.v == VAlign::Top ? 0 : c.v == VAlign::Middle ? (100 - img.height) / 2 : 100 - img.height;
    EXPECT_EQ(img.offsetX, expectX);
    EXPECT_EQ(img.offsetY, expectY);
  }
}

TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
  EXPECT_EQ(utf8ToCodepoints("a\xC3\xA9"), U"aé");
  // The literal is split in two because a hex escape would otherwise take the following b as
  // another digit.
  EXPECT_EQ(utf8ToCodepoints("\xFF" "b"), U"\uFFFDb");
  EXPECT_EQ(utf8ToCodepoints("\xE4\xB8"), U"\uFFFD\uFFFD");  // cut short
  EXPECT_EQ(utf8ToCodepoints("\xC0\xAF"), U"\uFFFD\uFFFD");  // overlong '/'
  // The limit counts characters and does not split one: these three take 2 + 3 + 1 = 6 bytes.
  EXPECT_EQ(utf8Truncate("Đẹp quá", 3), "Đẹp");
  std::string s = "名字";
  utf8PopBack(s);
  EXPECT_EQ(s, "名");
}

TEST_F(TextTest, ACutFontFileIsALogLineAndBoxesNeverVanishingText) {
  auto whole = readResourceBytes("fonts/NotoSans-Subset.ttf");
  ASSERT_TRUE(whole);
  TextStyle style;
  style.fontSize = 40;
  int cutsThatOpened = 0;
  // Cut at several points: whatever still opens must either draw "Hello" or say why it cannot.
  for (double keep : {0.5, 0.7, 0.85, 0.95, 0.99}) {
    SCOPED_TRACE(keep);
    std::vector<uint8_t> cut(whole->begin(), whole->begin() + long(whole->size() * keep));
    lib().clear();
    // Starts before the font is added, so that messages from loading are captured as well as those
    // from drawing.
    LogCapture log;
    // Refusing the cut file outright is an accepted outcome; only files that open go on to the
    // drawing checks.
    if (!lib().addFontBytes(cut, "fonts/cut.ttf", 0, U"Hello")) continue;
    ++cutsThatOpened;
    auto img = lib().render("Hello", 0, 0, style);
    ASSERT_FALSE(img.empty()) << "text vanished";
    EXPECT_GT(inkPixels(img), 40);
    if (img.missingGlyphs > 0) {
      EXPECT_TRUE(log.contains("fonts/cut.ttf")) << "a box with no word why";
    }
    if (log.contains("lacks glyphs")) {
      EXPECT_GT(img.missingGlyphs, 0) << "a missing glyph drawn as nothing";
    }
  }
  // Puts the default fonts back for the cases that run after this one.
  lib().clear();
  ASSERT_TRUE(lib().loadDefaults());
  EXPECT_GT(cutsThatOpened, 0) << "no cut file opened: the case tests nothing";
}

// A line is measured word by word for wrapping but drawn in one piece, which can come out wider:
// the picture must still hold its last letter whole (each of these ends in a letter whose ink
// stops short of its advance, so a cut shows as ink in the last column).
TEST_F(TextTest, TheLastLetterOfALineIsNeverCutAtThePicturesEdge) {
  TextStyle style;
  style.fontSize = 34;
  for (const char* text : {"Dress up · Make up · Win", "Phối đồ · Trang điểm · Chiến thắng", "Habille-toi · Maquille-toi · Gagne",
                           "Tap Play to start your first match"}) {
    SCOPED_TRACE(text);
    for (HAlign align : {HAlign::Left, HAlign::Center}) {
      style.hAlign = align;
      TextImage img = lib().render(text, 700, 60, style);
      ASSERT_FALSE(img.empty());
      // Stays -1 if no pixel has ink. Alpha above 0 counts here, unlike in inkPixels, so that even
      // a faint edge is noticed.
      int lastInk = -1;
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
          if (img.rgba[(size_t(y) * img.width + x) * 4 + 3] > 0) lastInk = std::max(lastInk, x);
      // In a picture 100 pixels wide the last ink may be at column 98 at most, which leaves column
      // 99 empty.
      EXPECT_LT(lastInk, img.width - 1) << "ink reaches the picture's last column: the last letter is cut";
    }
  }
}
