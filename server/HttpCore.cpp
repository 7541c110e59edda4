/*
 * Serves HTTP/1 over Boost.Asio and Beast on several event loops, one thread each. The first loop
 * accepts sockets and deals them out in turn; from then on a Connection moves through its states
 * on its own loop, from waiting and reading to handling and writing, then back to waiting or on to
 * a lingering close. Handlers marked as blocking run on a separate pool and post their reply back
 * to the loop. Each loop sweeps its connections for passed deadlines. Loops share only the waiting
 * lists, under a mutex, and a few atomics. listen() must succeed before run(), and stop() is
 * final.
 */
#include "server/HttpCore.h"

#include <strings.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <list>
#include <mutex>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "engine/core/Log.h"

namespace stylora::server {
namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

// ---- Replies

HttpReply::HttpReply(HttpReply&& o) noexcept
    : status(o.status),
      contentType(std::move(o.contentType)),
      headers(std::move(o.headers)),
      body(std::move(o.body)),
      fileFd(std::exchange(o.fileFd, -1)),
      fileSize(o.fileSize) {}

// The descriptor held so far is closed before the new one is taken over, and the source is left
// with -1, so one object at a time is responsible for closing a file. Without the self check, a
// reply assigned to itself would close its own file.
HttpReply& HttpReply::operator=(HttpReply&& o) noexcept {
  if (this != &o) {
    if (fileFd >= 0) ::close(fileFd);
    status = o.status;
    contentType = std::move(o.contentType);
    headers = std::move(o.headers);
    body = std::move(o.body);
    fileFd = std::exchange(o.fileFd, -1);
    fileSize = o.fileSize;
  }
  return *this;
}

HttpReply::~HttpReply() {
  if (fileFd >= 0) ::close(fileFd);
}

void HttpReply::setBody(std::string bytes, std::string type) {
  body = std::make_shared<const std::string>(std::move(bytes));
  contentType = std::move(type);
}

// The first match wins: "channel=a&channel=b" gives "a". A name without a value gives an empty
// string, which differs from nullopt for a name that is absent.
std::optional<std::string> HttpRequest::param(std::string_view name) const {
  for (const auto& [key, value] : params)
    if (key == name) return value;
  return std::nullopt;
}

// ---- Small helpers

namespace {

// The -1 lets percentDecode() tell a malformed escape from a digit of value 0.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 507: return "Insufficient Storage";
    default: return status < 400 ? "OK" : "Error";
  }
}

// The Date header, formatted once a second per thread.
const std::string& dateNow() {
  // Thread-local, so the loops need no lock. The -1 forces formatting on the first call. The
  // returned reference points at text that a later call rewrites, so callers must copy it at once,
  // as send() does.
  thread_local int64_t second = -1;
  thread_local std::string text;
  int64_t now = int64_t(std::time(nullptr));
  if (now != second) {
    second = now;
    text = httpDate(now);
  }
  return text;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view sv(boost::beast::string_view s) { return std::string_view(s.data(), s.size()); }

// Sizes are compared first because the views need not end in a null; strncasecmp then stays within
// both.
bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// Decodes in a single pass and never fails: "%41b" gives "Ab", "%252F" gives "%2F", and broken
// escapes such as "%zz" or a trailing "%4" stay as they are. A plus sign means a space in a query
// but is an ordinary character in a path, hence the flag.
std::string percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%' && i + 2 < text.size()) {
      int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(char(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plusIsSpace && c == '+' ? ' ' : c);
  }
  return out;
}

