#include <cstdio>

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/scene/EngineComponents.h"

int main(int argc, char** argv) {
  eng::AppConfig config;
  std::string error;
  if (!eng::parseAppArgs(argc, argv, config, error)) {
    std::fprintf(stderr, "stylora: %s\n%s", error.c_str(), eng::appUsage());
    return 64;
  }
  if (config.help) {
    std::fputs(eng::appUsage(), stdout);
    return 0;
  }
  eng::registerEngineComponents();

  eng::App app(config);
  if (!app.init(error)) {
    std::fprintf(stderr, "stylora: %s\n", error.c_str());
    return 1;
  }
  return app.run();
}
