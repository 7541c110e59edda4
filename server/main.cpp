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
#include "server/EventBoards.h"
#include "server/PathGuard.h"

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

  if (cmd.mode == Command::Mode::GenLeaderboard && cmd.eventId) {
    // The event's board exactly as GET /api/event/ID answers it, for serving boards as static
    // files: with a root, the stored board wins and a new one is stored, so a server over the same
    // root answers the same bytes.
    auto id = EventBoards::normaliseId(*cmd.eventId);
    if (!id) {
      std::fprintf(stderr, "stylora-server: --event takes an event id (digits, up to 2147483647), not \"%s\"\n",
                   cmd.eventId->c_str());
      return 2;
    }
    auto root = canonicalRoot(cmd.options.root);
    auto names = loadServerNames(root ? *root : cmd.options.root, cmd.options.namesFile);
    std::string body;
    if (root) {
      EventBoards boards(*root, names, cmd.options.maxEvents);
      auto result = boards.served(*id);
      if (result.status != EventBoards::Status::Ok) {
        std::fprintf(stderr, "stylora-server: no room for another leaderboard under %s\n", root->c_str());
        return 1;
      }
      body = std::move(result.body);
    } else {
      body = EventBoards::generate(names, *id);
    }
    std::fwrite(body.data(), 1, body.size(), stdout);
    return 0;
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
