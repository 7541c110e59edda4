#pragma once
// The game's HTTP client: every transfer runs on one worker thread (libcurl multi), and every
// completion is posted to the main thread, so callbacks run inside the frame loop
// (eng::runMainThreadTasks) and game code never locks.
//
// A failed request (status >= 400, time-out, connection error, size cap, offline, cancelled by
// shutdown) reports ok == false; the reason goes to the debug log. Callers treat a failure as
// "no text" / "no picture" and keep their previous state.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace eng {

struct HttpResponse {
  bool ok = false;
  int status = 0;           // HTTP status, 0 when no reply arrived
  std::string body;         // the reply body (text or bytes)
  std::string error;        // why it failed; empty on success
};

using HttpCallback = std::function<void(const HttpResponse&)>;

struct HttpOptions {
  // Whole-transfer time-out. Pictures on a slow phone line still fit in 30 s.
  long timeoutMs = 30000;
  long connectTimeoutMs = 10000;
  // Larger replies fail: a misbehaving server must not fill the device's memory.
  std::size_t maxBytes = 32u * 1024u * 1024u;
  std::vector<std::string> headers;  // "Name: value"
};

// Identifies one request; 0 is never a valid request.
using HttpRequestId = std::uint64_t;

// Ties requests to an owner's lifetime: when the owner goes away (or cancelAll is called), every
// request made through it is cancelled and its callback never runs. Main thread only. The owner
// may outlive the client and the client may outlive the owner.
class HttpOwner {
public:
  HttpOwner() = default;
  ~HttpOwner() { cancelAll(); }
  HttpOwner(const HttpOwner&) = delete;
  HttpOwner& operator=(const HttpOwner&) = delete;
  void cancelAll();

private:
  friend class HttpClient;
  void add(const std::shared_ptr<std::atomic<bool>>& cancelFlag);
  std::vector<std::weak_ptr<std::atomic<bool>>> flags_;
};

class HttpClient {
public:
  HttpClient();
  ~HttpClient();  // cancels everything still running and joins the worker
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  HttpRequestId get(std::string url, HttpCallback callback, HttpOptions options = {},
                    HttpOwner* owner = nullptr);
  HttpRequestId post(std::string url, std::string body, std::string contentType, HttpCallback callback,
                     HttpOptions options = {}, HttpOwner* owner = nullptr);

  // Conveniences matching how content is used: the body as text (empty on failure) or as bytes.
  HttpRequestId getText(std::string url, std::function<void(bool ok, std::string text)> callback,
                        HttpOptions options = {}, HttpOwner* owner = nullptr);
  HttpRequestId getBytes(std::string url, std::function<void(bool ok, std::vector<std::uint8_t> bytes)> callback,
                         HttpOptions options = {}, HttpOwner* owner = nullptr);

  // The callback of a cancelled request never runs, even when its completion is already queued.
  // Main thread only (the thread that runs the callbacks).
  void cancel(HttpRequestId id);
  // A request tied to a Node: node.destroyListeners.add([id](Node&) { eng::http().cancel(id); }).

  // "The device has a network". Offline (the app's --offline switch, tests) makes it false and
  // makes every request fail at once; failures are still delivered on the main thread.
  bool hasNetwork() const { return !offline_.load(); }
  void setOffline(bool offline) { offline_.store(offline); }
  bool offline() const { return offline_.load(); }

  // Requests started and not yet finished or cancelled (tests, shutdown diagnostics).
  std::size_t activeCount() const;

  // Joins the worker; requests still running fail silently (their callbacks never run).
  // Called by the destructor; safe to call twice.
  void shutdown();

private:
  struct Request;
  HttpRequestId start(std::string method, std::string url, std::string body, std::string contentType,
                      HttpCallback callback, HttpOptions options, HttpOwner* owner);
  void finish(Request& req, HttpResponse response, bool immediate = false);
  void workerLoop();

  std::atomic<bool> offline_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> nextId_{1};
  // Cleared when the client goes away, so completions already queued never call back.
  std::shared_ptr<std::atomic<bool>> alive_;

  mutable std::mutex mutex_;
  std::deque<std::shared_ptr<Request>> incoming_;                       // not yet handed to curl
  std::unordered_map<HttpRequestId, std::shared_ptr<Request>> live_;    // started, not finished
  // Finished requests whose completion still waits in the main-thread queue.
  std::unordered_map<HttpRequestId, std::weak_ptr<std::atomic<bool>>> pendingFlags_;
  void startWorker();
  void* multi_ = nullptr;  // CURLM*; made with the worker by the first request
  std::thread worker_;
  bool joined_ = false;
};

// The client the game uses; created on first use. shutdownHttp() joins its worker and drops it
// (on quit; a later http() starts a fresh one).
HttpClient& http();
void shutdownHttp();

// Text form of a query value (percent-encoding), for URLs built from outside input.
std::string urlEncode(std::string_view text);

}  // namespace eng
