#include "engine/text/Text.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/text/Utf8.h"

namespace eng {

struct FontLibrary::Face {
  std::string name;                             // resource name or file, for log lines
  std::shared_ptr<std::vector<uint8_t>> bytes;  // the font file; every open size reads from it
  int faceIndex = 0;
  TTF_Font* probe = nullptr;  // one open size for coverage questions; nullptr while deferred
  std::map<int, TTF_Font*> sizes;
  // A face of the default chain opened only when a character needs it (a Chinese face for a
  // screen in English is never read): where it comes from and what it must cover.
  bool deferred = false;
  std::string system;
  int systemFace = 0;
  std::u32string mustCover;
  ~Face() {
    for (auto& [s, f] : sizes) TTF_CloseFont(f);
    if (probe) TTF_CloseFont(probe);
  }
  TTF_Font* open(int pixelSize) const {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), int(bytes->size()));
    TTF_Font* f = rw ? TTF_OpenFontIndexRW(rw, 1, pixelSize, faceIndex) : nullptr;
    // Unhinted outlines, as phones draw them: at our text sizes they read as well, and running
    // each glyph's hinting program was the largest single cost of a screen's first frame.
    if (f) TTF_SetFontHinting(f, TTF_HINTING_NONE);
    return f;
  }
};

namespace {

std::unordered_map<char32_t, int>& coverageCache() {
  static std::unordered_map<char32_t, int> cache;
  return cache;
}

bool ensureTtf() {
  if (TTF_WasInit()) return true;
  if (TTF_Init() != 0) {
    logError("Text: TTF_Init failed: ", TTF_GetError());
    return false;
  }
  return true;
}

bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0; }
bool isCombining(char32_t c) {
  return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x20D0 && c <= 0x20FF);
}
// Characters a line may break before or after without a space (CJK ideographs, kana, fullwidth forms).
bool isBreakAnywhere(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x2FFFF);
}
// Closing punctuation stays on the line of the character before it.
bool isClosingPunct(char32_t c) {
  return c == 0x3001 || c == 0x3002 || c == 0xFF0C || c == 0xFF01 || c == 0xFF1F || c == 0xFF1A ||
         c == 0xFF1B || c == 0x300D || c == 0x300F || c == 0xFF09 || c == '.' || c == ',' || c == '!' ||
         c == '?' || c == ':' || c == ';' || c == ')';
}

}  // namespace

FontLibrary& fonts() {
  static FontLibrary lib;
  return lib;
}

FontLibrary::~FontLibrary() {
  // Fonts are closed with the process; TTF_Quit may already have run in static destruction order.
  for (auto& f : faces_) {
    f->sizes.clear();
    f->probe = nullptr;
  }
}

bool FontLibrary::addFont(const std::filesystem::path& file, int faceIndex) {
  auto bytes = readFileBytes(file);
  if (!bytes) {
    logWarning("Text: cannot read font ", file.string());
    return false;
  }
  return addFontBytes(std::move(*bytes), file.string(), faceIndex);
}

bool FontLibrary::addFontResource(std::string_view resourceName, int faceIndex, std::u32string_view mustCover) {
  auto bytes = readResourceBytes(resourceName);
  if (!bytes) return false;
  return addFontBytes(std::move(*bytes), std::string(resourceName), faceIndex, mustCover);
}

bool FontLibrary::addFontBytes(std::vector<uint8_t> bytes, std::string name, int faceIndex,
                               std::u32string_view mustCover) {
  auto face = std::make_unique<Face>();
  face->name = std::move(name);
  face->faceIndex = faceIndex;
  if (!openFace(*face, std::move(bytes), mustCover)) return false;
  faces_.push_back(std::move(face));
  coverageCache().clear();
  return true;
}

bool FontLibrary::openFace(Face& face, std::vector<uint8_t> bytes, std::u32string_view mustCover) {
  if (!ensureTtf() || bytes.empty() || bytes.size() > size_t(std::numeric_limits<int>::max())) {
    logWarning("Text: cannot open font ", face.name, ": no bytes");
    return false;
  }
  face.bytes = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  face.probe = face.open(16);
  if (!face.probe) {
    logWarning("Text: cannot open font ", face.name, ": ", TTF_GetError());
    return false;
  }
  // A cut or wrong file may open and still lack what it is there for: say so now, and let those
  // characters fall to the next font or the box instead of vanishing from the screen.
  std::string lacking;
  for (char32_t cp : mustCover)
    if (!glyphLoads(face, cp)) lacking += concat(lacking.empty() ? "" : " ", "U+", std::hex, uint32_t(cp));
  if (!lacking.empty())
    logError("Text: font ", face.name, " lacks glyphs it must have (", lacking, "): a cut or wrong font file");
  return true;
}