// Day and month names come from fixed tables rather than strftime, whose names follow the locale.
// 0 gives "Thu, 01 Jan 1970 00:00:00 GMT".
std::string httpDate(int64_t unixSeconds) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t t = std::time_t(unixSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday, kMonths[tm.tm_mon],
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::optional<int64_t> parseHttpDate(std::string_view text) {
  // IMF-fixdate only ("Sun, 06 Nov 1994 08:49:37 GMT"): it is what every current client sends,
  // and a date we cannot read simply means the full reply.
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  text = trim(text);
  // The exact length makes the fixed offsets below valid, so this check has to come before them.
  if (text.size() != 29 || text[3] != ',' || text.substr(25) != " GMT") return std::nullopt;
  // Gives -1 when a character is not a digit. For the year, subtracting 1900 keeps that negative,
  // so the one check below catches bad digits in each field as well as years before 1900.
  auto num = [&](size_t at, size_t len) -> int {
    int v = 0;
    for (size_t i = at; i < at + len; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  std::tm tm{};
  tm.tm_mday = num(5, 2);
  tm.tm_year = num(12, 4) - 1900;
  tm.tm_hour = num(17, 2);
  tm.tm_min = num(20, 2);
  tm.tm_sec = num(23, 2);
  tm.tm_mon = -1;
  for (int m = 0; m < 12; ++m)
    if (text.substr(8, 3) == kMonths[m]) tm.tm_mon = m;
  if (tm.tm_mday < 1 || tm.tm_year < 0 || tm.tm_hour < 0 || tm.tm_min < 0 || tm.tm_sec < 0 || tm.tm_mon < 0 ||
      text[4] != ' ' || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' || text[19] != ':' || text[22] != ':')
    return std::nullopt;
  // timegm reads the fields as UTC; mktime would shift the result by the local time zone.
  return int64_t(timegm(&tm));
}

// An explicit gzip entry decides, wherever the star stands: in "*, gzip;q=0" the star is noted as
// allowed, then the gzip entry returns false. "br, *;q=0.5" has no gzip entry and falls back to
// the star, giving true. An empty header gives false.
bool acceptsGzip(std::string_view value) {
  std::optional<bool> star;
  while (!value.empty()) {
    size_t comma = value.find(',');
    std::string_view item = value.substr(0, comma);
    value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    size_t semi = item.find(';');
    std::string_view coding = trim(item.substr(0, semi));
    bool allowed = true;
    if (semi != std::string_view::npos) {
      std::string_view params = item.substr(semi + 1);
      size_t q = params.find("q=");
      if (q != std::string_view::npos) {
        std::string qtext(trim(params.substr(q + 2)));
        allowed = std::strtod(qtext.c_str(), nullptr) > 0.0;
      }
    }
    if (equalsNoCase(coding, "gzip") || equalsNoCase(coding, "x-gzip")) return allowed;
    if (coding == "*") star = allowed;
  }
  return star.value_or(false);
}

// ---- The event loops

struct Connection;

namespace {
// Entries are appended with the current time under the list's lock, so the front of a list is its
// longest waiting connection. makeRoom() relies on that and looks at the fronts alone.
struct WaitEntry {
  Connection* raw;  // only to mark it as taken off the list, under the list's lock
  std::weak_ptr<Connection> connection;
  Clock::time_point since;
};
}  // namespace

struct Worker {
  // Declared before the io_context: handlers it still holds at destruction remove themselves here.
  std::list<Connection*> all;  // this loop's connections, for the deadline sweep (this thread only)
  std::mutex waitingMutex;     // the acceptor looks at `waiting` from its own thread
  std::list<WaitEntry> waiting;  // connections waiting for a request, longest waiting first
  asio::io_context io{1};
  // Keeps io.run() from returning while the loop has no work. stop() releases it.
  asio::executor_work_guard<asio::io_context::executor_type> guard = asio::make_work_guard(io);
  asio::steady_timer sweep{io};
  std::thread thread;
};

struct HttpCore::Impl {
  HttpLimits limits;
  HttpRoutes routes;
  // Held by pointer because a Worker cannot be moved and connections and handlers keep references
  // to it.
  std::vector<std::unique_ptr<Worker>> workers;
  std::unique_ptr<tcp::acceptor> acceptor;
  std::unique_ptr<asio::steady_timer> acceptRetry;
  std::unique_ptr<asio::thread_pool> blocking;
  // Counts Connection objects from constructor to destructor, not open sockets. A closed
  // connection still counts until its last handler has let go, which is what stop() waits for.
  std::atomic<size_t> open{0};
  std::atomic<bool> stopping{false};
  // Used on the first loop alone, where the acceptor's handlers run, so it needs no lock.
  size_t nextWorker = 0;
  bool running = false;
  bool stopped = false;
  std::chrono::milliseconds tick{100};

  Impl(HttpLimits l, HttpRoutes r) : limits(l), routes(std::move(r)) {
    const int n = std::max(1, limits.threads);
    for (int i = 0; i < n; ++i) workers.push_back(std::make_unique<Worker>());
    // The sweep runs at a quarter of the shortest timeout, kept between 5 and 100 ms. A shortest
    // timeout of 200 ms gives a tick of 50 ms; 5000 ms gives 100. A deadline is therefore noticed
    // about one tick late at most while the loop is free.
    int shortest = std::min({limits.headerTimeoutMs, limits.bodyTimeoutMs, limits.idleTimeoutMs, limits.writeTimeoutMs});
    tick = std::chrono::milliseconds(std::clamp(shortest / 4, 5, 100));
  }

  void accept();
  void take(tcp::socket socket, Worker& w);
  void makeRoom(bool& refuse);
  void sweep(Worker& w);
  template <class F>
  void forEachConnection(F f);
};

// Nothing owns a connection but its pending handlers: each async call captures shared_from_this(),
// while the worker's lists hold raw or weak pointers. When the last handler finishes without
// starting another operation, the object is destroyed and takes itself off the lists. A handler
// must check for Closed first, since close() may have run while it was queued.
struct Connection : std::enable_shared_from_this<Connection> {
  enum class State { Waiting, Header, Body, Handling, Writing, Lingering, Closed };
  // Tells onWrite() what has just gone out: a whole reply, or the interim 100 after which the body
  // is still to be read.
  enum class Stage { Reply, Continue };

  HttpCore::Impl& core;
  Worker& worker;
  tcp::socket socket;
  boost::beast::flat_buffer buffer;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser;
  State state = State::Waiting;
  // The sweep closes the connection once this has passed; max means no limit.
  Clock::time_point deadline = Clock::time_point::max();
  // True until the first request begins, so that request keeps the deadline set in start() and a
  // client gains no extra time by sending one byte late.
  bool fresh = true;
  bool keepAlive = false;
  bool http10 = false;
  int served = 0;
  std::list<Connection*>::iterator allIt;
  bool listed = false;
  std::list<WaitEntry>::iterator waitIt;
  bool inWaiting = false;  // guarded by worker.waitingMutex
  std::unique_ptr<asio::steady_timer> delayTimer;

  HttpRequest request;
  HttpReply reply;
  std::string head;
  // Points into head, reply.body or chunk without copying. None of them may change until the write
  // has finished.
  std::array<asio::const_buffer, 2> out;
  Stage stage = Stage::Reply;
  uint64_t fileOffset = 0;
  std::vector<char> chunk;

  // Counted here, before start() runs on the worker, so the acceptor's next check against the cap
  // already sees this connection.
  Connection(HttpCore::Impl& c, Worker& w, tcp::socket s) : core(c), worker(w), socket(std::move(s)) { ++core.open; }

  // worker.all has no lock, so the last reference has to be dropped on the worker's own thread.
  ~Connection() {
    leaveWaiting();
    if (listed) worker.all.erase(allIt);
    --core.open;
  }

  // On the worker's thread.
  void start() {
    allIt = worker.all.insert(worker.all.end(), this);
    listed = true;
    // stop() may have posted its closing pass before this connection joined the list; it then has
    // to close itself.
    if (core.stopping) return close();
    error_code ec;
    // Small replies would otherwise wait out Nagle and the peer's delayed ACK.
    socket.set_option(tcp::no_delay(true), ec);
    // A new connection has the header deadline from its accept: saying nothing is no way to stay.
    deadline = Clock::now() + std::chrono::milliseconds(core.limits.headerTimeoutMs);
    enterWaiting();
    readNext();
  }

  void enterWaiting() {
    state = State::Waiting;
    std::lock_guard lock(worker.waitingMutex);
    waitIt = worker.waiting.insert(worker.waiting.end(), WaitEntry{this, weak_from_this(), Clock::now()});
    inWaiting = true;
  }

  // The flag guards waitIt: once makeRoom() has taken the entry off, the iterator is dead and
  // erasing it again would corrupt the list.
  void leaveWaiting() {
    std::lock_guard lock(worker.waitingMutex);
    if (inWaiting) worker.waiting.erase(waitIt);
    inWaiting = false;
  }

  // Can be called repeatedly. Closing the socket makes pending operations complete with an error;
  // their handlers then see Closed, return and drop their references.
  void close() {
    if (state == State::Closed) return;
    leaveWaiting();
    state = State::Closed;
    error_code ec;
    socket.close(ec);
  }

  void readNext() {
    // A client may send its next request without waiting for the reply. Those bytes are already in
    // the buffer, and waiting on the socket for them could stall until the idle deadline.
    if (buffer.size() > 0) return beginHeader();
    socket.async_read_some(buffer.prepare(8192), [self = shared_from_this()](error_code ec, size_t n) {
      if (self->state == State::Closed) return;
      if (ec) return self->close();
      self->buffer.commit(n);
      self->beginHeader();
    });
  }

  void beginHeader() {
    leaveWaiting();
    state = State::Header;
    if (!fresh) deadline = Clock::now() + std::chrono::milliseconds(core.limits.headerTimeoutMs);
    fresh = false;
    // A Beast parser reads a single message, so each request needs a new one with its limits set
    // again. The buffer stays, as it may hold the start of this request.
    parser.emplace();
    parser->header_limit(std::uint32_t(core.limits.maxHeaderBytes));
    parser->body_limit(std::uint64_t(core.limits.maxBodyBytes));
    bhttp::async_read_header(socket, buffer, *parser, [self = shared_from_this()](error_code ec, size_t) { self->onHeader(ec); });
  }

  void onHeader(error_code ec) {
    if (state == State::Closed) return;
    if (ec) return readFailed(ec);
    const auto& msg = parser->get();
    if (msg.target().size() > core.limits.maxTargetBytes) return refuse(414, "request target too long");
    // Already done after the header means the request has no body to read.
    if (parser->is_done()) return onRequest();
    state = State::Body;
    deadline = Clock::now() + std::chrono::milliseconds(core.limits.bodyTimeoutMs);
    // curl asks before sending a body over 1 KiB and would otherwise wait a second for this.
    std::string_view expect = sv(msg[bhttp::field::expect]);
    // With body bytes already in the buffer the client is not waiting for permission, so the
    // interim reply is skipped.
    if (equalsNoCase(expect, "100-continue") && buffer.size() == 0) {
      head = "HTTP/1.1 100 Continue\r\n\r\n";
      out = {asio::buffer(head), asio::const_buffer()};
      stage = Stage::Continue;
      return writeSome();
    }
    readBody();
  }

  void readBody() {
    bhttp::async_read(socket, buffer, *parser, [self = shared_from_this()](error_code ec, size_t) {
      if (self->state == State::Closed) return;
      if (ec) return self->readFailed(ec);
      self->onRequest();
    });
  }

  // Sorts failures by whether an answer makes sense: a passed limit gets its own status, a client
  // that has gone gets a plain close, and anything else is treated as malformed and gets 400.
  void readFailed(error_code ec) {
    if (ec == bhttp::error::body_limit) return refuse(413, "body too large");
    if (ec == bhttp::error::header_limit) return refuse(431, "request headers too large");
    if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message || ec == asio::error::eof ||
        ec == asio::error::connection_reset || ec == asio::error::operation_aborted || ec == asio::error::broken_pipe)
      return close();
    refuse(400, "bad request");
  }

  // A reply to a request we will not read further; the connection closes after it.
  void refuse(int status, std::string_view message) {
    request = HttpRequest{};
    // The dash takes the method's place in the verbose log line.
    request.method = "-";
    keepAlive = false;
    send(core.routes.error(status, message));
  }

  void onRequest() {
    state = State::Handling;
    // The sweep leaves a request alone while its handler runs or its delay lasts; writeSome() sets
    // the next deadline.
    deadline = Clock::time_point::max();
    auto& msg = parser->get();
    request = HttpRequest{};
    request.method = std::string(sv(msg.method_string()));
    std::string_view target = sv(msg.target());
    size_t q = target.find('?');
    // The target is split before decoding, so an escaped question mark stays in the path:
    // "/a%3Fb?x=1" gives path "/a?b" and x = "1".
    request.path = percentDecode(target.substr(0, q), false);
    if (q != std::string_view::npos) {
      std::string_view query = target.substr(q + 1);
      // Pairs are split before decoding too, at the first equals sign, and empty ones are skipped:
      // "a=1&&b&c=x=y" gives a = "1", b = "" and c = "x=y".
      while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        request.params.emplace_back(percentDecode(pair.substr(0, eq), true),
                                    eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1), true));
      }
    }
    request.ifNoneMatch = std::string(sv(msg[bhttp::field::if_none_match]));
    request.ifModifiedSince = std::string(sv(msg[bhttp::field::if_modified_since]));
    request.acceptEncoding = std::string(sv(msg[bhttp::field::accept_encoding]));
    request.body = std::move(msg.body());
    keepAlive = msg.keep_alive();
    http10 = msg.version() < 11;
    // The request that reaches the limit is still answered, with Connection: close in its reply.
    if (++served >= core.limits.keepAliveMaxRequests) keepAlive = false;

    if (core.limits.responseDelayMs > 0) {
      if (!delayTimer) delayTimer = std::make_unique<asio::steady_timer>(worker.io);
      delayTimer->expires_after(std::chrono::milliseconds(core.limits.responseDelayMs));
      // A timer rather than a sleep, so other connections on this loop go on. The error code can
      // be ignored because dispatch() returns when the connection was closed meanwhile.
      delayTimer->async_wait([self = shared_from_this()](error_code) { self->dispatch(); });
      return;
    }
    dispatch();
  }

  // An exception that left a handler would escape the thread's run loop and end the process, so it
  // becomes a logged 500 for this one request.
  HttpReply handleSafely(const HttpRequest& req) {
    try {
      return core.routes.handle(req);
    } catch (const std::exception& e) {
      eng::logError("Request ", req.method, " ", req.path, " failed: ", e.what());
    } catch (...) {
      eng::logError("Request ", req.method, " ", req.path, " failed: unknown");
    }
    return core.routes.error(500, "internal error");
  }

  void dispatch() {
    if (state == State::Closed) return;
    if (core.routes.blocking && core.routes.blocking(request)) {
      // While the pool works, the loop leaves request alone, since the state is Handling and no
      // read is pending. That is why the handler can read it from another thread without a lock.
      asio::post(*core.blocking, [self = shared_from_this()]() mutable {
        HttpReply r = self->handleSafely(self->request);
        // The reference moves on with the reply: a connection must only ever end on its own loop.
        asio::io_context& io = self->worker.io;
        // io is bound on the line before because self is empty once it has moved into the handler.
        asio::post(io, [self = std::move(self), r = std::move(r)]() mutable { self->send(std::move(r)); });
      });
      return;
    }
    send(handleSafely(request));
  }

  void send(HttpReply r) {
    if (state == State::Closed) return;
    reply = std::move(r);
    if (core.stopping) keepAlive = false;
    // A HEAD reply still states the Content-Length its body would have; a 304 leaves the length
    // out as well as the body.
    const bool noBody = request.isHead() || reply.status == 304;
    head.clear();
    head.reserve(256);
    head.append("HTTP/1.1 ").append(std::to_string(reply.status)).append(" ").append(reasonPhrase(reply.status));
    head.append("\r\nDate: ").append(dateNow());
    if (!reply.contentType.empty()) head.append("\r\nContent-Type: ").append(reply.contentType);
    if (reply.status != 304) head.append("\r\nContent-Length: ").append(std::to_string(reply.bodySize()));
    head.append("\r\nX-Content-Type-Options: nosniff");
    for (const auto& [name, value] : reply.headers) head.append("\r\n").append(name).append(": ").append(value);
    if (!keepAlive) head.append("\r\nConnection: close");
    else if (http10) head.append("\r\nConnection: keep-alive");
    head.append("\r\n\r\n");

    out = {asio::buffer(head), asio::const_buffer()};
    if (!noBody && reply.fileFd < 0 && reply.body) out[1] = asio::buffer(*reply.body);
    // Starting at the end means nothing to stream. A GET for a file starts at 0 and onWrite()
    // sends its chunks once the head is out; HEAD, 304 and in-memory replies skip that step.
    fileOffset = noBody || reply.fileFd < 0 ? reply.fileSize : 0;
    stage = Stage::Reply;
    state = State::Writing;
    writeSome();
  }

  void writeSome() {
    // Renewed for each partial write, so a slow client that keeps reading may finish, while one
    // that stops is closed after a single timeout.
    deadline = Clock::now() + std::chrono::milliseconds(core.limits.writeTimeoutMs);
    socket.async_write_some(out, [self = shared_from_this()](error_code ec, size_t n) { self->onWrite(ec, n); });
  }

  void onWrite(error_code ec, size_t n) {
    if (state == State::Closed) return;
    if (ec) return close();
    // A write may take only part of the buffers. With a head of 200 bytes, a body of 1000 and n =
    // 500, the head is used up, the body advances by 300 and the remaining 700 go out next.
    for (auto& b : out) {
      size_t take = std::min(n, b.size());
      b += take;
      n -= take;
    }
    if (out[0].size() + out[1].size() > 0) return writeSome();
    if (stage == Stage::Continue) {
      deadline = Clock::now() + std::chrono::milliseconds(core.limits.bodyTimeoutMs);
      return readBody();
    }
    if (reply.fileFd >= 0 && fileOffset < reply.fileSize) {
      // Large files go out a chunk at a time; each chunk that leaves renews the write deadline.
      chunk.resize(size_t(64) << 10);
      // A file of 150000 bytes goes out as 65536, 65536 and 18928. pread takes the offset
      // explicitly, so the descriptor's own position does not matter.
      size_t want = size_t(std::min<uint64_t>(chunk.size(), reply.fileSize - fileOffset));
      ssize_t got = ::pread(reply.fileFd, chunk.data(), want, off_t(fileOffset));
      if (got <= 0) return close();  // the file shrank under us: the length we promised is a lie now
      fileOffset += uint64_t(got);
      out = {asio::buffer(chunk.data(), size_t(got)), asio::const_buffer()};
      return writeSome();
    }
    finishReply();
  }

  void finishReply() {
    if (core.limits.verbose) eng::logInfo(request.method, " ", request.path, " ", reply.status, " ", reply.bodySize(), "B");
    // The log line above needs reply and request, so they are cleared after it. Assigning an empty
    // reply closes a streamed file, and freeing the chunk keeps idle connections from holding 64
    // KiB each.
    reply = HttpReply{};
    request = HttpRequest{};
    parser.reset();
    chunk.clear();
    chunk.shrink_to_fit();
    if (keepAlive && !core.stopping) {
      deadline = Clock::now() + std::chrono::milliseconds(core.limits.idleTimeoutMs);
      enterWaiting();
      return readNext();
    }
    lingerClose();
  }

  // Closing with unread bytes from the client makes the kernel reset the connection, which can
  // destroy the reply before the client reads it. So: stop sending, read until the client closes
  // (briefly), then close.
  void lingerClose() {
    // A stopping server has nothing more to say and waits for nobody.
    if (core.stopping) return close();
    state = State::Lingering;
    // drain() does not renew this deadline, so a client that keeps sending is cut off after 2
    // seconds at most, plus the sweep's tick.
    deadline = Clock::now() + std::chrono::milliseconds(std::min(2000, core.limits.headerTimeoutMs));
    error_code ec;
    socket.shutdown(tcp::socket::shutdown_send, ec);
    buffer.clear();
    drain();
  }

  void drain() {
    // The bytes are never committed, so the buffer stays empty and the same space is used for each
    // read.
    socket.async_read_some(buffer.prepare(4096), [self = shared_from_this()](error_code ec, size_t) {
      if (self->state == State::Closed) return;
      if (ec) return self->close();
      self->drain();
    });
  }
};

