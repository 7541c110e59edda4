#pragma once
// Built-in resources by name. The root is the folder the content generator fills (build/resources
// on desktop; the APK's assets on phones). A name has no extension: "topic_1" finds "topic_1.json",
// "uploads/item/x.png" finds that file itself. Names from data files are outside input, so a name
// that would leave the root (.., absolute, backslash, NUL) finds nothing.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

void setResourceRoot(const std::filesystem::path& root);
const std::filesystem::path& resourceRoot();

// True when the relative path is safe to join under a root (no "..", no absolute path, no
// backslash, no NUL, not empty).
bool isSafeRelativePath(std::string_view path);

// The file a resource name resolves to, trying the name as it is and then with the known
// extensions (.json .png .jpg .txt .bytes .wav .ogg .scene).
std::optional<std::filesystem::path> findResource(std::string_view name);
std::optional<std::vector<uint8_t>> readResourceBytes(std::string_view name);
std::optional<std::string> readResourceText(std::string_view name);

// Whole-file helpers for any path (not only resources).
std::optional<std::vector<uint8_t>> readFileBytes(const std::filesystem::path& path);
std::optional<std::string> readFileText(const std::filesystem::path& path);
// Writes through a temporary file and a rename, so a crash never leaves a truncated file.
bool writeFileAtomic(const std::filesystem::path& path, std::string_view bytes);
// Removes the temporary files that writeFileAtomic calls of earlier processes left below dir when
// they were killed mid-write (this process's own are left alone). Returns how many went.
int sweepUnfinishedAtomicWrites(const std::filesystem::path& dir);

}  // namespace eng
