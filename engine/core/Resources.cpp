/*
 * Serves read-only resources by name from a folder or a pack, and holds the plain file helpers
 * used for reading and atomic writing. A lookup takes the current back end, resolves the name to a
 * stored one, trying known extensions, and reads from that same back end. setResourceRoot swaps
 * the back end under a mutex, while calls in progress keep the old one alive through a shared
 * pointer. writeFileAtomic and sweepUnfinishedAtomicWrites belong together: the second recognises
 * leftovers by the temporary names that the first creates.
 */
#include "engine/core/Resources.h"

#include <fcntl.h>
#include <unistd.h>

#include <SDL2/SDL_rwops.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/ResourcePack.h"

namespace eng {
namespace {
// The order is the priority: when "a.json" and "a.png" both exist, the name "a" finds the first.
const char* const kExtensions[] = {".json", ".png", ".jpg", ".txt", ".bytes", ".wav", ".ogg", ".scene"};

// Takes stored names with their extension. nullopt means the file is missing or unreadable; an
// empty file gives size 0 or an empty vector.
struct Backend {
  virtual ~Backend() = default;
  virtual std::optional<uint64_t> size(const std::string& stored) const = 0;
  virtual std::optional<std::vector<uint8_t>> read(const std::string& stored) const = 0;
  virtual std::vector<std::string> list() const = 0;
};

struct FolderBackend final : Backend {
  explicit FolderBackend(std::filesystem::path r) : root(std::move(r)) {}
  std::optional<uint64_t> size(const std::string& stored) const override {
    std::error_code ec;
    std::filesystem::path p = root / stored;
    if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
    auto n = std::filesystem::file_size(p, ec);
    if (ec) return std::nullopt;
    return uint64_t(n);
  }
  std::optional<std::vector<uint8_t>> read(const std::string& stored) const override {
    std::error_code ec;
    std::filesystem::path p = root / stored;
    if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
    return readFileBytes(p);
  }
  std::vector<std::string> list() const override {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file(ec)) out.push_back(std::filesystem::relative(it->path(), root, ec).generic_string());
    // Directory order is unspecified; sorting gives a stable list, as the pack's names already
    // are.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::filesystem::path root;
};

struct PackBackend final : Backend {
  explicit PackBackend(std::unique_ptr<ResourcePack> p) : pack(std::move(p)) {}
  std::optional<uint64_t> size(const std::string& stored) const override { return pack->size(stored); }
  std::optional<std::vector<uint8_t>> read(const std::string& stored) const override { return pack->read(stored); }
  std::vector<std::string> list() const override { return pack->names(); }
  std::unique_ptr<ResourcePack> pack;
};

struct Root {
  std::mutex mutex;
  std::filesystem::path given = std::filesystem::path(STYLORA_BINARY_DIR) / "resources";
  std::shared_ptr<const Backend> backend = std::make_shared<FolderBackend>(given);
  // Goes up with each successful setResourceRoot, so a changed number tells a caller that the root
  // was set again. Being atomic, it is read without the mutex.
  std::atomic<uint64_t> generation{1};
};
Root& root() {
  static Root r;
  return r;
}
// Returns a shared copy, so a back end replaced in the meantime, with its open pack, lives until
// the last caller lets go.
std::shared_ptr<const Backend> backend() {
  Root& r = root();
  std::lock_guard lock(r.mutex);
  return r.backend;
}

// The stored name and the back end that holds it.
std::optional<std::string> resolve(const Backend& b, std::string_view name) {
  if (!isSafeRelativePath(name)) {
    logWarning("Resource name refused: ", name);
    return std::nullopt;
  }
  std::string base(name);
  // The exact name comes first. With only "ui/icon.png" stored, "ui/icon" misses as it stands and
  // with ".json", then matches with ".png".
  if (b.size(base)) return base;
  for (const char* ext : kExtensions) {
    std::string p = base + ext;
    if (b.size(p)) return p;
  }
  return std::nullopt;
}

// An SDL stream over bytes it owns (SDL's own memory streams neither own nor take empty buffers).
struct OwnedBytes {
  std::vector<uint8_t> bytes;
  size_t at = 0;
};
OwnedBytes& owned(SDL_RWops* rw) { return *static_cast<OwnedBytes*>(rw->hidden.unknown.data1); }
Sint64 SDLCALL sizeOwned(SDL_RWops* rw) { return Sint64(owned(rw).bytes.size()); }
Sint64 SDLCALL seekOwned(SDL_RWops* rw, Sint64 offset, int whence) {
  OwnedBytes& o = owned(rw);
  // In a 10-byte resource, -4 from the end gives position 6. Position 10, the end itself, is
  // allowed; 11 is refused, and the position stays where it was.
  Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? Sint64(o.at) : Sint64(o.bytes.size());
  Sint64 to = base + offset;
  if (to < 0 || to > Sint64(o.bytes.size())) return SDL_SetError("seek outside the resource");
  o.at = size_t(to);
  return to;
}
size_t SDLCALL readOwned(SDL_RWops* rw, void* out, size_t size, size_t count) {
  OwnedBytes& o = owned(rw);
  // Also keeps the division below from dividing by zero.
  if (size == 0) return 0;
  // Only whole items are delivered: with 10 bytes left and items of 4, two are copied and the last
  // 2 bytes stay unread.
  size_t n = std::min(count, (o.bytes.size() - o.at) / size);
  std::memcpy(out, o.bytes.data() + o.at, n * size);
  o.at += n * size;
  return n;
}
size_t SDLCALL writeOwned(SDL_RWops*, const void*, size_t, size_t) {
  SDL_SetError("resources are read-only");
  return 0;
}
// Frees the bytes as well as the SDL structure, so the stream must not be used after closing.
int SDLCALL closeOwned(SDL_RWops* rw) {
  if (rw) {
    delete static_cast<OwnedBytes*>(rw->hidden.unknown.data1);
    SDL_FreeRW(rw);
  }
  return 0;
}
}  // namespace

bool setResourceRoot(const std::filesystem::path& path, std::string* error) {
  // The new back end is fully opened before the lock is taken, so a failure leaves the current
  // root in force and readers do not wait on disk work.
  std::shared_ptr<const Backend> next;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    next = std::make_shared<FolderBackend>(path);
  } else if (std::filesystem::is_regular_file(path, ec)) {
    std::string why;
    auto pack = ResourcePack::open(path, &why);
    if (!pack) {
      if (error) *error = why;
      logError(why);
      return false;
    }
    next = std::make_shared<PackBackend>(std::move(pack));
  } else {
    std::string why = concat("No resource folder or pack at ", path.string());
    if (error) *error = why;
    logError(why);
    return false;
  }
  Root& r = root();
  std::lock_guard lock(r.mutex);
  r.given = path;
  r.backend = std::move(next);
  ++r.generation;
  return true;
}