bool FontLibrary::ready(size_t index) {
  Face& face = *faces_[index];
  if (!face.deferred) return face.probe != nullptr;
  face.deferred = false;
  if (auto bytes = readResourceBytes(face.name); bytes && openFace(face, std::move(*bytes), face.mustCover)) return true;
  // Only a tool run without built resources gets here; the system font is not a resource.
  logWarning("Text: built-in font ", face.name, " missing, using the system font");
  face.faceIndex = face.systemFace;
  auto bytes = readFileBytes(face.system);
  return bytes && openFace(face, std::move(*bytes), {});
}

bool FontLibrary::glyphLoads(Face& face, char32_t cp) {
  if (!TTF_GlyphIsProvided32(face.probe, uint32_t(cp))) return false;
  // The character map may promise a glyph whose outline a cut file has lost: it then loads as
  // nothing at all. A character with ink must draw some.
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (TTF_GlyphMetrics32(face.probe, uint32_t(cp), &minx, &maxx, &miny, &maxy, &advance) != 0) return false;
  const bool inkless = isSpace(cp) || (cp >= 0x200B && cp <= 0x200F) || cp == 0x2060 || cp == 0xFEFF;
  // The outline's box is enough to tell: a lost outline loads as an empty one (no need to draw it).
  return inkless || (maxx > minx && maxy > miny);
}

void FontLibrary::clear() {
  faces_.clear();
  coverageCache().clear();
}

