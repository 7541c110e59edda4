#pragma once
// A cpp-httplib server on 127.0.0.1 and a free port, running on its own thread for one test.
// "Slow" routes wait on release() instead of a timer, so no test depends on wall-clock sleeps.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/MainThread.h"

namespace testing_support {

class LoopbackServer {
public:
  LoopbackServer() {
    server_.set_keep_alive_timeout(1);  // stop() waits for idle keep-alive connections
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~LoopbackServer() { stop(); }

  httplib::Server& server() { return server_; }
  int port() const { return port_; }
  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Blocks the calling handler until release() (bounded, so a broken test cannot hang).
  void holdUntilReleased() {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }

  void stop() {
    release();
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }

private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool released_ = false;
};

// Runs main-thread tasks until done() holds or the bound passes; true when done.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
  auto until = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < until) {
    eng::runMainThreadTasks();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  eng::runMainThreadTasks();
  return done();
}

}  // namespace testing_support
