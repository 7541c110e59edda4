#include "engine/net/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/ServiceSlot.h"

namespace eng {

namespace {

// Query strings may carry ids or keys; the log keeps only scheme, host and path.
std::string loggableUrl(const std::string& url) {
  auto cut = url.find_first_of("?#");
  return cut == std::string::npos ? url : url.substr(0, cut) + "?…";
}

void globalCurlInit() {
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

}  // namespace

struct HttpClient::Request {
  HttpRequestId id = 0;
  std::string method;
  std::string url;
  std::string body;
  std::string contentType;
  HttpCallback callback;
  HttpOptions options;
  std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);

  // Worker-thread state.
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::string received;
  bool overCap = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

void HttpOwner::add(const std::shared_ptr<std::atomic<bool>>& cancelFlag) {
  std::erase_if(flags_, [](const auto& w) { return w.expired(); });
  flags_.push_back(cancelFlag);
}

void HttpOwner::cancelAll() {
  for (auto& w : flags_)
    if (auto flag = w.lock()) flag->store(true);
  flags_.clear();
}

HttpClient::HttpClient() : alive_(std::make_shared<std::atomic<bool>>(true)) {}

// The first request starts libcurl and the worker: a run that asks for nothing (offline, a short
// script) never loads either.
void HttpClient::startWorker() {
  static std::mutex starting;
  std::lock_guard lock(starting);
  if (multi_) return;
  globalCurlInit();
  multi_ = curl_multi_init();
  // A few kept-alive connections per host, as a browser keeps: a burst of picture loads queues
  // on them instead of opening dozens of sockets at once (a server's accept backlog overflows
  // and the dropped connects only retry a second later).
  curl_multi_setopt(static_cast<CURLM*>(multi_), CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
  worker_ = std::thread([this] { workerLoop(); });
}

HttpClient::~HttpClient() { shutdown(); }

void HttpClient::shutdown() {
  if (joined_) return;
  joined_ = true;
  alive_->store(false);
  stopping_.store(true);
  if (!multi_) return;
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  if (worker_.joinable()) worker_.join();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
  multi_ = nullptr;
}

std::size_t HttpClient::activeCount() const {
  std::lock_guard lock(mutex_);
  return live_.size();
}

HttpRequestId HttpClient::get(std::string url, HttpCallback callback, HttpOptions options, HttpOwner* owner) {
  return start("GET", std::move(url), {}, {}, std::move(callback), std::move(options), owner);
}

HttpRequestId HttpClient::post(std::string url, std::string body, std::string contentType, HttpCallback callback,
                               HttpOptions options, HttpOwner* owner) {
  return start("POST", std::move(url), std::move(body), std::move(contentType), std::move(callback),
               std::move(options), owner);
}

HttpRequestId HttpClient::getText(std::string url, std::function<void(bool, std::string)> callback,
                                  HttpOptions options, HttpOwner* owner) {
  return get(
      std::move(url),
      [cb = std::move(callback)](const HttpResponse& r) { cb(r.ok, r.ok ? r.body : std::string()); },
      std::move(options), owner);
}

HttpRequestId HttpClient::getBytes(std::string url, std::function<void(bool, std::vector<std::uint8_t>)> callback,
                                   HttpOptions options, HttpOwner* owner) {
  return get(
      std::move(url),
      [cb = std::move(callback)](const HttpResponse& r) {
        std::vector<std::uint8_t> bytes;
        if (r.ok) bytes.assign(r.body.begin(), r.body.end());
        cb(r.ok, std::move(bytes));
      },
      std::move(options), owner);
}

HttpRequestId HttpClient::start(std::string method, std::string url, std::string body, std::string contentType,
                                HttpCallback callback, HttpOptions options, HttpOwner* owner) {
  auto req = std::make_shared<Request>();
  req->id = nextId_.fetch_add(1);
  req->method = std::move(method);
  req->url = std::move(url);
  req->body = std::move(body);
  req->contentType = std::move(contentType);
  req->callback = std::move(callback);
  req->options = std::move(options);
  if (owner) owner->add(req->cancelled);

  if (offline_.load() || stopping_.load()) {
    HttpResponse r;
    r.error = offline_.load() ? "offline" : "client shut down";
    finish(*req, std::move(r), /*immediate=*/true);
    return req->id;
  }
  {
    std::lock_guard lock(mutex_);
    live_[req->id] = req;
    incoming_.push_back(req);
  }
  startWorker();
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  return req->id;
}

void HttpClient::cancel(HttpRequestId id) {
  std::lock_guard lock(mutex_);
  auto it = live_.find(id);
  if (it != live_.end()) it->second->cancelled->store(true);
  // A finished request has left live_, but its completion may still wait in the main-thread queue.
  auto pending = pendingFlags_.find(id);
  if (pending != pendingFlags_.end()) {
    if (auto flag = pending->second.lock()) flag->store(true);
  }
  if (it != live_.end() && multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

// Runs on the worker (or the caller, for an immediate failure); the callback runs on the main thread.
// An immediate failure is reported even after shutdown: the caller asked just now and waits for it.
void HttpClient::finish(Request& req, HttpResponse response, bool immediate) {
  // The completion is queued before the request leaves the live list, so whoever sees the client
  // idle also finds every completion waiting in the main-thread queue.
  postToMainThread([cancelled = req.cancelled, alive = immediate ? nullptr : alive_, cb = std::move(req.callback),
                    method = req.method, url = req.url, r = std::move(response)]() {
    if (cancelled->load() || (alive && !alive->load())) return;
    if (!r.ok) logDebug("http: ", method, " ", loggableUrl(url), " failed: ", r.error);
    if (cb) cb(r);
  });
  {
    std::lock_guard lock(mutex_);
    live_.erase(req.id);
    std::erase_if(pendingFlags_, [](const auto& p) { return p.second.expired(); });
    pendingFlags_[req.id] = req.cancelled;
  }
}

void HttpClient::workerLoop() {
  auto* multi = static_cast<CURLM*>(multi_);
  std::vector<std::shared_ptr<Request>> running;

  auto writeCallback = +[](char* data, std::size_t size, std::size_t count, void* user) -> std::size_t {
    auto* req = static_cast<Request*>(user);
    std::size_t n = size * count;
    if (req->received.size() + n > req->options.maxBytes) {
      req->overCap = true;
      return 0;  // aborts the transfer with CURLE_WRITE_ERROR
    }
    req->received.append(data, n);
    return n;
  };

  auto removeRunning = [&](Request& req) {
    curl_multi_remove_handle(multi, req.easy);
    curl_easy_cleanup(req.easy);
    req.easy = nullptr;
    curl_slist_free_all(req.headerList);
    req.headerList = nullptr;
  };

  while (!stopping_.load()) {
    std::deque<std::shared_ptr<Request>> fresh;
    {
      std::lock_guard lock(mutex_);
      fresh.swap(incoming_);
    }
    for (auto& req : fresh) {
      if (req->cancelled->load()) {
        std::lock_guard lock(mutex_);
        live_.erase(req->id);
        continue;
      }
      CURL* easy = curl_easy_init();
      req->easy = easy;
      curl_easy_setopt(easy, CURLOPT_URL, req->url.c_str());
      curl_easy_setopt(easy, CURLOPT_PRIVATE, req.get());
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeCallback);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, req.get());
      curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, req->errorBuffer);
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, req->options.timeoutMs);
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, req->options.connectTimeoutMs);
      curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
      // Only web protocols: a content path from the server can never turn into file:// or the like.
      curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req->options.maxBytes));
      // gzip only: it shrinks the large data files on a phone line, while brotli costs the content
      // server several times the transfer itself on small files.
      curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
      if (req->method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, req->body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req->body.size()));
        if (!req->contentType.empty())
          req->headerList = curl_slist_append(req->headerList, ("Content-Type: " + req->contentType).c_str());
        req->headerList = curl_slist_append(req->headerList, "Expect:");
      }
      for (const auto& h : req->options.headers) req->headerList = curl_slist_append(req->headerList, h.c_str());
      if (req->headerList) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, req->headerList);
      curl_multi_add_handle(multi, easy);
      running.push_back(req);
    }

    // Cancelled transfers stop here; their callbacks would be skipped anyway.
    for (auto it = running.begin(); it != running.end();) {
      if ((*it)->cancelled->load()) {
        removeRunning(**it);
        std::lock_guard lock(mutex_);
        live_.erase((*it)->id);
        it = running.erase(it);
      } else {
        ++it;
      }
    }

    int stillRunning = 0;
    curl_multi_perform(multi, &stillRunning);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Request* raw = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
      auto it = std::find_if(running.begin(), running.end(), [raw](auto& r) { return r.get() == raw; });
      if (it == running.end()) continue;
      std::shared_ptr<Request> req = *it;
      running.erase(it);

      HttpResponse r;
      long status = 0;
      curl_easy_getinfo(req->easy, CURLINFO_RESPONSE_CODE, &status);
      r.status = static_cast<int>(status);
      CURLcode code = msg->data.result;
      if (req->overCap || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = concat("reply larger than the cap of ", req->options.maxBytes, " bytes");
      } else if (code == CURLE_OPERATION_TIMEDOUT) {
        r.error = concat("timed out after ", req->options.timeoutMs, " ms");
      } else if (code != CURLE_OK) {
        r.error = req->errorBuffer[0] ? std::string(req->errorBuffer) : std::string(curl_easy_strerror(code));
      } else if (status >= 400) {
        r.error = concat("status ", status);
      } else {
        r.ok = true;
      }
      if (r.ok) r.body = std::move(req->received);
      removeRunning(*req);
      finish(*req, std::move(r));
    }

    // Short poll: a cancel through an owner sets only a flag, so look again soon.
    curl_multi_poll(multi, nullptr, 0, running.empty() ? 1000 : 50, nullptr);
  }

  for (auto& req : running) removeRunning(*req);
  std::lock_guard lock(mutex_);
  live_.clear();
  incoming_.clear();
}

using HttpSlot = ServiceSlot<HttpClient, makeDefault<HttpClient>>;

HttpClient& http() { return HttpSlot::get(); }

void shutdownHttp() { HttpSlot::reset(); }

std::string urlEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char ch : text) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
        ch == '_' || ch == '.' || ch == '~') {
      out.push_back(static_cast<char>(ch));
    } else {
      out.push_back('%');
      out.push_back(hex[ch >> 4]);
      out.push_back(hex[ch & 15]);
    }
  }
  return out;
}

}  // namespace eng