bool FontLibrary::loadDefaults() {
  if (!faces_.empty()) return true;
  struct Candidate {
    const char* resource;
    const char* system;
    int systemFace;
    std::u32string_view mustCover;  // a few characters of each language the font is for
  };
  const Candidate chain[] = {
      {"fonts/NotoSans-Subset.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 0, U"Aaz09éçñãệửĐ"},
      {"fonts/NotoSansSC-Subset.otf", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2, U"中服，。"},
  };
  // The first face (Latin, Vietnamese) opens now: nearly every text needs it. The others open
  // with the first character only they have.
  for (auto& c : chain) {
    auto face = std::make_unique<Face>();
    face->name = c.resource;
    face->deferred = true;
    face->system = c.system;
    face->systemFace = c.systemFace;
    face->mustCover = c.mustCover;
    faces_.push_back(std::move(face));
  }
  coverageCache().clear();
  if (!ready(0)) faces_.erase(faces_.begin());
  return !faces_.empty();
}

int FontLibrary::fontFor(char32_t cp) {
  auto& cache = coverageCache();
  if (auto it = cache.find(cp); it != cache.end()) return it->second;
  int found = -1;
  for (size_t i = 0; i < faces_.size(); ++i) {
    if (!ready(i) || !TTF_GlyphIsProvided32(faces_[i]->probe, uint32_t(cp))) continue;
    if (!glyphLoads(*faces_[i], cp)) {
      logWarning("Text: font ", faces_[i]->name, " maps U+", std::hex, uint32_t(cp), std::dec,
                 " but its glyph does not load (a cut font file?)");
      continue;
    }
    found = int(i);
    break;
  }
  cache.emplace(cp, found);
  return found;
}

TTF_Font* FontLibrary::font(int index, int pixelSize) {
  if (index < 0 || index >= int(faces_.size()) || pixelSize <= 0 || !ready(size_t(index))) return nullptr;
  auto& face = *faces_[index];
  if (auto it = face.sizes.find(pixelSize); it != face.sizes.end()) return it->second;
  TTF_Font* f = face.open(pixelSize);
  if (!f) {
    logWarning("Text: cannot open font size ", pixelSize, ": ", TTF_GetError());
    return nullptr;
  }
  face.sizes.emplace(pixelSize, f);
  return f;
}

// One laid-out line: its characters with the font of each (-1 = fallback box).
struct LineOut {
  std::u32string text;
  std::vector<int> fonts;
  float width = 0;
};

struct FontLibrary::Layout {
  std::vector<LineOut> lines;
  float width = 0;
  float lineHeight = 0;
  float ascent = 0;
  int missing = 0;
  float height() const { return lines.empty() ? 0.f : lineHeight * float(lines.size()); }
};

namespace {

struct Piece {
  std::u32string text;
  std::vector<int> fonts;
  float width = 0;      // with trailing spaces
  float inkWidth = 0;   // without trailing spaces
  bool hardBreak = false;  // a newline follows
};

float runWidth(FontLibrary& lib, const std::u32string& text, const std::vector<int>& fonts, size_t from, size_t to,
               int size) {
  float w = 0;
  size_t i = from;
  while (i < to) {
    size_t j = i;
    while (j < to && fonts[j] == fonts[i]) ++j;
    if (fonts[i] < 0) {
      w += float(j - i) * std::round(size * 0.6f);
    } else if (TTF_Font* f = lib.font(fonts[i], size)) {
      std::string utf8 = codepointsToUtf8(std::u32string_view(text).substr(i, j - i));
      int tw = 0, th = 0;
      if (TTF_SizeUTF8(f, utf8.c_str(), &tw, &th) == 0) w += float(tw);
    }
    i = j;
  }
  return w;
}

}  // namespace

FontLibrary::Layout FontLibrary::layout(const std::u32string& text, int boxW, int size, const TextStyle& style) {
  Layout out;
  // Fonts per character: a space or combining mark keeps the font of what it follows when that
  // font has it, so a run is not split (and shaping not broken) at every space.
  std::vector<int> fonts(text.size(), -1);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == '\n') { fonts[i] = 0; continue; }
    if (i > 0 && fonts[i - 1] >= 0 && (isSpace(c) || isCombining(c)) &&
        TTF_GlyphIsProvided32(faces_[fonts[i - 1]]->probe, uint32_t(c))) {
      fonts[i] = fonts[i - 1];
      continue;
    }
    fonts[i] = fontFor(c);
    if (fonts[i] < 0) ++out.missing;
  }
  // Vertical metrics: the tallest font the text uses, so mixed scripts share one baseline.
  std::vector<bool> used(faces_.size(), false);
  for (int f : fonts)
    if (f >= 0) used[f] = true;
  if (!faces_.empty()) used[0] = true;
  float ascent = 0, descent = 0;
  for (size_t i = 0; i < used.size(); ++i)
    if (used[i])
      if (TTF_Font* f = font(int(i), size)) {
        ascent = std::max(ascent, float(TTF_FontAscent(f)));
        descent = std::max(descent, float(-TTF_FontDescent(f)));
      }
  if (ascent == 0) ascent = size * 0.8f, descent = size * 0.2f;
  out.ascent = ascent;
  out.lineHeight = (ascent + descent) * style.lineSpacing;

  // Unbreakable pieces: a word with its trailing spaces, or one CJK character (with the
  // punctuation that closes it).
  std::vector<Piece> pieces;
  Piece cur;
  auto flush = [&](bool hard) {
    if (!cur.text.empty() || hard) {
      cur.hardBreak = hard;
      pieces.push_back(std::move(cur));
    }
    cur = Piece{};
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == '\n') { flush(true); continue; }
    if (c == '\r') continue;
    if (c < 0x20 && c != '\t') continue;
    bool space = isSpace(c);
    if (!space && !cur.text.empty()) {
      bool prevSpace = isSpace(cur.text.back());
      if (prevSpace || (isBreakAnywhere(c) && !isClosingPunct(c)) ||
          (isBreakAnywhere(cur.text.back()) && !isClosingPunct(c) && !isCombining(c)))
        flush(false);
    }
    cur.text.push_back(c == '\t' ? U' ' : c);
    cur.fonts.push_back(fonts[i]);
  }
  flush(false);
  for (auto& p : pieces) {
    p.width = runWidth(*this, p.text, p.fonts, 0, p.text.size(), size);
    size_t ink = p.text.size();
    while (ink > 0 && isSpace(p.text[ink - 1])) --ink;
    p.inkWidth = ink == p.text.size() ? p.width : runWidth(*this, p.text, p.fonts, 0, ink, size);
  }

  // Greedy line filling. A line's width is the sum of its pieces' widths (measured once each),
  // so filling stays linear in the text's length.
  bool wrap = style.wrap && boxW > 0;
  LineOut line;
  float lineInk = 0, lineAdvance = 0;
  auto endLine = [&] {
    line.width = lineInk;
    out.width = std::max(out.width, lineInk);
    out.lines.push_back(std::move(line));
    line = LineOut{};
    lineInk = lineAdvance = 0;
  };
  for (auto& p : pieces) {
    if (wrap && !line.text.empty() && lineAdvance + p.inkWidth > boxW) endLine();
    if (wrap && line.text.empty() && p.inkWidth > boxW) {
      // A word wider than the box: break it between characters.
      size_t start = 0;
      while (start < p.text.size()) {
        size_t end = start + 1;
        while (end < p.text.size() && runWidth(*this, p.text, p.fonts, start, end + 1, size) <= boxW) ++end;
        line.text = p.text.substr(start, end - start);
        line.fonts.assign(p.fonts.begin() + start, p.fonts.begin() + end);
        lineInk = lineAdvance = runWidth(*this, line.text, line.fonts, 0, line.text.size(), size);
        start = end;
        if (start < p.text.size()) endLine();
      }
    } else {
      line.text += p.text;
      line.fonts.insert(line.fonts.end(), p.fonts.begin(), p.fonts.end());
      lineInk = lineAdvance + p.inkWidth;
      lineAdvance += p.width;
    }
    if (p.hardBreak) endLine();
  }
  if (!line.text.empty() || out.lines.empty() || (!pieces.empty() && pieces.back().hardBreak)) endLine();
  return out;
}

