#pragma once
// Text in six languages. SDL_ttf (with HarfBuzz) shapes and rasterises; SDL_ttf has no font
// fallback, so every string is cut into runs by which font of the fallback chain covers each
// character (Noto Sans for Latin and Vietnamese, the Noto Sans CJK SC subset for Chinese). A
// character no font covers is drawn as a hollow box, so a gap in the subset is visible, not silent;
// so is one a font maps but cannot draw (a cut file). Fonts are read through the resource seam.
//
// Rendered text is white coverage (alpha) on transparent: the label tints it when it draws, so a
// colour or alpha change (fades, tweens) never re-renders.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

typedef struct _TTF_Font TTF_Font;

namespace eng {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextStyle {
  int fontSize = 32;          // pixels
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool wrap = true;           // break lines at the box width
  bool bestFit = false;       // shrink (down to minFontSize) until the text fits the box
  int minFontSize = 10;
  float lineSpacing = 1.0f;   // multiple of the font's line height
  bool operator==(const TextStyle&) const = default;
};

// Coverage pixels (RGBA, white with alpha, top-down rows) and where they sit inside the box.
struct TextImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  int offsetX = 0, offsetY = 0;  // of the image's top-left corner from the box's top-left corner
  int fontSize = 0;              // the size used (after best fit)
  int lineCount = 0;
  int missingGlyphs = 0;         // characters drawn as the fallback box
  bool overflow = false;         // did not fit the box even at the smallest size
  bool empty() const { return width <= 0 || height <= 0; }
};

struct TextMetrics {
  float width = 0, height = 0;
  int lineCount = 0;
};

class FontLibrary {
public:
  // The game's chain: the built-in fonts (fonts/NotoSans-Subset.ttf, fonts/NotoSansSC-Subset.otf)
  // and, when those are missing (a tool run without built resources), the system's Noto fonts.
  // Returns false when no font at all could be opened.
  bool loadDefaults();
  // Appends a font to the fallback chain. faceIndex picks a face of a collection (.ttc).
  // mustCover: characters the font is there for; any it cannot draw (a cut or wrong file) is
  // logged at once, and left to the next font or the fallback box.
  bool addFontResource(std::string_view resourceName, int faceIndex = 0, std::u32string_view mustCover = {});
  bool addFontBytes(std::vector<uint8_t> bytes, std::string name, int faceIndex = 0, std::u32string_view mustCover = {});
  // A font file outside the built-in resources (the system's fonts, for tools).
  bool addFont(const std::filesystem::path& file, int faceIndex = 0);
  void clear();
  size_t fontCount() const { return faces_.size(); }

  // The first font of the chain that has a glyph for cp, -1 when none does.
  int fontFor(char32_t cp);
  // An open font at a pixel size (cached). nullptr for a bad index.
  TTF_Font* font(int index, int pixelSize);

  // Lays out and rasterises text into a box of boxW x boxH pixels (0 = unbounded on that axis).
  TextImage render(std::string_view utf8, int boxW, int boxH, const TextStyle& style);
  TextMetrics measure(std::string_view utf8, int boxW, const TextStyle& style);

  ~FontLibrary();

private:
  struct Face;
  struct Layout;
  static bool openFace(Face& face, std::vector<uint8_t> bytes, std::u32string_view mustCover);
  // Opens a deferred face now; false when the face cannot be used.
  bool ready(size_t index);
  // Whether the font really draws cp: mapped, and its glyph loads and renders.
  static bool glyphLoads(Face& face, char32_t cp);
  Layout layout(const std::u32string& text, int boxW, int fontSize, const TextStyle& style);
  std::vector<std::unique_ptr<Face>> faces_;
};

// The one font chain of the program.
FontLibrary& fonts();

}  // namespace eng
