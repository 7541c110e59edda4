/*
 * Hands argument lists straight to parseCommandLine and inspects the Command that comes back,
 * without starting a server. Usable input must give an empty error and filled options, and
 * unusable input an error text that points at the argument to blame. The executable's folder is
 * passed in as well, because the default root is looked for beside it, so each test supplies a
 * temporary folder in its place.
 */
#include "server/CommandLine.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace stylora::server;
namespace fs = std::filesystem;

TEST(CommandLine, DefaultsAndDrills) {
  testsupport::TempDir exe;
  // Must exist before the parse: without the folder and without --root, parsing ends in a "does
  // not exist" error, as the table test below shows.
  fs::create_directories(exe.path() / "server-root");
  Command plain = parseCommandLine({}, exe.path());
  ASSERT_EQ(plain.error, "");
  EXPECT_EQ(plain.options.root, exe.path() / "server-root");
  EXPECT_EQ(plain.options.host, "127.0.0.1");
  EXPECT_EQ(plain.options.port, 0);

  // --down-paths is given twice and adds up, and the empty item between the two commas is dropped,
  // so the two flags yield three patterns.
  Command drills = parseCommandLine({"--root", "/r", "--port", "8080", "--delay-ms", "250", "--fail-rate", "0.25",
                                     "--seed", "18446744073709551615", "--down-paths", "/export/*,,/api/event/*",
                                     "--down-paths", "/config", "--gen-leaderboard"},
                                    exe.path());
  ASSERT_EQ(drills.error, "");
  EXPECT_EQ(drills.mode, Command::Mode::GenLeaderboard);
  EXPECT_EQ(drills.options.root, "/r");
  EXPECT_EQ(drills.options.port, 8080);
  EXPECT_EQ(drills.options.delayMs, 250);
  EXPECT_DOUBLE_EQ(drills.options.failRate, 0.25);
  // The largest 64-bit value, which a signed or floating-point conversion on the way would change.
  EXPECT_EQ(drills.options.seed, UINT64_MAX);
  EXPECT_TRUE(drills.seedGiven);
  EXPECT_EQ(drills.options.downPaths, (std::vector<std::string>{"/export/*", "/api/event/*", "/config"}));

  Command limits = parseCommandLine({"--root", "/r", "--header-timeout-ms", "150", "--body-timeout-ms", "250",
                                     "--idle-timeout-ms", "350", "--write-timeout-ms", "450", "--max-connections", "7",
                                     "--threads", "3", "--gen-leaderboard", "--event", "0042"},
                                    exe.path());
  ASSERT_EQ(limits.error, "");
  EXPECT_EQ(limits.options.headerTimeoutMs, 150);
  EXPECT_EQ(limits.options.bodyTimeoutMs, 250);
  EXPECT_EQ(limits.options.idleTimeoutMs, 350);
  EXPECT_EQ(limits.options.writeTimeoutMs, 450);
  EXPECT_EQ(limits.options.maxConnections, 7u);
  EXPECT_EQ(limits.options.threads, 3);
  // Kept as text, so the leading zeros survive parsing.
  EXPECT_EQ(limits.eventId, "0042");
}

TEST(CommandLine, UnusableArgumentsNameTheProblem) {
  testsupport::TempDir exe;  // no server-root beside it
  // Each row pairs arguments with a fragment the error must contain. 65536 is one above the
  // highest port, and "80x" has a valid number in front of junk. "nan" needs a row of its own
  // because it compares false with both ends of a range. --verbose takes no value, so "extra" is
  // read as an argument in its own right.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "does not exist"},
      {{"--root"}, "--root needs a value"},
      {{"--root", "/r", "--port", "65536"}, "--port"},
      {{"--root", "/r", "--port", "-1"}, "--port"},
      {{"--root", "/r", "--port", "80x"}, "--port"},
      {{"--root", "/r", "--fail-rate", "1.01"}, "--fail-rate"},
      {{"--root", "/r", "--fail-rate", "nan"}, "--fail-rate"},
      {{"--root", "/r", "--threads", "0"}, "--threads"},
      {{"--root", "/r", "--max-connections", "0"}, "--max-connections"},
      {{"--root", "/r", "--idle-timeout-ms", "0"}, "--idle-timeout-ms"},
      {{"--root", "/r", "--write-timeout-ms", "soon"}, "--write-timeout-ms"},
      {{"--root", "/r", "--event"}, "--event needs a value"},
      {{"--root", "/r", "--verbose", "extra"}, "unknown argument \"extra\""},
  };
  for (const auto& [args, message] : cases) {
    Command cmd = parseCommandLine(args, exe.path());
    EXPECT_NE(cmd.error.find(message), std::string::npos) << cmd.error;
  }
  // Printing a board needs no root.
  EXPECT_EQ(parseCommandLine({"--gen-leaderboard"}, exe.path()).error, "");
}