TextMetrics FontLibrary::measure(std::string_view utf8, int boxW, const TextStyle& style) {
  if (faces_.empty()) loadDefaults();
  auto l = layout(utf8ToCodepoints(utf8), boxW, style.fontSize, style);
  return {l.width, l.height(), int(l.lines.size())};
}

TextImage FontLibrary::render(std::string_view utf8, int boxW, int boxH, const TextStyle& style) {
  TextImage img;
  if (faces_.empty() && !loadDefaults()) return img;
  std::u32string text = utf8ToCodepoints(utf8);
  int size = std::max(1, style.fontSize);
  Layout l = layout(text, boxW, size, style);
  auto fits = [&](const Layout& lay) {
    return (boxH <= 0 || lay.height() <= boxH + 0.5f) && (boxW <= 0 || lay.width <= boxW + 0.5f);
  };
  if (style.bestFit && !fits(l)) {
    // Largest size that fits, searched between the smallest allowed and the asked size.
    // When nothing fits, the smallest allowed size; it is laid out only then.
    const int smallest = std::max(1, std::min(style.minFontSize, size));
    int lo = smallest, hi = size - 1;
    std::optional<Layout> best;
    int bestSize = smallest;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      Layout m = layout(text, boxW, mid, style);
      if (fits(m)) { best = std::move(m); bestSize = mid; lo = mid + 1; }
      else hi = mid - 1;
    }
    l = best ? std::move(*best) : layout(text, boxW, smallest, style);
    size = bestSize;
  }
  img.fontSize = size;
  img.lineCount = int(l.lines.size());
  img.missingGlyphs = l.missing;
  img.overflow = !fits(l);
  // Each run is drawn first and then placed by its drawn width: a whole line shaped at once can
  // come out a pixel or two wider than the sum of its words as measured for wrapping, and its last
  // letter must not be cut off at the picture's edge.
  struct Run {
    size_t from, to;
    SDL_Surface* surface = nullptr;  // ARGB8888; nullptr: boxes or blank
    int width = 0;
  };
  std::vector<std::vector<Run>> runs(l.lines.size());
  const SDL_Color white{255, 255, 255, 255};
  const int boxWidth = int(std::round(size * 0.6f));
  float widest = 0;
  for (size_t li = 0; li < l.lines.size(); ++li) {
    auto& line = l.lines[li];
    int lineWidth = 0;
    size_t i = 0;
    while (i < line.text.size()) {
      size_t j = i;
      while (j < line.text.size() && line.fonts[j] == line.fonts[i]) ++j;
      Run run{i, j};
      if (line.fonts[i] < 0) {
        run.width = int(j - i) * boxWidth;
      } else if (TTF_Font* f = font(line.fonts[i], size)) {
        std::string utf8 = codepointsToUtf8(std::u32string_view(line.text).substr(i, j - i));
        SDL_Surface* drawn = TTF_RenderUTF8_Blended(f, utf8.c_str(), white);
        bool blank = true;
        for (size_t k = i; k < j && blank; ++k) blank = isSpace(line.text[k]);
        if (!drawn && !blank) {
          // Never text that silently vanishes: the run is drawn as boxes and counted missing.
          logWarning("Text: font ", faces_[size_t(line.fonts[i])]->name, " cannot draw \"", utf8, "\": ", TTF_GetError());
          for (size_t k = i; k < j; ++k) line.fonts[k] = -1;
          img.missingGlyphs += int(j - i);
          continue;  // measured again as boxes
        }
        if (drawn) {
          run.width = drawn->w;  // exactly what the library measures the run as
          run.surface = drawn->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? drawn : SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_ARGB8888, 0);
          if (run.surface != drawn) SDL_FreeSurface(drawn);
        } else {
          int th = 0;
          TTF_SizeUTF8(f, utf8.c_str(), &run.width, &th);
        }
      }
      lineWidth += run.width;
      runs[li].push_back(run);
      i = j;
    }
    line.width = std::max(line.width, float(lineWidth));
    widest = std::max(widest, line.width);
  }
  l.width = std::max(l.width, widest);
  img.width = int(std::ceil(l.width));
  img.height = int(std::ceil(l.height()));
  auto freeRuns = [&] {
    for (auto& line : runs)
      for (auto& r : line)
        if (r.surface) SDL_FreeSurface(r.surface);
  };
  if (img.width <= 0 || img.height <= 0) {
    freeRuns();
    img.width = img.height = 0;
    return img;
  }
  img.rgba.assign(size_t(img.width) * img.height * 4, 0);
  auto plot = [&](int x, int y, uint8_t a) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
    p[0] = p[1] = p[2] = 255;
    p[3] = std::max(p[3], a);
  };
  for (size_t li = 0; li < l.lines.size(); ++li) {
    auto& line = l.lines[li];
    float x = style.hAlign == HAlign::Left ? 0.f
              : style.hAlign == HAlign::Center ? (l.width - line.width) * 0.5f
                                               : l.width - line.width;
    float baseline = float(li) * l.lineHeight + l.ascent;
    for (const Run& run : runs[li]) {
      if (line.fonts[run.from] < 0) {
        // The fallback box: a hollow rectangle as tall as a capital letter.
        int bw = boxWidth;
        int thick = std::max(1, size / 16);
        for (size_t k = run.from; k < run.to; ++k) {
          int x0 = int(x) + std::max(1, bw / 8), x1 = int(x) + bw - std::max(1, bw / 8);
          int y1 = int(baseline), y0 = int(baseline - size * 0.7f);
          for (int yy = y0; yy < y1; ++yy)
            for (int xx = x0; xx < x1; ++xx)
              if (yy < y0 + thick || yy >= y1 - thick || xx < x0 + thick || xx >= x1 - thick) plot(xx, yy, 255);
          x += float(bw);
        }
        continue;
      }
      if (SDL_Surface* conv = run.surface) {
        TTF_Font* f = font(line.fonts[run.from], size);
        int top = int(std::round(baseline - (f ? TTF_FontAscent(f) : 0)));
        int left = int(std::round(x));
        SDL_LockSurface(conv);
        for (int yy = 0; yy < conv->h; ++yy) {
          auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + yy * conv->pitch);
          for (int xx = 0; xx < conv->w; ++xx)
            if (uint8_t a = uint8_t(row[xx] >> 24)) plot(left + xx, top + yy, a);
        }
        SDL_UnlockSurface(conv);
      }
      x += float(run.width);
    }
  }
  freeRuns();
  if (boxW > 0)
    img.offsetX = style.hAlign == HAlign::Left ? 0 : style.hAlign == HAlign::Center ? (boxW - img.width) / 2 : boxW - img.width;
  if (boxH > 0)
    img.offsetY = style.vAlign == VAlign::Top ? 0 : style.vAlign == VAlign::Middle ? (boxH - img.height) / 2 : boxH - img.height;
  return img;
}

}  // namespace eng
