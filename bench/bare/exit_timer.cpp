// How long a program takes to be gone once it says it is done: runs COMMAND several times, notes
// when a line holding MARKER arrives on its stderr and when the process has been reaped, and
// prints the median, minimum and maximum of the gap. For the game, the marker is the line it logs
// after its last frame ("quits after"), so the figure is the whole way out as its parent sees it:
// the scene torn down, SDL shut, the process ended by the kernel.
//
//   build/bench/exit_timer [-n RUNS] MARKER -- COMMAND [ARGS...]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One run: milliseconds from the marker line to the reaped process, or -1 when no line had it.
double once(const std::string& marker, char** argv) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    execvp(argv[0], argv);
    _exit(127);
  }
  close(fds[1]);
  std::string pending;
  Clock::time_point seen{};
  bool found = false;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
    auto now = Clock::now();
    pending.append(buf, size_t(n));
    if (!found && pending.find(marker) != std::string::npos) {
      found = true;
      seen = now;
    }
    if (pending.size() > 65536) pending.erase(0, pending.size() - marker.size());
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  auto end = Clock::now();
  if (!found) return -1;
  return std::chrono::duration<double, std::milli>(end - seen).count();
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 11, i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "-n") == 0) {
    runs = std::max(1, std::atoi(argv[i + 1]));
    i += 2;
  }
  if (i + 2 >= argc || std::strcmp(argv[i + 1], "--") != 0) {
    std::fprintf(stderr, "usage: exit_timer [-n RUNS] MARKER -- COMMAND [ARGS...]\n");
    return 64;
  }
  std::string marker = argv[i];
  char** command = argv + i + 2;
  once(marker, command);  // warm-up: the files it reads are in the page cache afterwards
  std::vector<double> ms;
  for (int r = 0; r < runs; ++r) {
    double t = once(marker, command);
    if (t < 0) {
      std::fprintf(stderr, "exit_timer: no line with \"%s\" on the command's stderr\n", marker.c_str());
      return 1;
    }
    ms.push_back(t);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("exit after \"%s\": median %.2f ms, min %.2f, max %.2f (%d runs)\n", marker.c_str(), ms[ms.size() / 2],
              ms.front(), ms.back(), runs);
  return 0;
}