// Only posts the work: f runs later on each loop's own thread, so the caller cannot assume it has
// happened on return. The iterator moves on before the call, so the list may lose the current
// connection during f.
template <class F>
void HttpCore::Impl::forEachConnection(F f) {
  for (auto& w : workers) {
    asio::post(w->io, [w = w.get(), f] {
      for (auto it = w->all.begin(); it != w->all.end();) {
        Connection* c = *it++;
        f(*c);
      }
    });
  }
}

void HttpCore::Impl::sweep(Worker& w) {
  const auto now = Clock::now();
  // Walking the list while closing works because close() does not remove the entry; the destructor
  // does, after the aborted handlers have run on this same thread.
  for (Connection* c : w.all) {
    if (c->deadline > now) continue;
    // A client that stopped reading leaves our reply in the send buffer; a reset frees it now
    // instead of when the kernel gives up.
    if (c->state == Connection::State::Writing) {
      error_code ec;
      c->socket.set_option(asio::socket_base::linger(true, 0), ec);
    }
    c->close();
  }
  w.sweep.expires_after(tick);
  w.sweep.async_wait([this, &w](error_code ec) {
    if (!ec) sweep(w);
  });
}

// At the cap: drop the connection that has waited longest for a request, on whichever loop it is.
// With none waiting the new connection is the one refused.
void HttpCore::Impl::makeRoom(bool& refuse) {
  // Locks one list at a time, never two together. The chosen list may therefore change between the
  // two passes, which is why it is checked for being empty again below.
  Worker* best = nullptr;
  Clock::time_point oldest = Clock::time_point::max();
  for (auto& w : workers) {
    std::lock_guard lock(w->waitingMutex);
    if (!w->waiting.empty() && w->waiting.front().since < oldest) {
      oldest = w->waiting.front().since;
      best = w.get();
    }
  }
  if (!best) {
    refuse = true;
    return;
  }
  std::weak_ptr<Connection> victim;
  {
    std::lock_guard lock(best->waitingMutex);
    if (best->waiting.empty()) {
      refuse = true;
      return;
    }
    // Never lock() the victim here: holding the last reference on this thread would run its
    // destructor away from its own loop.
    victim = best->waiting.front().connection;
    // The raw pointer is valid here because the destructor needs this same lock to take its entry
    // off. Clearing the flag tells leaveWaiting() that the entry is already gone.
    best->waiting.front().raw->inWaiting = false;
    best->waiting.pop_front();
  }
  // Closing has to happen on the victim's loop. If a request has begun to arrive by then, the
  // state is no longer Waiting and the connection is left to finish.
  asio::post(best->io, [victim] {
    if (auto c = victim.lock())
      if (c->state == Connection::State::Waiting) c->close();
  });
  refuse = false;
}

