#pragma once
// The content files, held in memory when small. A file is read once and served from memory until
// what its path names changes (another file, another size or modification time); large files are
// not held but opened for each request and streamed. Everything goes through PathGuard first, so
// the bytes served are always those of a regular file that resolved inside the root.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace stylora::server {

struct FileVersion {
  std::string contentType;
  std::string etag;          // strong, from size and modification time: "\"<mtime>-<size>\""
  std::string lastModified;  // HTTP date
  int64_t mtimeSeconds = 0;
  uint64_t size = 0;
  std::shared_ptr<const std::string> bytes;    // null for a streamed file
  std::shared_ptr<const std::string> gzipped;  // JSON held in memory, when compressing saves bytes

  // What the path named when it was read.
  dev_t dev = 0;
  ino_t ino = 0;
  int64_t mtimeNs = 0;
  // Modified so shortly before it was read that a second write within the file system's clock
  // tick could leave size and time unchanged: such a copy is read again until it has settled.
  bool settling = false;
};

class FileCache {
public:
  // Files up to `maxHeldFileBytes` are held, all of them together up to `budgetBytes`.
  FileCache(std::filesystem::path canonicalRoot, size_t maxHeldFileBytes, size_t budgetBytes);

  struct Found {
    std::shared_ptr<const FileVersion> version;
    int fd = -1;  // a streamed file, open for reading (the caller owns it)
  };
  // The file `relative` names under the root; nullopt for anything refused, missing or not a
  // regular file.
  std::optional<Found> find(std::string_view relative);

  size_t heldBytes() const;

private:
  std::optional<Found> load(std::string_view relative);

  std::filesystem::path root_;
  std::string rootPrefix_;  // root + "/"
  size_t maxHeld_;
  size_t budget_;
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const FileVersion>> held_;
  size_t heldBytes_ = 0;
};

// gzip of `bytes` (level 6); nullopt when zlib fails.
std::optional<std::string> gzipBytes(std::string_view bytes);

}  // namespace stylora::server