const std::filesystem::path& resourceRoot() { return root().given; }
uint64_t resourceGeneration() { return root().generation.load(); }

// Compares whole path parts: "a/../b" is refused, while "a..b" passes because no part equals "..".
// Purely textual, it does not look at the disk, and the pack code applies it to entry names too.
bool isSafeRelativePath(std::string_view path) {
  if (path.empty()) return false;
  if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos) return false;
  if (path.front() == '/') return false;
  if (path.size() >= 2 && path[1] == ':') return false;  // drive letters
  size_t start = 0;
  // The start may equal the length: after the slash of "a/" it is 2, and substr then yields an
  // empty last part instead of throwing.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::optional<std::string> findResource(std::string_view name) { return resolve(*backend(), name); }

std::optional<uint64_t> resourceSize(std::string_view name) {
  // One back end is held for both steps; fetching it twice could resolve the name in one root and
  // measure it in another.
  auto b = backend();
  auto stored = resolve(*b, name);
  if (!stored) return std::nullopt;
  return b->size(*stored);
}

std::optional<std::vector<uint8_t>> readResourceBytes(std::string_view name) {
  auto b = backend();
  auto stored = resolve(*b, name);
  if (!stored) return std::nullopt;
  return b->read(*stored);
}

std::optional<std::string> readResourceText(std::string_view name) {
  auto bytes = readResourceBytes(name);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// The stream owns its copy of the bytes, so a later change of root does not affect it. The caller
// must close it, which runs closeOwned; nullptr means the resource was not read or SDL had no
// memory.
SDL_RWops* openResourceStream(std::string_view name) {
  auto bytes = readResourceBytes(name);
  if (!bytes) return nullptr;
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->size = sizeOwned;
  rw->seek = seekOwned;
  rw->read = readOwned;
  rw->write = writeOwned;
  rw->close = closeOwned;
  rw->hidden.unknown.data1 = new OwnedBytes{std::move(*bytes), 0};
  return rw;
}

std::vector<std::string> listResources() { return backend()->list(); }

std::optional<std::vector<uint8_t>> readFileBytes(const std::filesystem::path& path) {
  // Opened at the end, so that tellg below gives the size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  // One read of the known size: a character at a time cost milliseconds for a font.
  const std::streamoff size = in.tellg();
  if (size >= 0 && in.seekg(0)) {
    std::vector<uint8_t> out(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(out.data()), size);
    // Cuts the buffer to what really arrived, in case the file shrank after it was measured.
    out.resize(static_cast<size_t>(in.gcount()));
    if (in.peek() == std::ifstream::traits_type::eof()) return out;
    in.clear();  // the file grew while we read: take the rest as it comes
    out.insert(out.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return out;
  }
  in.clear();
  in.seekg(0);
  std::vector<uint8_t> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return out;
}

std::optional<std::string> readFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  // Copying an empty file sets the fail bit on the string stream, but str() still returns an empty
  // string, so only a file that cannot be opened gives nullopt.
  s << in.rdbuf();
  return s.str();
}

namespace {
// Flushes what was written to `fd` (a file, or a folder's entries) to the disk itself.
bool syncToDisk(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool writeAll(int fd, std::string_view bytes) {
  // write may accept only part of the data; the accepted part is dropped from the view and the
  // rest is tried again.
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(size_t(n));
  }
  return true;
}
}  // namespace

bool writeFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // A name of its own per writer: two writers of one file (two processes on one data folder, two
  // threads) must never write into, or rename, each other's half-written copy.
  static std::atomic<unsigned> counter{0};
  // The temporary file sits beside its target because rename cannot cross file systems. For
  // "a.json", process 812 and counter 0 it is "a.json.812.0.tmp", the pattern the sweep looks for.
  std::filesystem::path tmp = path;
  tmp += concat(".", ::getpid(), ".", counter.fetch_add(1), ".tmp");
  // Temporary file, its bytes on the disk, rename, then the folder's entry on the disk: after a
  // power cut the file is the old copy or the new one, whole, never a renamed empty file.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    logError("Cannot write ", tmp.string(), ": ", std::strerror(errno));
    return false;
  }
  bool ok = writeAll(fd, bytes) && syncToDisk(fd);
  // The close comes first in the expression so that it also runs after a failed write; an error it
  // reports counts as a failed write too.
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    logError("Short write to ", tmp.string());
    std::filesystem::remove(tmp, ec);
    return false;
  }
  // rename replaces an existing target in one step, so a reader opening the path finds either the
  // old file or the new one.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    logError("Cannot replace ", path.string(), ": ", std::strerror(errno));
    std::filesystem::remove(tmp, ec);
    return false;
  }
  // A bare file name has no parent path; its folder is the current one.
  std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || !syncToDisk(dir)) {
    // The new copy is in place; only its survival of a power cut is not assured.
    logWarning("Cannot flush the folder of ", path.string(), ": ", std::strerror(errno));
  }
  if (dir >= 0) ::close(dir);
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
    // Eight characters is the shortest possible tail, as in ".1.2.tmp".
    if (name.size() < 8 || name.compare(name.size() - 4, 4, ".tmp") != 0) continue;
    // The search starts just before ".tmp" and works leftwards. In "a.json.812.0.tmp" it finds the
    // dot at 10, then the one at 6, leaving "812" and "0" to be checked as digits.
    size_t counterDot = name.rfind('.', name.size() - 5);
    // At position 0 the subtraction below would wrap and search the whole name again.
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
    // The compared text includes both dots, so process 81 does not take a file of process 812 for
    // its own.
    if (name.compare(pidDot, own.size(), own) == 0) continue;  // a write of ours, maybe in progress
    std::error_code rm;
    if (fs::remove(it->path(), rm)) ++removed;
  }
  if (removed > 0) logInfo("Removed ", removed, " unfinished write(s) left by an earlier run in ", dir.string());
  return removed;
}

}  // namespace eng