void HttpCore::Impl::take(tcp::socket socket, Worker& w) {
  bool refuse = false;
  if (open.load() >= limits.maxConnections) makeRoom(refuse);
  if (refuse) return;  // the socket closes as it goes
  auto c = std::make_shared<Connection>(*this, w, std::move(socket));
  asio::post(w.io, [c] { c->start(); });
}

void HttpCore::Impl::accept() {
  Worker& w = *workers[nextWorker++ % workers.size()];
  acceptor->async_accept(w.io, [this, &w](error_code ec, tcp::socket socket) {
    // Not calling accept() again ends the chain of accepts, which is how it stops.
    if (ec == asio::error::operation_aborted || stopping) return;
    if (ec) {
      // Out of descriptors, most likely: wait a moment rather than spin.
      eng::logWarning("Accept failed: ", ec.message());
      acceptRetry->expires_after(std::chrono::milliseconds(50));
      acceptRetry->async_wait([this](error_code e) {
        if (!e && !stopping) accept();
      });
      return;
    }
    take(std::move(socket), w);
    // A burst of new connections is taken in one go rather than one wake-up each.
    for (int i = 0; i < 256; ++i) {
      Worker& next = *workers[nextWorker % workers.size()];
      tcp::socket more(next.io);
      error_code e;
      // Relies on the acceptor being non-blocking: with nobody queued it returns an error and ends
      // the burst. nextWorker moves on only after a success, so an empty try does not skip a
      // worker's turn.
      acceptor->accept(more, e);
      if (e) break;
      ++nextWorker;
      take(std::move(more), next);
    }
    accept();
  });
}

