/*
 * Turns booleans and integer lists into values a key-value preference store can hold, and back
 * again. On writing, a list goes from integers to packed bytes to Base64 text, and reading runs
 * the same stages in reverse. A decoding failure passes up as nullopt as far as getIntList, which
 * turns it into a warning and an empty list. Nothing is cached here, so each read asks the store
 * again.
 */
#include "game/data/profile/PrefCodec.h"

#include <cstdint>

#include "engine/core/Log.h"

namespace stylora {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char kIntListMarker = 1;

// '=' gives -1 too, which is how base64Decode rejects padding outside the end of the text.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // Going through uint8_t keeps a byte of 0x80 or more from sign-extending over its neighbours.
    // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46 and comes out as "TWFu".
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left over gives two characters and "==", two give three and "=", so "M" becomes
  // "TQ==".
  if (size_t rest = bytes.size() - i) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int pad = 0;
    // A '=' in third place counts as padding only when the fourth is '=' as well, so "TQ=x" is
    // refused by sextet.
    if (last) pad = (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=');
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      int s = 0;
      if (k < 4 - pad) {
        s = sextet(text[i + k]);
        if (s < 0) return std::nullopt;
      }
      // Padded places shift in zeros, so v always ends up 24 bits wide and the byte positions
      // below hold for short groups too.
      v = v << 6 | uint32_t(s);
    }
    out += char(v >> 16);
    if (pad < 2) out += char((v >> 8) & 0xff);
    if (pad < 1) out += char(v & 0xff);
  }
  return out;
}

std::string encodeIntList(const std::vector<int>& values) {
  std::string bytes;
  bytes.reserve(1 + values.size() * 4);
  bytes += char(kIntListMarker);
  for (int value : values) {
    auto u = uint32_t(value);
    // 300 is stored as 2C 01 00 00, and -1 as four FF bytes.
    for (int shift = 0; shift < 32; shift += 8) bytes += char((u >> shift) & 0xff);
  }
  return base64Encode(bytes);
}

std::optional<std::vector<int>> decodeIntList(std::string_view text) {
  auto bytes = base64Decode(text);
  // The empty test must precede the length test, where size() - 1 would wrap around. An empty list
  // is the marker alone, "AQ==", and passes with zero elements.
  if (!bytes || bytes->empty() || uint8_t((*bytes)[0]) != kIntListMarker || (bytes->size() - 1) % 4 != 0)
    return std::nullopt;
  std::vector<int> values((bytes->size() - 1) / 4);
  for (size_t i = 0; i < values.size(); ++i) {
    uint32_t u = 0;
    for (int b = 0; b < 4; ++b) u |= uint32_t(uint8_t((*bytes)[1 + i * 4 + b])) << (8 * b);
    values[i] = int32_t(u);
  }
  return values;
}

bool getBool(std::string_view key) { return getBool(key, false); }

bool getBool(std::string_view key, bool defaultValue) {
  if (!eng::prefs().hasKey(key)) return defaultValue;
  return eng::prefs().getInt(key, defaultValue ? 1 : 0) == 1;
}

void setBool(std::string_view key, bool value) { eng::prefs().setInt(key, value ? 1 : 0); }

std::vector<int> getIntList(std::string_view key) {
  if (!eng::prefs().hasKey(key)) return {};
  auto text = eng::prefs().getString(key);
  // Empty text skips the warning. setIntList never writes it, since even an empty list encodes its
  // marker.
  if (text.empty()) return {};
  auto values = decodeIntList(text);
  if (!values) {
    eng::logWarning("Preference ", key, " does not hold a list of whole numbers; it reads as empty");
    return {};
  }
  return std::move(*values);
}

void setIntList(std::string_view key, const std::vector<int>& values) {
  eng::prefs().setString(key, encodeIntList(values));
}

}  // namespace stylora
