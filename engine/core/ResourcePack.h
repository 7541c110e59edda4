#pragma once
// One packed archive of the built-in resource folder (build/resources.pak beside build/resources):
// the second back end of the resource seam, standing in for an app package whose contents are not
// files. All numbers little-endian.
//
//   header, 32 bytes
//     0  8  magic "STYPACK1"
//     8  4  entry count N (at most kMaxPackEntries)
//    12  4  index size in bytes (the N entries below, at most kMaxPackIndexBytes)
//    16  8  total size of the pack in bytes (a cut-off copy is told from a whole one)
//    24  8  FNV-1a 64 hash of the index bytes
//   index, N entries in strictly increasing byte order of their names
//     2  name length L (1..kMaxPackNameBytes)
//     L  name: the file's path below the folder, "/"-separated (a safe relative path, no "..")
//     8  data offset from the start of the pack
//     8  data size
//   data: the files' bytes; every entry lies after the index and inside the pack.
//
// Opening validates all of it; a pack that breaks any rule is refused with a reason naming the
// rule (and the entry), so a bad pack is a clear error at start, never a read outside the file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

inline constexpr char kPackMagic[8] = {'S', 'T', 'Y', 'P', 'A', 'C', 'K', '1'};
inline constexpr size_t kPackHeaderBytes = 32;
inline constexpr uint32_t kMaxPackEntries = 1u << 20;
inline constexpr uint32_t kMaxPackIndexBytes = 64u << 20;
inline constexpr size_t kMaxPackNameBytes = 1024;

// An open pack. Reads may come from any thread at once (the picture decoder, the string tables).
class ResourcePack {
public:
  // nullptr, with the reason in *error, when the file cannot be read or breaks the format.
  static std::unique_ptr<ResourcePack> open(const std::filesystem::path& file, std::string* error);
  ~ResourcePack();
  ResourcePack(const ResourcePack&) = delete;
  ResourcePack& operator=(const ResourcePack&) = delete;

  bool contains(std::string_view name) const { return find(name) != nullptr; }
  std::optional<uint64_t> size(std::string_view name) const;
  std::optional<std::vector<uint8_t>> read(std::string_view name) const;
  std::vector<std::string> names() const;

private:
  struct Entry {
    std::string name;
    uint64_t offset = 0, size = 0;
  };
  ResourcePack() = default;
  const Entry* find(std::string_view name) const;
  int fd_ = -1;
  std::string file_;
  std::vector<Entry> entries_;  // sorted by name
};

// Packs every regular file below `folder` (symbolic links are not followed) into `out`, written
// atomically; an unchanged pack is left as it is, so the build does not touch it for nothing.
// false, with the reason, on any failure.
bool writeResourcePack(const std::filesystem::path& folder, const std::filesystem::path& out, std::string* error);
// The pack's bytes for a set of (name, bytes) files (tests build broken packs from it).
std::string buildResourcePack(std::vector<std::pair<std::string, std::string>> files);

}  // namespace eng