HttpCore::HttpCore(HttpLimits limits, HttpRoutes routes) : impl_(std::make_unique<Impl>(limits, std::move(routes))) {}

HttpCore::~HttpCore() { stop(); }

// Takes a literal address first and otherwise the first result of a name lookup. The acceptor is
// stored only when each step has succeeded, so after a failure run() does nothing and port() gives
// 0.
bool HttpCore::listen(const std::string& host, int port) {
  Impl& s = *impl_;
  asio::io_context& io = s.workers[0]->io;
  error_code ec;
  asio::ip::address address = asio::ip::make_address(host, ec);
  if (ec) {
    tcp::resolver resolver(io);
    auto results = resolver.resolve(host, std::to_string(port), ec);
    if (ec || results.empty()) return false;
    address = results.begin()->endpoint().address();
  }
  tcp::endpoint endpoint(address, uint16_t(port));
  auto acceptor = std::make_unique<tcp::acceptor>(io);
  acceptor->open(endpoint.protocol(), ec);
  // SO_REUSEADDR only (never SO_REUSEPORT): a second server on a busy port must fail, not share it.
  if (!ec) acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor->bind(endpoint, ec);
  if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) acceptor->non_blocking(true, ec);
  if (ec) return false;
  s.acceptor = std::move(acceptor);
  s.acceptRetry = std::make_unique<asio::steady_timer>(io);
  return true;
}

