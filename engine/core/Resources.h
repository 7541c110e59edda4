#pragma once
// Built-in resources by name. The root is the folder the content generator fills (build/resources
// on desktop; the APK's assets on phones). A name has no extension: "topic_1" finds "topic_1.json",
// "uploads/item/x.png" finds that file itself. Names from data files are outside input, so a name
// that would leave the root (.., absolute, backslash, NUL) finds nothing.
//
// The seam: every read of a built-in resource (pictures, scenes, data, fonts, sounds, string
// tables) goes through here, as bytes or as an SDL_RWops, never as a file path, so the resources
// may live in a folder (desktop), one packed archive (ResourcePack.h) or an app package.
// Reading is safe from any thread (the picture decoder, the string-table loader); switching the
// root is for the main thread while no read runs.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SDL_RWops;

namespace eng {

// Opens the built-in resources: a folder, or a pack file of one. On failure (no such folder or
// file, a pack that breaks the format) returns false with the reason in *error and keeps the
// resources it had.
bool setResourceRoot(const std::filesystem::path& root, std::string* error = nullptr);
// The folder or pack given, for log lines; never a place to open files below.
const std::filesystem::path& resourceRoot();
// Changes every time the root changes (caches of decoded resources start over).
uint64_t resourceGeneration();

// True when the relative path is safe to join under a root (no "..", no absolute path, no
// backslash, no NUL, not empty).
bool isSafeRelativePath(std::string_view path);

// The stored name a resource name resolves to ("topic_1" -> "topic_1.json"), trying the name as
// it is and then with the known extensions (.json .png .jpg .txt .bytes .wav .ogg .scene).
std::optional<std::string> findResource(std::string_view name);
std::optional<uint64_t> resourceSize(std::string_view name);
std::optional<std::vector<uint8_t>> readResourceBytes(std::string_view name);
std::optional<std::string> readResourceText(std::string_view name);
// A read-only stream over a resource's bytes, owning them: SDL_RWclose (or a loader given
// freesrc = 1) frees them. nullptr when there is no such resource.
SDL_RWops* openResourceStream(std::string_view name);
// Every stored name, sorted (the content checks walk them).
std::vector<std::string> listResources();

// Whole-file helpers for any path (not only resources).
std::optional<std::vector<uint8_t>> readFileBytes(const std::filesystem::path& path);
std::optional<std::string> readFileText(const std::filesystem::path& path);
// Writes through a temporary file and a rename, so a crash never leaves a truncated file; the
// file's bytes reach the disk before the rename and the folder's entry after it, so a power cut
// leaves the old copy or the new one (the activated remote settings, cached content).
bool writeFileAtomic(const std::filesystem::path& path, std::string_view bytes);
// Removes the temporary files that writeFileAtomic calls of earlier processes left below dir when
// they were killed mid-write (this process's own are left alone). Returns how many went.
int sweepUnfinishedAtomicWrites(const std::filesystem::path& dir);

}  // namespace eng
