/*
 * Answers HTTP requests for content files, remote settings, the time, event leaderboards and
 * analytics uploads. Starting the server resolves the content root, builds an Impl that owns the
 * stores and gives HttpCore callbacks into it. Each request first passes the fault drills, then is
 * routed by method and, for reads, by path. The settings cache and the drills' random generator
 * have a mutex each, so requests handled at the same time do not clash. The callbacks hold a bare
 * pointer to the Impl, so HttpCore is stopped before the Impl is destroyed.
 */
#include "server/ContentServer.h"

#include <fnmatch.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/events/leaderboard/LeaderboardGenerator.h"
#include "server/AnalyticsCollector.h"
#include "server/EventBoards.h"
#include "server/FileCache.h"
#include "server/HttpCore.h"
#include "server/PathGuard.h"

namespace stylora::server {
namespace fs = std::filesystem;

namespace {

const char* const kJson = "application/json";
// Dynamic JSON replies smaller than this go out as they are.
constexpr size_t kGzipDynamicFrom = 1024;

// success is sent as text, not as a JSON boolean, both here and in the reply to an upload;
// changing its type would break a client that reads text.
std::string errorBody(int status, std::string_view message) {
  return nlohmann::json{{"success", "false"}, {"code", status}, {"message", std::string(message)}}.dump();
}

HttpReply errorReply(int status, std::string_view message) {
  HttpReply r;
  r.status = status;
  r.setBody(errorBody(status, message), kJson);
  return r;
}

// A null cacheControl leaves the header out. If compression fails, the plain body is sent instead.
HttpReply jsonReply(const HttpRequest& req, std::string body, const char* cacheControl) {
  HttpReply r;
  if (cacheControl) r.headers.emplace_back("Cache-Control", cacheControl);
  if (body.size() >= kGzipDynamicFrom) {
    // Sent even with a plain body, so that a shared cache does not give one client's encoding to
    // another that cannot read it.
    r.headers.emplace_back("Vary", "Accept-Encoding");
    if (acceptsGzip(req.acceptEncoding)) {
      if (auto packed = gzipBytes(body)) {
        r.headers.emplace_back("Content-Encoding", "gzip");
        r.setBody(std::move(*packed), kJson);
        return r;
      }
    }
  }
  r.setBody(std::move(body), kJson);
  return r;
}

// The offset is fixed text because gmtime_r breaks the time down in UTC: 0 gives
// 1970-01-01T00:00:00+00:00. Unlike gmtime it fills the caller's tm, not a shared one.
std::string isoUtc(int64_t unixSeconds) {
  std::time_t t = std::time_t(unixSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S+00:00", &tm);
  return buf;
}

// substr stops at the end of s, so a text shorter than the prefix just compares unequal.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// If-None-Match: "*" or a list of tags; weak ones compare by their opaque part.
bool tagListMatches(std::string_view list, std::string_view a, std::string_view b) {
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view tag = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    while (!tag.empty() && (tag.front() == ' ' || tag.front() == '\t')) tag.remove_prefix(1);
    while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t')) tag.remove_suffix(1);
    if (tag == "*") return true;
    if (startsWith(tag, "W/")) tag.remove_prefix(2);
    // b is empty when a file has no gzip copy, so an empty tag, as from a stray comma, must not
    // count as a match.
    if (!tag.empty() && (tag == a || tag == b)) return true;
  }
  return false;
}

// The gzip copy of a file is another representation, so it has its own tag.
std::string gzipTag(const std::string& etag) { return etag.substr(0, etag.size() - 1) + "-gz\""; }

}  // namespace

// If namesFile is given but cannot be read, the built-in names are used; the file beside the root
// is tried only when none was given.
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

// Holds what the request handlers share while the server runs. options refers to the
// ContentServer's own copy, so an Impl must not outlive its server.
struct ContentServer::Impl {
  ServerOptions& options;
  fs::path root;
  EventBoards boards;
  AnalyticsCollector collector;
  FileCache files;
  std::unique_ptr<HttpCore> http;

  std::mutex drillMutex;
  std::mt19937_64 drillRng;

  // The modification time and size together identify the version of the file that body or broken
  // describes.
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
        files(canonical, o.heldFileBytes, o.heldBudgetBytes),
        drillRng(o.seed) {}

  // A clock set in the options replaces the system's, so the served time can be controlled.
  int64_t now() const {
    if (options.clock) return options.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  }