// Asks the socket rather than repeating the argument, so a request for port 0 reports the port the
// system picked.
int HttpCore::port() const {
  if (!impl_->acceptor) return 0;
  error_code ec;
  auto endpoint = impl_->acceptor->local_endpoint(ec);
  return ec ? 0 : int(endpoint.port());
}

size_t HttpCore::openConnections() const { return impl_->open.load(); }

void HttpCore::run() {
  Impl& s = *impl_;
  if (s.running || !s.acceptor) return;
  s.running = true;
  s.blocking = std::make_unique<asio::thread_pool>(size_t(std::max(1, s.limits.blockingThreads)));
  // Posted before the loops start: the work waits in the queue and then runs on the thread that
  // owns the acceptor and the lists.
  asio::post(s.workers[0]->io, [&s] { s.accept(); });
  for (auto& w : s.workers) {
    Worker* worker = w.get();
    asio::post(worker->io, [&s, worker] { s.sweep(*worker); });
    worker->thread = std::thread([worker] { worker->io.run(); });
  }
}

// Winds down in order: stop accepting, close connections without a complete header, give the
// others the grace time, close what remains, finish the pool, then end the loops. A second call
// does nothing, and run() cannot start the server again.
void HttpCore::stop() {
  Impl& s = *impl_;
  if (!s.running || s.stopped) return;
  s.stopped = true;
  s.stopping = true;
  // Posted because the acceptor and its timer belong to the first loop and may be in use there.
  asio::post(s.workers[0]->io, [&s] {
    error_code ec;
    if (s.acceptor) s.acceptor->close(ec);
    s.acceptRetry->cancel();
  });
  // Nobody waits for a client that has not finished asking.
  s.forEachConnection([](Connection& c) {
    using St = Connection::State;
    // Those still in Body, Handling or Writing may finish; send() sees the stopping flag and ends
    // the connection with its reply.
    if (c.state == St::Waiting || c.state == St::Header || c.state == St::Lingering) c.close();
  });
  auto until = Clock::now() + std::chrono::milliseconds(s.limits.stopGraceMs);
  while (s.open.load() > 0 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  s.forEachConnection([](Connection& c) { c.close(); });
  // The pool is joined while the loops still run, because its jobs post their replies to them. The
  // short wait that follows lets those handlers run and release their connections on the right
  // thread.
  if (s.blocking) s.blocking->join();
  auto settle = Clock::now() + std::chrono::milliseconds(200);
  while (s.open.load() > 0 && Clock::now() < settle) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  for (auto& w : s.workers) {
    w->guard.reset();
    // Drops whatever is still queued, so run() returns and the threads can be joined.
    w->io.stop();
  }
  for (auto& w : s.workers)
    if (w->thread.joinable()) w->thread.join();
}

}  // namespace stylora::server
