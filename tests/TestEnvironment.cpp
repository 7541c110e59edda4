// Linked into every test executable: tests never open a real window or sound card, whoever runs
// them (ctest, ./test, a developer running one binary by hand). An explicit setting wins.
#include <cstdlib>

namespace {
struct HeadlessDrivers {
  HeadlessDrivers() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
} headlessDrivers;
}  // namespace