  // Fault drills come before any routing so every path can be made down or flaky (the delay is
  // the HTTP layer's: it holds a reply without holding a thread).
  std::optional<HttpReply> drill(const HttpRequest& req) {
    for (const std::string& glob : options.downPaths) {
      if (::fnmatch(glob.c_str(), req.path.c_str(), 0) == 0) return errorReply(503, "down for a drill");
    }
    if (options.failRate > 0) {
      // Each draw changes the generator's state, hence the lock. The same seed and the same order
      // of requests give the same failures.
      std::lock_guard lock(drillMutex);
      // The draw lies from 0 up to but not including 1, so a rate of 1 fails every request and
      // 0.25 about one in four.
      if (std::uniform_real_distribution<double>(0.0, 1.0)(drillRng) < options.failRate) {
        static const int kStatuses[] = {500, 502, 503};
        return errorReply(kStatuses[drillRng() % 3], "failed for a drill");
      }
    }
    return std::nullopt;
  }

  // Parses the file again only when its time or size has changed; otherwise the reply comes from
  // the cached text.
  HttpReply serveConfig(const HttpRequest& req) {
    auto path = resolveUnderRoot(root, "config.json");
    std::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec)) return errorReply(404, "no remote settings");
    auto mtime = fs::last_write_time(*path, ec);
    uintmax_t size = fs::file_size(*path, ec);
    std::string body;
    {
      // Held while the file is read and parsed, so requests arriving together after a change parse
      // it once. The body is copied out before the lock ends, which leaves compression outside it.
      std::lock_guard lock(configMutex);
      const bool same = config.mtime == mtime && config.size == size;
      if (same && config.broken) return errorReply(500, "remote settings are malformed");
      // valid is false until a first good parse, so the starting values of the cache are not
      // mistaken for a known file.
      if (!config.valid || !same) {
        auto text = readFileUnderRoot(root, "config.json");
        if (!text) return errorReply(404, "no remote settings");
        nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
          // A broken file must not look like "no settings changed" to the game.
          eng::logError("config.json is not a JSON object; /config answers 500 until it is fixed");
          config = ConfigCache{mtime, size, {}, false, true};
          return errorReply(500, "remote settings are malformed");
        }
        // The settings are key -> text; a value written as JSON (a record, a number) is handed on
        // as its JSON text, which is how the game reads JSON-valued settings anyway.
        nlohmann::json out = nlohmann::json::object();
        // For example {"lives": 5, "name": "a"} becomes {"lives": "5", "name": "a"}.
        for (auto& [key, value] : doc.items()) out[key] = value.is_string() ? value.get<std::string>() : value.dump();
        config = ConfigCache{mtime, size, out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), true, false};
      }
      body = config.body;
    }
    return jsonReply(req, std::move(body), "no-cache");
  }

  HttpReply serveTime(const HttpRequest& req) {
    // Read once so that both fields give the same moment; no-store keeps caches from answering
    // with an old one.
    int64_t t = now();
    return jsonReply(req, nlohmann::json{{"unixtime", t}, {"datetime", isoUtc(t)}}.dump(), "no-store");
  }

  HttpReply serveEvent(const HttpRequest& req, std::string_view id) {
    auto result = boards.served(id);
    switch (result.status) {
      case EventBoards::Status::Ok:
        return jsonReply(req, std::move(result.body), "no-cache");
      case EventBoards::Status::BadId:
        return errorReply(404, "no such event");
      case EventBoards::Status::Full:
        return errorReply(503, "no room for another leaderboard");
    }
    // Reached only for a status outside the three cases above.
    return errorReply(500, "internal error");
  }

  HttpReply serveFile(const HttpRequest& req, std::string_view relative) {
    // Collected analytics are the players' data, not content.
    if (relative == "analytics" || startsWith(relative, "analytics/")) return errorReply(404, "not found");
    auto found = files.find(relative);
    if (!found) return errorReply(404, "not found");
    const FileVersion& v = *found->version;
    HttpReply r;
    r.fileFd = found->fd;  // owned by the reply from here on, whatever it becomes
    const bool gzipOffered = v.gzipped != nullptr;
    const bool gzip = gzipOffered && acceptsGzip(req.acceptEncoding);
    // Turns "5f" into "5f-gz", so a client's tag tells which of the two forms it holds.
    const std::string gzTag = gzipOffered ? gzipTag(v.etag) : std::string();
    r.headers.emplace_back("ETag", gzip ? gzTag : v.etag);
    r.headers.emplace_back("Last-Modified", v.lastModified);
    if (gzipOffered) r.headers.emplace_back("Vary", "Accept-Encoding");

    // A device re-checking a file it holds gets a few bytes back.
    bool notModified = false;
    // If-None-Match comes first and, when present, the date is ignored, as HTTP asks. Either tag
    // counts, whichever form would be sent now.
    if (!req.ifNoneMatch.empty()) {
      notModified = tagListMatches(req.ifNoneMatch, v.etag, gzTag);
    } else if (!req.ifModifiedSince.empty()) {
      auto since = parseHttpDate(req.ifModifiedSince);
      // A date that cannot be parsed leaves since empty, and the whole file is sent.
      notModified = since && v.mtimeSeconds <= *since;
    }
    if (notModified) {
      r.status = 304;
      return r;
    }
    r.contentType = v.contentType;
    // The body comes from the gzip copy, else from the bytes held in memory. With neither, the
    // reply carries the open descriptor and the size to send from it.
    if (gzip) {
      r.headers.emplace_back("Content-Encoding", "gzip");
      r.body = v.gzipped;
    } else if (v.bytes) {
      r.body = v.bytes;
    } else {
      r.fileSize = v.size;
    }
    return r;
  }

  HttpReply get(const HttpRequest& req) {
    const std::string& path = req.path;
    if (path == "/config") return serveConfig(req);
    if (path == "/api/ip") return serveTime(req);
    // Has to come before the general /api/ refusal below, which would swallow it. 11 is the length
    // of /api/event/, so /api/event/42 passes on 42.
    if (startsWith(path, "/api/event/")) return serveEvent(req, std::string_view(path).substr(11));
    // The test of the first character also guards the substr(1) below, which drops the leading
    // slash.
    if (startsWith(path, "/api/") || path.empty() || path[0] != '/') return errorReply(404, "not found");
    return serveFile(req, std::string_view(path).substr(1));
  }

  HttpReply post(const HttpRequest& req) {
    if (req.path != "/api/analytics") return errorReply(405, "only GET here");
    auto channel = req.param("channel");
    if (!channel) return errorReply(400, "channel missing");
    auto result = collector.append(*channel, req.body);
    // append picks the HTTP status itself, such as 507 for a full channel, and it is passed on
    // unchanged.
    if (result.status != 200) return errorReply(result.status, result.message);
    HttpReply r;
    r.setBody(nlohmann::json{{"success", "true"}, {"code", 200}, {"records", result.records}, {"duplicates", result.duplicates}}.dump(),
              kJson);
    return r;
  }

  HttpReply handle(const HttpRequest& req) {
    // Runs before the method is looked at, so uploads are drilled as well as reads.
    if (auto refused = drill(req)) return std::move(*refused);
    // HEAD is routed like GET, so its status and headers are worked out the same way.
    if (req.method == "GET" || req.method == "HEAD") return get(req);
    if (req.method == "POST") return post(req);
    HttpReply r = errorReply(405, "only GET here");
    r.headers.emplace_back("Allow", "GET, HEAD");
    return r;
  }

  // Uploads are synced to disk and new boards are written: neither may hold an event loop.
  static bool blocking(const HttpRequest& req) { return req.method == "POST" || startsWith(req.path, "/api/event/"); }
};

