/*
 * Turns a content name into the form each place needs: the built-in resource name, the
 * percent-encoded server path, or the kind of data file it is. Apart from acceptContentPath, which
 * may log, the functions are plain string work with no shared state. The conversions neither
 * refuse nor repair a name, and encodeUrlPath leaves dots and slashes as they are, so a name has
 * to pass acceptContentPath before it is used.
 */
#include "game/data/loading/ContentPath.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace stylora {
namespace {
bool endsWith(std::string_view s, std::string_view suffix) {
  // The length is tested first because the subtraction is unsigned and would wrap for a short
  // name.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
}  // namespace

bool acceptContentPath(std::string_view path, std::string_view what) {
  if (path.empty()) return false;
  if (eng::isSafeRelativePath(path)) return true;
  // The name may hold a NUL or control bytes; log it escaped so the line stays one line.
  std::string shown;
  // Read as unsigned so that bytes from 0x80 up, as in UTF-8 text, do not turn negative and count
  // as control bytes. A newline is logged as \x0a.
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      shown += buf;
    } else {
      shown += char(c);
    }
  }
  eng::logWarning("Content path refused (", what, "): \"", shown, "\"");
  return false;
}

std::string pictureResourceName(std::string_view contentPath) {
  if (endsWith(contentPath, ".bytes")) contentPath.remove_suffix(6);
  return std::string(contentPath);
}

std::string dataResourceName(std::string_view fileName) {
  if (endsWith(fileName, ".json")) fileName.remove_suffix(5);
  return std::string(fileName);
}

std::string encodeUrlPath(std::string_view path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out += char(c);
    } else {
      out += '%';
      // High four bits first, then the low four: a space, 0x20, becomes %20.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string pictureServerPath(std::string_view contentPath) {
  return encodeUrlPath(pictureResourceName(contentPath));
}

DataFileKind dataFileKind(std::string_view fileName) {
  if (fileName == "tasks.json") return DataFileKind::Tasks;
  // Only the two ends are compared, so the middle may hold anything, even a folder;
  // isCacheContentName tests for the slash itself.
  if (startsWith(fileName, "topic_") && endsWith(fileName, ".json")) return DataFileKind::Topic;
  if (startsWith(fileName, "outfit_") && endsWith(fileName, ".json")) return DataFileKind::Outfit;
  return DataFileKind::Other;
}

std::string topicFileName(int topicId) { return "topic_" + std::to_string(topicId) + ".json"; }
std::string outfitFileName(int topicId) { return "outfit_" + std::to_string(topicId) + ".json"; }

}  // namespace stylora
