#pragma once
// The device cache: copies of server content in the app's data folder, each under its file name
// (data files) or its full content path (pictures, ".bytes" kept).
//
// Every name is checked by acceptContentPath and the resolved file must stay inside the folder even
// through symbolic links, so a name from the server can never read or write anything else. Only
// content names are taken (the task file, topic and outfit files, the house-ad list, pictures
// under "uploads/"): the folder also holds the activated remote settings, the preference store and
// the analytics queue, which no download may ever replace. Writes go through a temporary file and
// a rename: a crash mid-write leaves the previous copy or none, never a truncated file a later run
// would trust.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stylora {

// "tasks.json", "topic_<id>.json", "outfit_<id>.json" (no folder), the house-ad list
// "house_ads.json", or a path under "uploads/".
bool isCacheContentName(std::string_view name);

class DeviceCache {
public:
  DeviceCache() = default;
  explicit DeviceCache(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }

  // The file a name stands for, or nothing (logged) when the name is refused: not a content name,
  // not a safe path, or leading outside the folder.
  std::optional<std::filesystem::path> resolve(std::string_view name) const;

  bool exists(std::string_view name) const;
  std::optional<std::string> readText(std::string_view name) const;
  std::optional<std::vector<uint8_t>> readBytes(std::string_view name) const;
  // Creates the folders the name needs.
  bool write(std::string_view name, std::string_view bytes) const;
  // A copy that can no longer be used is renamed "<name>.corrupt" (replacing an older one), kept for
  // a look but never read again, so the next request falls back instead of failing on it each time.
  void moveAside(std::string_view name, std::string_view why) const;

private:
  std::filesystem::path root_;
};

}  // namespace stylora
