#pragma once
// Shared by the server tests: a throw-away folder, fixture files and a raw HTTP client that sends
// request targets exactly as written (no client-side encoding or clean-up).
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

class TempDir {
public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "stylora-server-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

private:
  fs::path path_;
};

inline void writeFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct RawReply {
  int status = 0;
  std::string head;
  std::string body;
};

// One request over a fresh connection; `target` goes on the request line untouched.
inline RawReply rawRequest(int port, const std::string& method, const std::string& target, const std::string& body = "") {
  RawReply reply;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return reply;
  }
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!body.empty() || method == "POST") request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  request += "\r\n" + body;
  size_t sent = 0;
  while (sent < request.size()) {
    ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += size_t(n);
  }
  // Reads to the end of the body (Content-Length) or of the connection, whichever comes first:
  // after a malformed request the server may keep the connection open.
  std::string all;
  char buf[65536];
  while (true) {
    size_t split = all.find("\r\n\r\n");
    if (split != std::string::npos) {
      size_t at = all.find("Content-Length: ");
      if (at != std::string::npos && at < split) {
        size_t length = std::strtoul(all.c_str() + at + 16, nullptr, 10);
        if (all.size() >= split + 4 + length) break;
      }
    }
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    all.append(buf, size_t(n));
  }
  ::close(fd);
  size_t split = all.find("\r\n\r\n");
  reply.head = all.substr(0, split);
  if (split != std::string::npos) reply.body = all.substr(split + 4);
  if (all.size() > 12 && all.compare(0, 5, "HTTP/") == 0) reply.status = std::atoi(all.c_str() + 9);
  return reply;
}


// A raw connection kept open across requests, for keep-alive, slow-client and deadline cases.
class RawConnection {
public:
  // `receiveBuffer` > 0 shrinks the socket's receive buffer (a client that reads slowly).
  explicit RawConnection(int port, int receiveBuffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }

  bool send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += size_t(n);
    }
    return true;
  }

  // One reply: the head and a body of Content-Length bytes (none when `noBody`, as for HEAD).
  // Status 0 when the connection ends or `timeoutMs` passes first.
  RawReply read(bool noBody = false, int timeoutMs = 5000) {
    RawReply reply;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      size_t split = pending_.find("\r\n\r\n");
      if (split != std::string::npos) {
        std::string head = pending_.substr(0, split);
        size_t length = 0;
        std::smatch m;
        static const std::regex re("\r\nContent-Length: (\\d+)", std::regex::icase);
        if (!noBody && std::regex_search(head, m, re)) length = std::stoul(m[1]);
        if (head.compare(0, 12, "HTTP/1.1 304") == 0) length = 0;
        if (pending_.size() >= split + 4 + length) {
          reply.head = head;
          reply.body = pending_.substr(split + 4, length);
          reply.status = std::atoi(head.c_str() + 9);
          pending_.erase(0, split + 4 + length);
          return reply;
        }
      }
      if (!receive(until)) return reply;
    }
  }

  // True when the server closes the connection (end of stream or reset) within `timeoutMs`;
  // whatever arrives meanwhile is kept for read().
  bool closedWithin(int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (receive(until)) {
    }
    return ended_;
  }

  // True when the server reset the connection or shut its side, without reading what is queued.
  bool hungUpWithin(int timeoutMs) {
    pollfd p{fd_, POLLRDHUP, 0};
    return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
  }

  // Reads everything until the server closes; the bytes received.
  std::string readToEnd(int timeoutMs = 10000) {
    closedWithin(timeoutMs);
    return std::exchange(pending_, std::string());
  }

  int fd() const { return fd_; }

private:
  // False once the connection ended or the time is up.
  bool receive(std::chrono::steady_clock::time_point until) {
    if (fd_ < 0 || ended_) return false;
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, left < 0 ? 0 : left) <= 0) return false;
    char buf[65536];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    pending_.append(buf, size_t(n));
    return true;
  }

  int fd_ = -1;
  bool ended_ = false;
  std::string pending_;
};

inline std::string getRequest(const std::string& target, const std::string& extraHeaders = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

// The value of one header in a reply head ("" when absent).
inline std::string headerOf(const std::string& head, const std::string& name) {
  std::string lowerHead = head, lowerName = name;
  for (auto& c : lowerHead) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (auto& c : lowerName) c = char(std::tolower(static_cast<unsigned char>(c)));
  size_t at = lowerHead.find("\r\n" + lowerName + ": ");
  if (at == std::string::npos) return "";
  at += name.size() + 4;
  return head.substr(at, head.find("\r\n", at) - at);
}

// The real stylora-server binary, started the way scripts start it: read the "listening on" line,
// stop it with SIGTERM.
inline const std::string kBinary = STYLORA_BINARY_DIR "/stylora-server";

struct Child {
  pid_t pid = -1;
  int out = -1;
  std::string firstLine;

  ~Child() { stop(); }

  // Waits at most `seconds` for the first stdout line.
  bool start(const std::vector<std::string>& args, int seconds = 10) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, STDERR_FILENO);
      ::close(fds[0]);
      std::vector<char*> argv{const_cast<char*>(kBinary.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(kBinary.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    out = fds[0];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (firstLine.find('\n') == std::string::npos) {
      int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      pollfd p{out, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, left) <= 0) return false;
      char buf[256];
      ssize_t n = ::read(out, buf, sizeof buf);
      if (n <= 0) return false;
      firstLine.append(buf, size_t(n));
    }
    firstLine.resize(firstLine.find('\n'));
    return true;
  }

  // Everything the child printed until it exits (for one-shot commands).
  std::string readAll() {
    std::string all = firstLine;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(out, buf, sizeof buf)) > 0) all.append(buf, size_t(n));
    return all;
  }

  int stop() {
    int status = -1;
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, &status, 0);
      pid = -1;
    }
    if (out >= 0) ::close(out);
    out = -1;
    return status;
  }

  int wait() {
    int status = -1;
    if (pid > 0) ::waitpid(pid, &status, 0);
    pid = -1;
    return status;
  }
};

inline int portOf(const std::string& line) {
  std::smatch m;
  static const std::regex re(R"(^listening on http://127\.0\.0\.1:(\d+)/$)");
  return std::regex_match(line, m, re) ? std::stoi(m[1]) : 0;
}

}  // namespace testsupport
