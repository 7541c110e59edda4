#include "server/AnalyticsCollector.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "server/PathGuard.h"

namespace stylora::server {
namespace fs = std::filesystem;

namespace {
constexpr int kMaxDepth = 64;

bool depthWithin(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}
}  // namespace

AnalyticsCollector::AnalyticsCollector(fs::path canonicalRoot, size_t maxChannelBytes)
    : root_(std::move(canonicalRoot)), maxChannelBytes_(maxChannelBytes) {}

bool AnalyticsCollector::isValidChannel(std::string_view channel) {
  if (channel.empty() || channel.size() > 64) return false;
  for (char c : channel) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

AnalyticsCollector::Result AnalyticsCollector::append(std::string_view channel, std::string_view body) {
  if (!isValidChannel(channel)) return {400, "channel must be 1-64 of [a-z0-9_]"};
  if (!depthWithin(body, kMaxDepth)) return {400, "batch nested too deeply"};
  nlohmann::json batch = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (batch.is_discarded() || !(batch.is_array() || batch.is_object())) {
    return {400, "batch must be a JSON array or object"};
  }
  size_t records = batch.is_array() ? batch.size() : 1;
  std::string line = batch.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

  std::lock_guard lock(mutex_);
  std::error_code ec;
  fs::create_directories(root_ / "analytics", ec);
  auto path = resolveUnderRoot(root_, "analytics/" + std::string(channel) + ".jsonl");
  if (!path) return {500, "analytics folder unavailable"};
  int fd = ::open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0640);
  if (fd < 0) {
    eng::logError("Cannot open ", path->string(), ": ", std::strerror(errno));
    return {500, "cannot store the batch"};
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return {500, "cannot store the batch"};
  }
  if (size_t(st.st_size) + line.size() > maxChannelBytes_) {
    ::close(fd);
    eng::logWarning("Analytics channel ", channel, " is full (", maxChannelBytes_, " bytes); batch refused");
    return {507, "channel storage is full"};
  }
  bool ok = writeAll(fd, line) && ::fdatasync(fd) == 0;
  if (!ok) {
    // A half-written line would corrupt every later batch of the file: cut it off again.
    int err = errno;
    if (::ftruncate(fd, st.st_size) != 0) eng::logError("Cannot cut back ", path->string());
    ::close(fd);
    eng::logError("Cannot store a batch for channel ", channel, ": ", std::strerror(err));
    return {500, "cannot store the batch"};
  }
  ::close(fd);
  return {200, {}, records};
}

}  // namespace stylora::server
