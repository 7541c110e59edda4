#include "server/ContentServer.h"

#include <fnmatch.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <random>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/events/leaderboard/LeaderboardGenerator.h"
#include "server/AnalyticsCollector.h"
#include "server/EventBoards.h"
#include "server/PathGuard.h"

namespace stylora::server {
namespace fs = std::filesystem;

namespace {

const char* const kJson = "application/json";

std::string errorBody(int status, std::string_view message) {
  return nlohmann::json{{"success", "false"}, {"code", status}, {"message", std::string(message)}}.dump();
}

void answerError(httplib::Response& res, int status, std::string_view message) {
  res.status = status;
  res.set_content(errorBody(status, message), kJson);
}

std::string isoUtc(int64_t unixSeconds) {
  std::time_t t = std::time_t(unixSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S+00:00", &tm);
  return buf;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The library listens with a backlog of 5: a burst of connections overflows the accept queue and
// the dropped handshakes cost the clients 200 ms retransmits. Listening again widens it.
struct HttpServer : httplib::Server {
  void widenBacklog() {
    socket_t sock = svr_sock_;
    if (sock != INVALID_SOCKET) ::listen(sock, SOMAXCONN);
  }
};

}  // namespace

std::vector<std::string> loadServerNames(const fs::path& root, const std::optional<fs::path>& namesFile) {
  if (namesFile) {
    if (auto names = LeaderboardGenerator::readNamesFile(*namesFile)) return *names;
  } else {
    fs::path beside = root / ".." / "resources" / "names" / "display_names.json";
    std::error_code ec;
    if (fs::exists(beside, ec)) {
      if (auto names = LeaderboardGenerator::readNamesFile(beside)) return *names;
    }
  }
  eng::logWarning("No display names found; leaderboards use the ", LeaderboardGenerator::fallbackNames().size(),
                  " built-in names");
  return LeaderboardGenerator::fallbackNames();
}

struct ContentServer::Impl {
  ServerOptions& options;
  fs::path root;
  HttpServer http;
  EventBoards boards;
  AnalyticsCollector collector;

  std::mutex drillMutex;
  std::mt19937_64 drillRng;

  struct ConfigCache {
    fs::file_time_type mtime{};
    uintmax_t size = 0;
    std::string body;
    bool valid = false;
    bool broken = false;  // this version of the file did not parse (logged once)
  };
  std::mutex configMutex;
  ConfigCache config;

  Impl(ServerOptions& o, fs::path canonical, const std::vector<std::string>& names)
      : options(o),
        root(canonical),
        boards(canonical, names, o.maxEvents),
        collector(canonical, o.maxAnalyticsBytes),
        drillRng(o.seed) {}

  int64_t now() const {
    if (options.clock) return options.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  }

  // Fault drills come before any routing so every path can be made slow, down or flaky.
  bool drill(const httplib::Request& req, httplib::Response& res) {
    if (options.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options.delayMs));
    for (const std::string& glob : options.downPaths) {
      if (::fnmatch(glob.c_str(), req.path.c_str(), 0) == 0) {
        answerError(res, 503, "down for a drill");
        return true;
      }
    }
    if (options.failRate > 0) {
      std::lock_guard lock(drillMutex);
      if (std::uniform_real_distribution<double>(0.0, 1.0)(drillRng) < options.failRate) {
        static const int kStatuses[] = {500, 502, 503};
        answerError(res, kStatuses[drillRng() % 3], "failed for a drill");
        return true;
      }
    }
    return false;
  }

  void serveConfig(httplib::Response& res) {
    auto path = resolveUnderRoot(root, "config.json");
    std::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec)) return answerError(res, 404, "no remote settings");
    auto mtime = fs::last_write_time(*path, ec);
    uintmax_t size = fs::file_size(*path, ec);
    std::lock_guard lock(configMutex);
    const bool same = config.mtime == mtime && config.size == size;
    if (same && config.broken) return answerError(res, 500, "remote settings are malformed");
    if (!config.valid || !same) {
      auto text = readFileUnderRoot(root, "config.json");
      if (!text) return answerError(res, 404, "no remote settings");
      nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
      if (doc.is_discarded() || !doc.is_object()) {
        // A broken file must not look like "no settings changed" to the game.
        eng::logError("config.json is not a JSON object; /config answers 500 until it is fixed");
        config = ConfigCache{mtime, size, {}, false, true};
        return answerError(res, 500, "remote settings are malformed");
      }
      // The settings are key -> text; a value written as JSON (a record, a number) is handed on
      // as its JSON text, which is how the game reads JSON-valued settings anyway.
      nlohmann::json out = nlohmann::json::object();
      for (auto& [key, value] : doc.items()) out[key] = value.is_string() ? value.get<std::string>() : value.dump();
      config = ConfigCache{mtime, size, out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), true, false};
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_content(config.body, kJson);
  }

  void serveTime(httplib::Response& res) {
    int64_t t = now();
    res.set_header("Cache-Control", "no-store");
    res.set_content(nlohmann::json{{"unixtime", t}, {"datetime", isoUtc(t)}}.dump(), kJson);
  }

