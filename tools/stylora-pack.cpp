// Packs the built-in resource folder into one archive (format: engine/core/ResourcePack.h), the
// stand-in for an app package: `stylora --resources build/resources.pak` runs the game from it.
//
//   stylora-pack --folder build/resources --out build/resources.pak
//   stylora-pack --check build/resources.pak        (opens and validates a pack)
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/ResourcePack.h"

int main(int argc, char** argv) {
  std::string folder, out, check;
  for (int i = 1; i < argc; ++i) {
    auto next = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    bool ok = true;
    if (std::strcmp(argv[i], "--folder") == 0)
      ok = next(folder);
    else if (std::strcmp(argv[i], "--out") == 0)
      ok = next(out);
    else if (std::strcmp(argv[i], "--check") == 0)
      ok = next(check);
    else
      ok = false;
    if (!ok) {
      std::fprintf(stderr, "usage: stylora-pack --folder DIR --out FILE | --check FILE\n");
      return 64;
    }
  }
  eng::setLogToStderr(false);
  std::string error;
  if (!check.empty()) {
    auto pack = eng::ResourcePack::open(check, &error);
    if (!pack) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::printf("%s: %zu resources\n", check.c_str(), pack->names().size());
    return 0;
  }
  if (folder.empty() || out.empty()) {
    std::fprintf(stderr, "usage: stylora-pack --folder DIR --out FILE | --check FILE\n");
    return 64;
  }
  if (!eng::writeResourcePack(folder, out, &error)) {
    std::fprintf(stderr, "stylora-pack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
