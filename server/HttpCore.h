#pragma once
// The content server's HTTP layer: a few event-loop threads (Boost.Asio) that each own their
// connections, Boost.Beast's parser for requests, and our own response writer. No connection ever
// holds a thread: a client that sends half a request, nothing at all, or one header line a second
// costs a socket and a few hundred bytes until its deadline cuts it.
//
// Deadlines per connection: the request line and headers (from the first byte, or from the accept
// for a new connection), the body, the wait for the next request on a kept-alive connection, and
// the write (no progress for that long). Open connections are capped; at the cap the connection
// that has waited longest for its next request is dropped to make room.
//
// Handlers are plain functions returning a Reply. Those the router marks as blocking (disk writes,
// fsync) run on a small separate pool so the event loops never wait on the disk.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stylora::server {

struct HttpLimits {
  int headerTimeoutMs = 10000;  // request line and headers
  int bodyTimeoutMs = 30000;    // the whole body
  int idleTimeoutMs = 5000;     // a kept-alive connection waiting for its next request
  int writeTimeoutMs = 10000;   // a reply that makes no progress for this long
  size_t maxConnections = 10000;
  size_t maxBodyBytes = size_t(1) << 20;
  size_t maxHeaderBytes = 16384;  // request line and headers together
  size_t maxTargetBytes = 8192;
  int keepAliveMaxRequests = 1000;
  int threads = 2;          // event loops
  int blockingThreads = 4;  // for handlers that touch the disk
  int stopGraceMs = 2000;   // how long a stop lets requests in flight finish
  int responseDelayMs = 0;  // holds every reply (a fault drill); never blocks a thread
  bool verbose = false;     // one log line per request: method, path (never the query), status, size
};

struct HttpRequest {
  std::string method;  // as sent, e.g. "GET"
  std::string path;    // percent-decoded once, without the query
  std::vector<std::pair<std::string, std::string>> params;  // the query, decoded ('+' is a space)
  std::string ifNoneMatch;
  std::string ifModifiedSince;
  std::string acceptEncoding;
  std::string body;

  bool isHead() const { return method == "HEAD"; }
  std::optional<std::string> param(std::string_view name) const;
};

struct HttpReply {
  int status = 200;
  std::string contentType;  // none when empty
  std::vector<std::pair<std::string, std::string>> headers;
  std::shared_ptr<const std::string> body;  // shared so files held in memory are never copied
  // A file sent from an open descriptor instead of `body` (the core closes it).
  int fileFd = -1;
  uint64_t fileSize = 0;

  HttpReply() = default;
  HttpReply(HttpReply&& other) noexcept;
  HttpReply& operator=(HttpReply&& other) noexcept;
  HttpReply(const HttpReply&) = delete;
  HttpReply& operator=(const HttpReply&) = delete;
  ~HttpReply();

  void setBody(std::string bytes, std::string type);
  size_t bodySize() const { return fileFd >= 0 ? size_t(fileSize) : (body ? body->size() : 0); }
};

struct HttpRoutes {
  std::function<HttpReply(const HttpRequest&)> handle;
  // True for requests whose handler may wait on the disk; they run on the blocking pool.
  std::function<bool(const HttpRequest&)> blocking;
  // The reply for refusals the core makes itself (400, 413, 431, 500).
  std::function<HttpReply(int status, std::string_view message)> error;
};

class HttpCore {
public:
  HttpCore(HttpLimits limits, HttpRoutes routes);
  ~HttpCore();
  HttpCore(const HttpCore&) = delete;
  HttpCore& operator=(const HttpCore&) = delete;

  // Binds and listens (port 0: a free one). False, with a log line, when the address cannot be used.
  bool listen(const std::string& host, int port);
  int port() const;
  // Starts the event loops.
  void run();
  // Stops accepting, closes connections that are waiting or still sending their request, lets
  // requests in flight finish (at most stopGraceMs), then closes everything. Safe to call twice.
  void stop();

  size_t openConnections() const;

  struct Impl;

private:
  std::unique_ptr<Impl> impl_;
};

// Helpers the router shares with the core.
std::string httpDate(int64_t unixSeconds);
std::optional<int64_t> parseHttpDate(std::string_view text);
// Whether an Accept-Encoding value accepts gzip (a q of 0 refuses it).
bool acceptsGzip(std::string_view acceptEncoding);
std::string percentDecode(std::string_view text, bool plusIsSpace);

}  // namespace stylora::server