  void serveEvent(std::string_view id, httplib::Response& res) {
    auto result = boards.served(id);
    switch (result.status) {
      case EventBoards::Status::Ok:
        res.set_header("Cache-Control", "no-cache");
        res.set_content(result.body, kJson);
        return;
      case EventBoards::Status::BadId:
        return answerError(res, 404, "no such event");
      case EventBoards::Status::Full:
        return answerError(res, 503, "no room for another leaderboard");
    }
  }

  void serveFile(std::string_view relative, httplib::Response& res) {
    // Collected analytics are the players' data, not content.
    if (relative == "analytics" || startsWith(relative, "analytics/")) return answerError(res, 404, "not found");
    auto bytes = readFileUnderRoot(root, relative);
    if (!bytes) return answerError(res, 404, "not found");
    res.set_content(std::move(*bytes), contentTypeFor(relative).c_str());
  }

  void get(const httplib::Request& req, httplib::Response& res) {
    const std::string& path = req.path;
    if (path == "/config") return serveConfig(res);
    if (path == "/api/ip") return serveTime(res);
    if (startsWith(path, "/api/event/")) return serveEvent(std::string_view(path).substr(11), res);
    if (startsWith(path, "/api/") || path.empty() || path[0] != '/') return answerError(res, 404, "not found");
    serveFile(std::string_view(path).substr(1), res);
  }

  void post(const httplib::Request& req, httplib::Response& res) {
    if (req.path != "/api/analytics") return answerError(res, 405, "only GET here");
    if (!req.has_param("channel")) return answerError(res, 400, "channel missing");
    auto result = collector.append(req.get_param_value("channel"), req.body);
    if (result.status != 200) return answerError(res, result.status, result.message);
    res.set_content(nlohmann::json{{"success", "true"}, {"code", 200}, {"records", result.records}, {"duplicates", result.duplicates}}.dump(), kJson);
  }
};

ContentServer::ContentServer(ServerOptions options) : options_(std::move(options)) {}

ContentServer::~ContentServer() { stop(); }

std::string ContentServer::url() const {
  // An IPv6 literal needs brackets to be a valid URL host.
  bool v6 = options_.host.find(':') != std::string::npos;
  return eng::concat("http://", v6 ? "[" : "", options_.host, v6 ? "]" : "", ":", port_, "/");
}

bool ContentServer::start() {
  auto root = canonicalRoot(options_.root);
  if (!root) {
    eng::logError("Content root ", options_.root.string(), " is not a folder");
    return false;
  }
  names_ = loadServerNames(*root, options_.namesFile);
  impl_ = std::make_unique<Impl>(options_, *root, names_);
  Impl* impl = impl_.get();
  HttpServer& http = impl->http;

  const int threads = options_.threads > 0 ? options_.threads : 1;
  http.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
  http.set_payload_max_length(options_.maxBodyBytes);
  http.set_read_timeout(options_.readTimeoutSec, 0);
  http.set_write_timeout(options_.writeTimeoutSec, 0);
  http.set_keep_alive_max_count(1000);
  http.set_keep_alive_timeout(5);
  // The library's default also sets SO_REUSEPORT, which would let a second server share the port
  // and take half the requests; a busy port must be an error instead.
  http.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Small replies would otherwise wait out Nagle and the peer's delayed ACK (about 40 ms each).
  http.set_tcp_nodelay(true);
  http.set_default_headers({{"X-Content-Type-Options", "nosniff"}});

  http.set_pre_routing_handler([impl](const httplib::Request& req, httplib::Response& res) {
    return impl->drill(req, res) ? httplib::Server::HandlerResponse::Handled : httplib::Server::HandlerResponse::Unhandled;
  });
  const std::string any = R"([\s\S]*)";
  http.Get(any, [impl](const httplib::Request& req, httplib::Response& res) { impl->get(req, res); });
  http.Post(any, [impl](const httplib::Request& req, httplib::Response& res) { impl->post(req, res); });
  auto notAllowed = [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Allow", "GET, HEAD");
    answerError(res, 405, "only GET here");
  };
  http.Put(any, notAllowed);
  http.Patch(any, notAllowed);
  http.Delete(any, notAllowed);
  http.Options(any, notAllowed);
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) res.set_content(errorBody(res.status, res.status == 404 ? "not found" : "refused"), kJson);
  });
  http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
    std::string what = "unknown";
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    eng::logError("Request ", req.method, " ", req.path, " failed: ", what);
    answerError(res, 500, "internal error");
  });
  if (options_.verbose) {
    http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
      eng::logInfo(req.method, " ", req.path, " ", res.status, " ", res.body.size(), "B");
    });
  }

  if (options_.port == 0) {
    port_ = http.bind_to_any_port(options_.host);
  } else {
    port_ = http.bind_to_port(options_.host, options_.port) ? options_.port : -1;
  }
  if (port_ <= 0) {
    eng::logError("Cannot listen on ", options_.host, ":", options_.port);
    port_ = 0;
    impl_.reset();
    return false;
  }
  http.widenBacklog();
  thread_ = std::thread([impl] { impl->http.listen_after_bind(); });
  // stop() only reaches a server that is already accepting; wait for that so start/stop never hang.
  for (int i = 0; i < 5000 && !http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void ContentServer::stop() {
  if (impl_) impl_->http.stop();
  if (thread_.joinable()) thread_.join();
  impl_.reset();
}

}  // namespace stylora::server
