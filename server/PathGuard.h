#pragma once
// Request paths are outside input. Everything the server reads or writes goes through here, so a
// path can only ever name a regular file inside the root, never something a symlink or ".." reaches.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace stylora::server {

// A relative path made only of ordinary names: not empty, no leading '/', no '\\', NUL or control
// characters, no '%' (the HTTP layer already decoded once; what is left is a second encoding), no
// empty, "." or ".." components and no hidden (dot) names.
bool isCleanRelativePath(std::string_view relative);

// The root with every symlink resolved; nullopt when it is not a folder.
std::optional<std::filesystem::path> canonicalRoot(const std::filesystem::path& root);

// True when `path` (already canonical) is `root` itself or lies below it, compared by components so
// "/srv/root-other" is not inside "/srv/root".
bool isWithin(const std::filesystem::path& canonicalRootPath, const std::filesystem::path& path);

// The canonical location of `relative` under the root, when it is clean and stays inside the root
// after symlinks are resolved. The file itself need not exist.
std::optional<std::filesystem::path> resolveUnderRoot(const std::filesystem::path& canonicalRootPath,
                                                      std::string_view relative);

// An open descriptor (O_RDONLY, the caller closes it) of the regular file `relative` names under
// the root, with its fstat in `st`; -1 for anything refused, missing, not a regular file or over
// the size limit (256 MiB).
int openFileUnderRoot(const std::filesystem::path& canonicalRootPath, std::string_view relative, struct stat& st);

// The bytes of the regular file `relative` names under the root; nullopt for anything refused,
// missing, or not a regular file.
std::optional<std::string> readFileUnderRoot(const std::filesystem::path& canonicalRootPath, std::string_view relative);

// The content type a file is served with, from its extension.
std::string contentTypeFor(std::string_view path);

}  // namespace stylora::server
