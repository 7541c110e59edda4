/*
 * Turns a relative request path into a file below a root folder, or refuses it. The text is
 * checked first, then symlinks are resolved and the result is compared with the root by
 * components, and only then is the file opened and its descriptor checked. Reading builds on
 * opening, which builds on resolving, so a rule added to an earlier step also binds the later
 * ones. The root passed in must already be canonical.
 */
#include "server/PathGuard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace stylora::server {
namespace fs = std::filesystem;

namespace {
constexpr size_t kMaxPathLength = 1024;
constexpr size_t kMaxFileBytes = size_t(256) << 20;
}  // namespace

bool isCleanRelativePath(std::string_view relative) {
  if (relative.empty() || relative.size() > kMaxPathLength) return false;
  // Unsigned, so UTF-8 bytes from 0x80 up do not turn negative and fail the control character
  // test.
  for (unsigned char c : relative) {
    if (c < 0x20 || c == 0x7f || c == '\\' || c == '%') return false;
  }
  size_t start = 0;
  while (true) {
    // For "x/" the second pass starts at the end of the text, where substr gives an empty part, so
    // the path is refused.
    size_t slash = relative.find('/', start);
    std::string_view part = relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part.front() == '.') return false;  // also "//", "/x", "x/", "." and ".."
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::optional<fs::path> canonicalRoot(const fs::path& root) {
  std::error_code ec;
  fs::path canon = fs::canonical(root, ec);
  if (ec || !fs::is_directory(canon, ec)) return std::nullopt;
  return canon;
}

bool isWithin(const fs::path& root, const fs::path& path) {
  auto r = root.begin(), p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    // "/srv/root/" iterates as "/", "srv", "root" and an empty part, which would match no real
    // name in the path.
    if (r->empty() && std::next(r) == root.end()) break;  // a trailing separator
    if (p == path.end() || *r != *p) return false;
  }
  return true;
}

std::optional<fs::path> resolveUnderRoot(const fs::path& root, std::string_view relative) {
  if (!isCleanRelativePath(relative)) return std::nullopt;
  std::error_code ec;
  // Resolves the part that exists and appends the rest, so a file not yet created still gets a
  // location.
  fs::path resolved = fs::weakly_canonical(root / fs::path(std::string(relative)), ec);
  if (ec || !isWithin(root, resolved)) return std::nullopt;
  return resolved;
}

int openFileUnderRoot(const fs::path& root, std::string_view relative, struct stat& st) {
  auto path = resolveUnderRoot(root, relative);
  if (!path) return -1;
  // The resolved path holds no symlink; O_NOFOLLOW refuses one swapped in since the check.
  int fd = ::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  // Asks the descriptor, not the path, so type and size belong to the file that was opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > kMaxFileBytes) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::optional<std::string> readFileUnderRoot(const fs::path& root, std::string_view relative) {
  struct stat st {};
  int fd = openFileUnderRoot(root, relative, st);
  if (fd < 0) return std::nullopt;
  std::string bytes(size_t(st.st_size), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended before its fstat size; the resize below drops the unfilled tail.
    if (n <= 0) break;
    got += size_t(n);
  }
  bytes.resize(got);
  ::close(fd);
  return bytes;
}

std::string contentTypeFor(std::string_view path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  // In "a.b/file" the dot belongs to a folder, so there is no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "application/octet-stream";
  std::string ext(path.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == "json") return "application/json";
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "webp") return "image/webp";
  if (ext == "txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace stylora::server
