/*
 * Reads, writes and retires cached content files below one root folder. Each operation passes its
 * name to resolve and goes on only with the path that comes back, so a refused name ends as false,
 * nothing or no action. The object holds just the root path, which lets a callback keep its own
 * copy and still work on the same files.
 */
#include "game/data/loading/DeviceCache.h"

#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/data/loading/ContentPath.h"

namespace stylora {
namespace fs = std::filesystem;

namespace {
// Whether `inner` lies inside `outer`, compared by path components (so "/data2" is not inside "/data").
bool inside(const fs::path& outer, const fs::path& inner) {
  // Both paths are walked in step; inner may go on after outer ends, and equal paths count as
  // inside.
  auto o = outer.begin(), i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *o != *i) return false;
  }
  return true;
}
}  // namespace

bool isCacheContentName(std::string_view name) {
  if (name.starts_with("uploads/") || name == kHouseAdsManifest) return true;
  return dataFileKind(name) != DataFileKind::Other && name.find('/') == std::string_view::npos;
}

std::optional<fs::path> DeviceCache::resolve(std::string_view name) const {
  if (!acceptContentPath(name, "device cache")) return std::nullopt;
  if (!isCacheContentName(name)) {
    eng::logWarning("Device cache: \"", std::string(name), "\" is not a content name; refused");
    return std::nullopt;
  }
  fs::path joined = root_ / fs::path(std::string(name));
  // A link planted inside the folder must not lead a lookup out of it.
  std::error_code ec;
  // weakly_canonical follows links in the part that exists and accepts a missing tail, so a file
  // not yet written can be resolved too. The root gets the same treatment, because it may itself
  // be reached through a link and would then not match.
  fs::path base = fs::weakly_canonical(root_, ec);
  if (ec) base = root_.lexically_normal();
  fs::path real = fs::weakly_canonical(joined, ec);
  if (ec) real = joined.lexically_normal();
  if (!inside(base, real)) {
    eng::logWarning("Content path refused (device cache): \"", std::string(name), "\" leads outside the cache");
    return std::nullopt;
  }
  return joined;
}

bool DeviceCache::exists(std::string_view name) const {
  auto p = resolve(name);
  std::error_code ec;
  // The error_code overload turns a failed lookup into false instead of an exception.
  return p && fs::is_regular_file(*p, ec);
}

std::optional<std::string> DeviceCache::readText(std::string_view name) const {
  auto p = resolve(name);
  if (!p) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(*p, ec)) return std::nullopt;
  return eng::readFileText(*p);
}

std::optional<std::vector<uint8_t>> DeviceCache::readBytes(std::string_view name) const {
  auto p = resolve(name);
  if (!p) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(*p, ec)) return std::nullopt;
  return eng::readFileBytes(*p);
}

bool DeviceCache::write(std::string_view name, std::string_view bytes) const {
  auto p = resolve(name);
  if (!p) return false;
  if (!eng::writeFileAtomic(*p, bytes)) {
    eng::logError("Device cache: could not store ", std::string(name));
    return false;
  }
  return true;
}

void DeviceCache::moveAside(std::string_view name, std::string_view why) const {
  auto p = resolve(name);
  if (!p) return;
  fs::path aside = *p;
  // Appends to the file name itself: "topic_3.json" becomes "topic_3.json.corrupt", which is no
  // longer a content name.
  aside += ".corrupt";
  std::error_code ec;
  fs::rename(*p, aside, ec);
  if (ec) {
    eng::logError("Device cache: ", std::string(name), " is unusable (", why, ") and could not be moved aside: ",
                  ec.message());
    // If the rename fails the copy is deleted, so that the next lookup misses it and falls back.
    fs::remove(*p, ec);
    return;
  }
  eng::logWarning("Device cache: ", std::string(name), " is unusable (", why, "), moved aside to ",
                  aside.filename().string());
}

}  // namespace stylora
