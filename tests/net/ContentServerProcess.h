#pragma once
// The real stylora-server, started on a free loopback port over a throw-away root, the way the
// game's scripts start it: its first stdout line names the address.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class ContentServerProcess {
public:
  static std::string binary() { return STYLORA_BINARY_DIR "/stylora-server"; }
  static bool available() { return ::access(binary().c_str(), X_OK) == 0; }

  ~ContentServerProcess() { stop(); }

  // True once the server printed "listening on http://HOST:PORT/" (within a few seconds).
  // `extraArgs` are further flags (the fault drills: "--delay-ms", "1500", "--down-paths", "/x/*").
  bool start(const std::filesystem::path& root, const std::vector<std::string>& extraArgs = {}) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, STDERR_FILENO);
      ::close(fds[0]);
      std::string bin = binary(), rootArg = root.string();
      std::vector<const char*> argv = {bin.c_str(), "--root", rootArg.c_str(), "--host", "127.0.0.1", "--port", "0"};
      for (const auto& a : extraArgs) argv.push_back(a.c_str());
      argv.push_back(nullptr);
      ::execv(bin.c_str(), const_cast<char* const*>(argv.data()));
      ::_exit(127);
    }
    ::close(fds[1]);
    out_ = fds[0];
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[256];
      ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) return false;
      line.append(buf, static_cast<size_t>(n));
    }
    auto at = line.find("http://");
    if (at == std::string::npos) return false;
    auto end = line.find_first_of(" \n", at);
    base_ = line.substr(at, end - at);
    return true;
  }

  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    if (out_ >= 0) ::close(out_);
    out_ = -1;
  }

  // "http://127.0.0.1:PORT/"
  const std::string& base() const { return base_; }

private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string base_;
};

}  // namespace testing_support
