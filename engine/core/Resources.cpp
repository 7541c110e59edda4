#include "engine/core/Resources.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace eng {
namespace {
std::filesystem::path& rootRef() {
  static std::filesystem::path root = std::filesystem::path(STYLORA_BINARY_DIR) / "resources";
  return root;
}
const char* const kExtensions[] = {".json", ".png", ".jpg", ".txt", ".bytes", ".wav", ".ogg", ".scene"};
}  // namespace

void setResourceRoot(const std::filesystem::path& root) { rootRef() = root; }
const std::filesystem::path& resourceRoot() { return rootRef(); }

bool isSafeRelativePath(std::string_view path) {
  if (path.empty()) return false;
  if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos) return false;
  if (path.front() == '/') return false;
  if (path.size() >= 2 && path[1] == ':') return false;  // drive letters
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::optional<std::filesystem::path> findResource(std::string_view name) {
  if (!isSafeRelativePath(name)) {
    logWarning("Resource name refused: ", name);
    return std::nullopt;
  }
  std::error_code ec;
  std::filesystem::path base = rootRef() / std::filesystem::path(std::string(name));
  if (std::filesystem::is_regular_file(base, ec)) return base;
  for (const char* ext : kExtensions) {
    std::filesystem::path p = base;
    p += ext;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return out;
}

std::optional<std::string> readFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<std::vector<uint8_t>> readResourceBytes(std::string_view name) {
  auto p = findResource(name);
  if (!p) return std::nullopt;
  return readFileBytes(*p);
}

std::optional<std::string> readResourceText(std::string_view name) {
  auto p = findResource(name);
  if (!p) return std::nullopt;
  return readFileText(*p);
}

bool writeFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // A name of its own per writer: two writers of one file (two processes on one data folder, two
  // threads) must never write into, or rename, each other's half-written copy.
  static std::atomic<unsigned> counter{0};
  std::filesystem::path tmp = path;
  tmp += concat(".", ::getpid(), ".", counter.fetch_add(1), ".tmp");
  {
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
      logError("Cannot write ", tmp.string());
      return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
      logError("Short write to ", tmp.string());
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    logError("Cannot replace ", path.string(), ": ", ec.message());
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

int sweepUnfinishedAtomicWrites(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  const std::string own = concat(".", ::getpid(), ".");
  int removed = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
    // Names look like "<file>.<pid>.<counter>.tmp".
    std::string name = it->path().filename().string();
    if (name.size() < 8 || name.compare(name.size() - 4, 4, ".tmp") != 0) continue;
    size_t counterDot = name.rfind('.', name.size() - 5);
    if (counterDot == std::string::npos || counterDot == 0) continue;
    size_t pidDot = name.rfind('.', counterDot - 1);
    if (pidDot == std::string::npos) continue;
    auto digits = [&](size_t from, size_t to) {
      if (to <= from) return false;
      for (size_t i = from; i < to; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
      return true;
    };
    if (!digits(pidDot + 1, counterDot) || !digits(counterDot + 1, name.size() - 4)) continue;
    if (name.compare(pidDot, own.size(), own) == 0) continue;  // a write of ours, maybe in progress
    std::error_code rm;
    if (fs::remove(it->path(), rm)) ++removed;
  }
  if (removed > 0) logInfo("Removed ", removed, " unfinished write(s) left by an earlier run in ", dir.string());
  return removed;
}

}  // namespace eng
