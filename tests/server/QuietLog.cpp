// The server tests provoke many refusals on purpose; their log lines are checked through
// LogCapture where they matter and would only bury a real failure on stderr.
#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace {
struct QuietLog : ::testing::Environment {
  void SetUp() override { eng::setLogToStderr(false); }
};
const auto* const kQuiet = ::testing::AddGlobalTestEnvironment(new QuietLog);
}  // namespace
