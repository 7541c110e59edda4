#pragma once
// stylora-server: serves the game's content from one root folder.
//   GET  /export/<file>               data files from ROOT/export/
//   GET  /<content path>              pictures and other files under ROOT (not ROOT/analytics/)
//   GET  /api/event/<id>              the event's leaderboard (generated once, stored in ROOT/events/)
//   GET  /api/ip                      the time: {"unixtime": seconds, "datetime": ISO 8601 UTC}
//   GET  /config                      ROOT/config.json as an object of key -> text
//   POST /api/analytics?channel=NAME  appends the JSON body to ROOT/analytics/NAME.jsonl
// Anything refused or missing is a 404; only GET (and HEAD) reach content.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stylora::server {

struct ServerOptions {
  std::filesystem::path root;
  std::string host = "127.0.0.1";
  int port = 0;  // 0 picks a free port
  std::optional<std::filesystem::path> namesFile;

  // Fault drills.
  int delayMs = 0;                     // every response waits this long
  double failRate = 0.0;               // share of requests answered with a 5xx, drawn from `seed`
  uint64_t seed = 1;
  std::vector<std::string> downPaths;  // globs over the request path ("/export/*"); matches answer 503

  size_t maxBodyBytes = size_t(1) << 20;
  size_t maxEvents = 10000;
  size_t maxAnalyticsBytes = size_t(256) << 20;  // per channel file
  int threads = 2;  // event loops; disk writes run on a pool of their own
  // Deadlines per connection (see HttpCore.h) and the cap on open connections.
  int headerTimeoutMs = 10000;
  int bodyTimeoutMs = 30000;
  int idleTimeoutMs = 5000;
  int writeTimeoutMs = 10000;
  size_t maxConnections = 10000;
  // Files up to this size are served from memory, all together up to the budget; larger ones are
  // streamed from disk.
  size_t heldFileBytes = size_t(1) << 20;
  size_t heldBudgetBytes = size_t(256) << 20;
  bool verbose = false;  // one stderr line per request (path only, never the query)

  // Unix seconds for /api/ip; the system clock when empty.
  std::function<int64_t()> clock;
};

class ContentServer {
public:
  explicit ContentServer(ServerOptions options);
  ~ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // Binds and serves on background threads. False, with a log line, when the root is not a
  // folder or the address cannot be bound.
  bool start();
  // Stops accepting and closes idle connections at once; requests in flight get up to 2 s.
  void stop();

  int port() const { return port_; }
  const std::string& host() const { return options_.host; }
  // "http://HOST:PORT/"
  std::string url() const;

  // The names the leaderboards are generated from (after the file/fallback choice).
  const std::vector<std::string>& names() const { return names_; }

  struct Impl;

private:
  ServerOptions options_;
  std::vector<std::string> names_;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

// The display names for leaderboards: the --names file, else ROOT/../resources/names/display_names.json,
// else the built-in list (each step that fails is logged).
std::vector<std::string> loadServerNames(const std::filesystem::path& root, const std::optional<std::filesystem::path>& namesFile);

}  // namespace stylora::server
