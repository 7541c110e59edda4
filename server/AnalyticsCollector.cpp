/*
 * Checks an uploaded JSON batch, blanks its secret values, drops records that are already stored
 * and appends the rest as one line of the channel's file. The storing part runs under one mutex,
 * because the file and the in-memory sets of stored sequence numbers have to change together.
 * Those sets are rebuilt from the file on a channel's first batch. After that they grow only once
 * a write has been synced, so a batch that failed can be sent again without being taken for a
 * repeat.
 */
#include "server/AnalyticsCollector.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/data/catalog/RecordJson.h"
#include "server/PathGuard.h"

namespace stylora::server {
namespace fs = std::filesystem;

namespace {

// Attribution uploads carry the app and event tokens; the collector's files are not the place
// to keep them in the clear.
bool isSecretKey(std::string key) {
  // The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
  for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
  auto endsWith = [&](std::string_view tail) {
    return key.size() >= tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0;
  };
  return endsWith("token") || endsWith("secret") || endsWith("password") || endsWith("api_key") || endsWith("apikey");
}

// The recursion is bounded because append checks the nesting depth before calling this. An empty
// string stays empty.
void redactSecrets(nlohmann::ordered_json& value) {
  if (value.is_object()) {
    for (auto& [key, field] : value.items()) {
      if (isSecretKey(key) && field.is_string()) {
        if (!field.get_ref<const std::string&>().empty()) field = "[redacted]";
      } else {
        redactSecrets(field);
      }
    }
  } else if (value.is_array()) {
    for (auto& item : value) redactSecrets(item);
  }
}

// The (user, seq) of a record that can be recognised when sent again.
std::optional<std::pair<std::string, int64_t>> identity(const nlohmann::ordered_json& record) {
  if (!record.is_object()) return std::nullopt;
  auto user = record.find("user_id");
  auto seq = record.find("seq");
  // A seq written as 5.0 parses as a float, so that record has no identity and is kept like one
  // without a seq.
  if (user == record.end() || seq == record.end() || !user->is_string() || !seq->is_number_integer()) return std::nullopt;
  return std::make_pair(user->get<std::string>(), seq->get<int64_t>());
}

// write may take fewer bytes than asked, so the loop carries on from where it stopped. A result of
// 0 counts as failure, or the loop could spin forever.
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

// Ranges never overlap, so only the last one starting at or before seq can hold it. With 1-5 and
// 9-12, seq 7 finds 9, steps back to 1-5 and fails because 7 > 5.
bool AnalyticsCollector::SeqSet::contains(int64_t seq) const {
  auto it = ranges.upper_bound(seq);
  if (it == ranges.begin()) return false;
  --it;
  return seq <= it->second;
}

// Keeps the ranges apart and joined to their neighbours: adding 6 to 1-5 and 7-9 stretches the
// first to 1-6, then swallows the second, leaving 1-9.
void AnalyticsCollector::SeqSet::insert(int64_t seq) {
  if (contains(seq)) return;
  auto next = ranges.upper_bound(seq);
  bool joinsPrev = false;
  if (next != ranges.begin()) {
    auto prev = std::prev(next);
    // The INT64_MAX tests here and below keep the + 1 from overflowing.
    if (prev->second != INT64_MAX && prev->second + 1 == seq) {
      prev->second = seq;
      joinsPrev = true;
      if (next != ranges.end() && next->first == seq + 1) {
        prev->second = next->second;
        ranges.erase(next);
      }
    }
  }
  if (joinsPrev) return;
  // No range ends just before seq. A map key cannot change, so a range starting at seq + 1 is
  // taken out and put back one lower: 7-9 with 6 becomes 6-9.
  if (next != ranges.end() && seq != INT64_MAX && next->first == seq + 1) {
    int64_t end = next->second;
    ranges.erase(next);
    ranges.emplace(seq, end);
  } else {
    ranges.emplace(seq, seq);
  }
}

// Call with mutex_ held, since this may fill seen_. A file that does not exist yet yields no lines
// and so an empty set.
AnalyticsCollector::SeqByUser& AnalyticsCollector::seenFor(const std::string& channel, const fs::path& file) {
  auto it = seen_.find(channel);
  if (it != seen_.end()) return it->second;
  // First batch of this channel since start: learn what the file already holds.
  SeqByUser seen;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // A line that is too deep or does not parse is skipped, so one bad line does not hide the rest
    // of the history.
    if (jsonNestingDepth(line) > kMaxJsonDepth) continue;
    nlohmann::ordered_json batch = nlohmann::ordered_json::parse(line, nullptr, false);
    if (batch.is_discarded()) continue;
    auto note = [&](const nlohmann::ordered_json& r) {
      if (auto id = identity(r)) seen[id->first].insert(id->second);
    };
    if (batch.is_array()) {
      for (const auto& r : batch) note(r);
    } else {
      note(batch);
    }
  }
  return seen_.emplace(channel, std::move(seen)).first->second;
}

AnalyticsCollector::Result AnalyticsCollector::append(std::string_view channel, std::string_view body) {
  if (!isValidChannel(channel)) return {400, "channel must be 1-64 of [a-z0-9_]"};
  // Checked before parsing, so the parser and the recursive steps after it only meet bounded
  // depth.
  if (jsonNestingDepth(body) > kMaxJsonDepth) return {400, "batch nested too deeply"};
  nlohmann::ordered_json batch = nlohmann::ordered_json::parse(body.begin(), body.end(), nullptr, false);
  if (batch.is_discarded() || !(batch.is_array() || batch.is_object())) {
    return {400, "batch must be a JSON array or object"};
  }

  redactSecrets(batch);

  std::lock_guard lock(mutex_);
  std::error_code ec;
  fs::create_directories(root_ / "analytics", ec);
  auto path = resolveUnderRoot(root_, "analytics/" + std::string(channel) + ".jsonl");
  if (!path) return {500, "analytics folder unavailable"};

  SeqByUser& seen = seenFor(std::string(channel), *path);
  SeqByUser pending;  // this batch's own records, so a record listed twice is stored once
  // Also notes new records in pending, so call it once per record. If 4 is stored and the batch
  // holds 4, 5, 5, one 5 is kept and two are counted as duplicates.
  auto repeated = [&](const nlohmann::ordered_json& r) {
    auto id = identity(r);
    if (!id) return false;
    auto it = seen.find(id->first);
    if ((it != seen.end() && it->second.contains(id->second)) || pending[id->first].contains(id->second)) return true;
    pending[id->first].insert(id->second);
    return false;
  };
  size_t duplicates = 0;
  if (batch.is_array()) {
    nlohmann::ordered_json kept = nlohmann::ordered_json::array();
    for (auto& r : batch) {
      if (repeated(r)) ++duplicates;
      else kept.push_back(std::move(r));
    }
    batch = std::move(kept);
  } else if (repeated(batch)) {
    duplicates = 1;
  }
  const size_t records = batch.is_array() ? batch.size() : (duplicates ? 0 : 1);
  // A batch of nothing but repeats is answered 200, so the client can drop its copy. An empty
  // array has no duplicates and goes on to be written as a line of its own.
  if (records == 0 && duplicates > 0) return {200, {}, 0, duplicates};
  // The indent of -1 keeps the batch on one line, which seenFor depends on when it reads the file
  // back.
  std::string line = batch.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  int fd = ::open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0640);
  if (fd < 0) {
    eng::logError("Cannot open ", path->string(), ": ", std::strerror(errno));
    return {500, "cannot store the batch"};
  }
  // The size read here serves twice: for the limit below and as the length to cut back to when the
  // write fails.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return {500, "cannot store the batch"};
  }
  // A line may fill the channel exactly: with a limit of 1000 and 900 bytes stored, 100 more fit
  // and 101 are refused.
  if (size_t(st.st_size) + line.size() > maxChannelBytes_) {
    ::close(fd);
    eng::logWarning("Analytics channel ", channel, " is full (", maxChannelBytes_, " bytes); batch refused");
    return {507, "channel storage is full"};
  }
  bool ok = writeAll(fd, line) && ::fdatasync(fd) == 0;
  // errno is copied first because ftruncate and close may change it before it is logged.
  if (!ok) {
    // A half-written line would corrupt every later batch of the file: cut it off again.
    int err = errno;
    if (::ftruncate(fd, st.st_size) != 0) eng::logError("Cannot cut back ", path->string());
    ::close(fd);
    eng::logError("Cannot store a batch for channel ", channel, ": ", std::strerror(err));
    return {500, "cannot store the batch"};
  }
  ::close(fd);
  // Reached only after the sync, so seen never lists a record that is not on disk.
  for (auto& [user, seqs] : pending)
    for (auto& [start, end] : seqs.ranges)
      for (int64_t q = start;; ++q) {
        seen[user].insert(q);
        // Testing after the insert, not in the loop head, means q is never raised past INT64_MAX.
        if (q == end) break;
      }
  return {200, {}, records, duplicates};
}

}  // namespace stylora::server
