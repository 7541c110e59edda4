/*
 * Converts between UTF-8 bytes and code points, and shortens strings on code point boundaries.
 * Decoding never rejects its input: malformed bytes become U+FFFD, and the length and truncation
 * helpers count each of those as one character. Nothing is kept between calls.
 */
#include "engine/text/Utf8.h"

namespace eng {

std::u32string utf8ToCodepoints(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    // Zero marks a byte that cannot start a sequence: a continuation byte, or 0xF8 and above.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
               (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
      ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      // Skipping a single byte keeps valid text after a broken sequence: E4 B8 41 gives U+FFFD
      // twice, then A.
      ++i;
    } else {
      out.push_back(cp);
      i += len;
    }
  }
  return out;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) out += char(cp);
  else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
  else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
  }
}

std::string codepointsToUtf8(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t c : cps) appendUtf8(out, c);
  return out;
}

size_t utf8Length(std::string_view s) { return utf8ToCodepoints(s).size(); }

std::string utf8Truncate(std::string_view s, size_t n) {
  auto cps = utf8ToCodepoints(s);
  // Within the limit the bytes come back unchanged, malformed ones included; only a cut string is
  // re-encoded.
  if (cps.size() <= n) return std::string(s);
  cps.resize(n);
  return codepointsToUtf8(cps);
}

void utf8PopBack(std::string& s) {
  if (s.empty()) return;
  // Steps back over continuation bytes to the lead byte, so E4 B8 AD is removed whole.
  size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  s.erase(i);
}

}  // namespace eng
