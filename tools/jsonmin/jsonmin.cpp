// stylora-jsonmin IN OUT: writes a scene or prefab file without its layout whitespace. The files are
// written by hand, indented for people; the game parses them the same either way, so they ship
// compact. A file that does not parse is copied as it is, for the scene check to report.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: stylora-jsonmin IN OUT\n");
    return 64;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "stylora-jsonmin: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto doc = nlohmann::json::parse(text, nullptr, false);
  std::string out = doc.is_discarded() ? text : doc.dump() + "\n";
  // Through a temporary file, so a stopped build never leaves half a scene.
  const std::filesystem::path target(argv[2]), tmp = target.string() + ".tmp";
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    if (!o.write(out.data(), std::streamsize(out.size()))) {
      std::fprintf(stderr, "stylora-jsonmin: cannot write %s\n", tmp.string().c_str());
      return 1;
    }
  }
  std::filesystem::rename(tmp, target, ec);
  if (ec) {
    std::fprintf(stderr, "stylora-jsonmin: cannot write %s: %s\n", argv[2], ec.message().c_str());
    return 1;
  }
  return 0;
}