ContentServer::ContentServer(ServerOptions options) : options_(std::move(options)) {}

ContentServer::~ContentServer() { stop(); }

std::string ContentServer::url() const {
  // An IPv6 literal needs brackets to be a valid URL host.
  bool v6 = options_.host.find(':') != std::string::npos;
  return eng::concat("http://", v6 ? "[" : "", options_.host, v6 ? "]" : "", ":", port_, "/");
}

// Returns false when the root is not a folder or the address cannot be listened on; in the second
// case the new Impl is dropped again.
bool ContentServer::start() {
  auto root = canonicalRoot(options_.root);
  if (!root) {
    eng::logError("Content root ", options_.root.string(), " is not a folder");
    return false;
  }
  names_ = loadServerNames(*root, options_.namesFile);
  impl_ = std::make_unique<Impl>(options_, *root, names_);
  Impl* impl = impl_.get();

  HttpLimits limits;
  limits.headerTimeoutMs = options_.headerTimeoutMs;
  limits.bodyTimeoutMs = options_.bodyTimeoutMs;
  limits.idleTimeoutMs = options_.idleTimeoutMs;
  limits.writeTimeoutMs = options_.writeTimeoutMs;
  limits.maxConnections = options_.maxConnections;
  limits.maxBodyBytes = options_.maxBodyBytes;
  // Options can be filled without the command line and its check for zero, so at least one thread
  // is ensured here too.
  limits.threads = options_.threads > 0 ? options_.threads : 1;
  limits.responseDelayMs = options_.delayMs;
  limits.verbose = options_.verbose;
  HttpRoutes routes;
  routes.handle = [impl](const HttpRequest& req) { return impl->handle(req); };
  routes.blocking = &Impl::blocking;
  routes.error = errorReply;
  impl->http = std::make_unique<HttpCore>(limits, std::move(routes));
  if (!impl->http->listen(options_.host, options_.port)) {
    eng::logError("Cannot listen on ", options_.host, ":", options_.port);
    impl_.reset();
    return false;
  }
  // Read back after listening because the port in use can differ from the one asked for, as when
  // the system picks a free one.
  port_ = impl->http->port();
  impl->http->run();
  return true;
}

// HttpCore is stopped first because its callbacks point into the Impl that reset destroys. A
// second call, such as the destructor's after an explicit stop, finds impl_ null and does nothing.
void ContentServer::stop() {
  if (impl_ && impl_->http) impl_->http->stop();
  impl_.reset();
}

}  // namespace stylora::server
