// stylora-contentcheck --resources DIR [--server-root DIR]
// Exits 1 with one line per fault when the content is broken, 0 with a summary when it is sound.
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/generator/ContentCheck.h"

int main(int argc, char** argv) {
  std::optional<std::filesystem::path> resources, server;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--resources") && i + 1 < argc) resources = argv[++i];
    else if (!std::strcmp(argv[i], "--server-root") && i + 1 < argc) server = argv[++i];
    else {
      std::fprintf(stderr, "usage: stylora-contentcheck --resources DIR [--server-root DIR]\n");
      return 2;
    }
  }
  if (!resources) {
    std::fprintf(stderr, "usage: stylora-contentcheck --resources DIR [--server-root DIR]\n");
    return 2;
  }
  auto report = content::checkContent(*resources, server);
  // The installed game (about 5 MB of program) plus its built-in content must stay within 25 MB, so
  // the content may take 18 MB and still leave room for the program to grow.
  constexpr uint64_t kLimit = 18ull * 1000 * 1000;
  if (report.resourceBytes > kLimit)
    report.faults.push_back("resources: built-in content is " + std::to_string(report.resourceBytes) + " bytes, over the 18 MB limit");
  for (const auto& f : report.faults) std::fprintf(stderr, "content check: %s\n", f.c_str());
  std::printf("content check: %d topics, %d tasks, %d items, %d pictures; built-in resources %.2f MB\n", report.topics, report.tasks,
              report.items, report.pictures, double(report.resourceBytes) / 1e6);
  if (!report.faults.empty()) {
    std::fprintf(stderr, "content check: FAILED with %zu fault(s)\n", report.faults.size());
    return 1;
  }
  std::printf("content check: OK\n");
  return 0;
}
