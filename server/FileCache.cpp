#include "server/FileCache.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "server/HttpCore.h"
#include "server/PathGuard.h"

namespace stylora::server {
namespace fs = std::filesystem;

namespace {

// File systems stamp times from a coarse clock (a few ms); two seconds is far beyond any of them.
constexpr int64_t kSettleNs = int64_t(2'000'000'000);
// Below this a gzip header costs more than it saves.
constexpr size_t kMinGzipBytes = 256;
// Per held file beyond its bytes: the map node, the version, the path.
constexpr size_t kEntryOverhead = 256;

int64_t nanos(const struct timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool sameFile(const FileVersion& v, const struct stat& st) {
  return v.dev == st.st_dev && v.ino == st.st_ino && v.mtimeNs == nanos(st.st_mtim) && v.size == uint64_t(st.st_size);
}

size_t costOf(const FileVersion& v) {
  return kEntryOverhead + (v.bytes ? v.bytes->size() : 0) + (v.gzipped ? v.gzipped->size() : 0);
}

}  // namespace

std::optional<std::string> gzipBytes(std::string_view bytes) {
  z_stream z{};
  // 15 window bits + 16: a gzip wrapper rather than zlib's.
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  std::string out(deflateBound(&z, uLong(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = uInt(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  int rc = deflate(&z, Z_FINISH);
  size_t produced = out.size() - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  out.resize(produced);
  return out;
}

FileCache::FileCache(fs::path canonicalRoot, size_t maxHeldFileBytes, size_t budgetBytes)
    : root_(std::move(canonicalRoot)), rootPrefix_(root_.string() + "/"), maxHeld_(maxHeldFileBytes), budget_(budgetBytes) {}

size_t FileCache::heldBytes() const {
  std::shared_lock lock(mutex_);
  return heldBytes_;
}

std::optional<FileCache::Found> FileCache::find(std::string_view relative) {
  if (!isCleanRelativePath(relative)) return std::nullopt;
  // One stat tells whether the held copy is still what the path names. The held bytes came from
  // a file that resolved inside the root; a path that now leads elsewhere names another file
  // (device, inode) and goes through the full check again in load().
  struct stat st {};
  std::string full = rootPrefix_;
  full.append(relative);
  if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::unique_lock lock(mutex_);
    auto it = held_.find(std::string(relative));
    if (it != held_.end()) {
      heldBytes_ -= costOf(*it->second);
      held_.erase(it);
    }
    return std::nullopt;
  }
  {
    std::shared_lock lock(mutex_);
    auto it = held_.find(std::string(relative));
    if (it != held_.end() && sameFile(*it->second, st) && !it->second->settling) return Found{it->second, -1};
  }
  return load(relative);
}

std::optional<FileCache::Found> FileCache::load(std::string_view relative) {
  struct stat st {};
  int fd = openFileUnderRoot(root_, relative, st);
  if (fd < 0) return std::nullopt;
  auto v = std::make_shared<FileVersion>();
  v->contentType = contentTypeFor(relative);
  v->size = uint64_t(st.st_size);
  v->dev = st.st_dev;
  v->ino = st.st_ino;
  v->mtimeNs = nanos(st.st_mtim);
  v->mtimeSeconds = int64_t(st.st_mtim.tv_sec);
  v->lastModified = httpDate(v->mtimeSeconds);
  char etag[64];
  std::snprintf(etag, sizeof etag, "\"%llx-%llx\"", static_cast<unsigned long long>(v->mtimeNs),
                static_cast<unsigned long long>(v->size));
  v->etag = etag;
  v->settling = nowNs() - v->mtimeNs < kSettleNs;

  if (v->size > maxHeld_) return Found{v, fd};

  std::string bytes(size_t(v->size), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  if (got != bytes.size()) return std::nullopt;  // cut short while we read: try again next time
  if (v->contentType == "application/json" && bytes.size() >= kMinGzipBytes) {
    auto packed = gzipBytes(bytes);
    if (packed && packed->size() < bytes.size()) v->gzipped = std::make_shared<const std::string>(std::move(*packed));
  }
  v->bytes = std::make_shared<const std::string>(std::move(bytes));

  std::shared_ptr<const FileVersion> version = v;
  std::unique_lock lock(mutex_);
  std::string key(relative);
  auto it = held_.find(key);
  if (it != held_.end()) {
    heldBytes_ -= costOf(*it->second);
    held_.erase(it);
  }
  // Over the budget the file is still served, just read again next time.
  if (heldBytes_ + costOf(*version) <= budget_) {
    heldBytes_ += costOf(*version);
    held_.emplace(std::move(key), version);
  }
  return Found{version, -1};
}

}  // namespace stylora::server
