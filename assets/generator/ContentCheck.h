// The content check: finds the data faults the game relies on never seeing, because it does not repair
// them (repeated ids, missing factors, files or pictures, outfits naming unknown items, an incomplete
// change log, pictures placed off the canvas).
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace content {

struct CheckReport {
  std::vector<std::string> faults;  // one human-readable line per fault
  int topics = 0, tasks = 0, items = 0, pictures = 0;
  uint64_t resourceBytes = 0;  // every file under the resource root
};

// `resources` is the built-in resource root; `serverRoot`, when given, is the content server's root whose
// export/ folder, pictures and config.json hold the server-only content.
CheckReport checkContent(const std::filesystem::path& resources, const std::optional<std::filesystem::path>& serverRoot);

// Width and height from a PNG file's header; nullopt when the file is missing or not a PNG.
std::optional<std::pair<int, int>> pngSize(const std::filesystem::path& file);

}  // namespace content
