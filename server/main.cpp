// stylora-server: the game's content server (see ContentServer.h for the routes).
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/events/leaderboard/EventLeaderboard.h"
#include "game/events/leaderboard/LeaderboardGenerator.h"
#include "server/CommandLine.h"
#include "server/ContentServer.h"

namespace fs = std::filesystem;
using namespace stylora;
using namespace stylora::server;

namespace {
fs::path exeDir(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0, ec);
  return self.parent_path();
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  Command cmd = parseCommandLine(args, exeDir(argv[0]));
  if (cmd.mode == Command::Mode::Help) {
    std::fputs(usageText(), stdout);
    return 0;
  }
  if (!cmd.error.empty()) {
    std::fprintf(stderr, "stylora-server: %s\n%s", cmd.error.c_str(), usageText());
    return 2;
  }

  if (cmd.mode == Command::Mode::GenLeaderboard) {
    LeaderboardGenerator generator(loadServerNames(cmd.options.root, cmd.options.namesFile),
                                   LeaderboardGenerator::defaultAvatars());
    eng::Random rng(cmd.seedGiven ? cmd.options.seed : std::random_device{}());
    std::cout << toJson(generator.Generate(generator._numday, generator._maxScoreInDay, rng)) << std::endl;
    return 0;
  }

  // Threads the server starts inherit this mask, so only sigwait below sees the stop signals.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  // Every connection is a descriptor; the usual soft limit of 1024 would cap the server far below
  // --max-connections.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }

  ContentServer server(cmd.options);
  if (!server.start()) return 1;
  std::printf("listening on %s\n", server.url().c_str());
  std::fflush(stdout);

  int sig = 0;
  sigwait(&stopSignals, &sig);
  eng::logInfo("Stopping on signal ", sig);
  server.stop();
  return 0;
}
