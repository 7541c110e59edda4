/*
 * Answers an event's leaderboard from disk and creates it the first time the event is asked for.
 * served() brings the id to one canonical form, tries readStored(), and only then takes mutex_,
 * looks again, generates the board and writes it under events/. readStored() keeps bodies that
 * parsed in cache_, by id, for as long as the file's time and size stay the same. mutex_ covers
 * creation and storedCount_, cacheMutex_ covers the cache; served() takes the second while holding
 * the first, so the two must not be taken in the other order.
 */
#include "server/EventBoards.h"

#include <chrono>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "game/events/leaderboard/EventLeaderboard.h"
#include "game/events/leaderboard/LeaderboardGenerator.h"
#include "server/PathGuard.h"

namespace stylora::server {
namespace fs = std::filesystem;

namespace {
constexpr size_t kCacheEntries = 1024;

std::string boardPath(const std::string& id) { return "events/" + id + ".json"; }

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}
}  // namespace

// Counts the boards already on disk so that the cap carries over a restart. A missing events
// folder sets ec, the loop body does not run and the count starts at 0.
EventBoards::EventBoards(fs::path canonicalRoot, std::vector<std::string> names, size_t maxEvents)
    : root_(std::move(canonicalRoot)), names_(std::move(names)), maxEvents_(maxEvents) {
  std::error_code ec;
  for (fs::directory_iterator it(root_ / "events", ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".json") ++storedCount_;
  }
}

std::optional<std::string> EventBoards::normaliseId(std::string_view id) {
  if (id.empty() || id.size() > 16) return std::nullopt;
  for (char c : id) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // One event must map to one file, one seed and one cache entry, so "007" becomes "7" and "0000"
  // becomes "0". The ten-digit limit keeps stoll in range; "2147483648" passes it and is refused
  // by the comparison.
  size_t first = id.find_first_not_of('0');
  std::string digits = first == std::string_view::npos ? "0" : std::string(id.substr(first));
  if (digits.size() > 10 || std::stoll(digits) > 2147483647LL) return std::nullopt;
  return digits;
}

// Changing the prefix or the constants changes the board of an event not yet stored.
uint64_t EventBoards::seedFor(std::string_view id) {
  uint64_t h = 1469598103934665603ULL;  // FNV-1a: stable across builds and platforms
  for (char c : std::string("event:") + std::string(id)) {
    h ^= uint8_t(c);
    h *= 1099511628211ULL;
  }
  return h;
}

std::string EventBoards::generate(std::string_view id) const { return generate(names_, id); }

std::string EventBoards::generate(const std::vector<std::string>& names, std::string_view id) {
  LeaderboardGenerator generator(names, LeaderboardGenerator::defaultAvatars());
  eng::Random rng(seedFor(id));
  GenLeaderboardModel board = generator.Generate(generator._numday, generator._maxScoreInDay, rng);
  ResponseAPI reply;
  reply.success = "true";
  reply.code = 200;
  reply.data.leader_boards = toEventUsers(board);
  return toJson(reply);
}

std::optional<std::string> EventBoards::readStored(const std::string& id) {
  auto path = resolveUnderRoot(root_, boardPath(id));
  if (!path) return std::nullopt;
  std::error_code ec;
  // The stamp is taken before the bytes: if the file is replaced in between, the new body is
  // cached under the old stamp and the next call reads it again.
  auto mtime = fs::last_write_time(*path, ec);
  if (ec) return std::nullopt;
  uintmax_t size = fs::file_size(*path, ec);
  if (ec) return std::nullopt;
  {
    std::lock_guard lock(cacheMutex_);
    auto it = cache_.find(id);
    if (it != cache_.end() && it->second.mtime == mtime && it->second.size == size) return it->second.body;
  }
  auto body = readFileUnderRoot(root_, boardPath(id));
  if (!body) return std::nullopt;
  if (!parseResponseAPI(*body, boardPath(id))) {
    // Keep the broken file for whoever wrote it; the event gets its generated board back.
    fs::path aside = *path;
    // The suffix goes after .json, so the constructor no longer counts the file as a board.
    aside += ".corrupt-" + timestamp();
    fs::rename(*path, aside, ec);
    eng::logWarning("Stored leaderboard ", boardPath(id), " is unreadable; moved aside to ", aside.filename().string());
    return std::nullopt;
  }
  std::lock_guard lock(cacheMutex_);
  if (cache_.size() >= kCacheEntries) cache_.clear();
  cache_[id] = Cached{mtime, size, *body};
  return body;
}

EventBoards::Result EventBoards::served(std::string_view rawId) {
  auto id = normaliseId(rawId);
  if (!id) return {Status::BadId, {}};
  if (auto stored = readStored(*id)) return {Status::Ok, std::move(*stored)};

  std::lock_guard lock(mutex_);
  // Another request may have stored it while this one waited.
  if (auto stored = readStored(*id)) return {Status::Ok, std::move(*stored)};
  // Reached only when no stored board was found, so a full server still answers the boards it has.
  if (storedCount_ >= maxEvents_) {
    eng::logWarning("Refusing a new leaderboard for event ", *id, ": ", maxEvents_, " boards are stored already");
    return {Status::Full, {}};
  }
  std::string body = generate(*id);
  std::error_code ec;
  fs::create_directories(root_ / "events", ec);
  auto path = resolveUnderRoot(root_, boardPath(*id));
  if (!path || !eng::writeFileAtomic(*path, body)) {
    // The seed comes from the id, so the same board is generated again next time while the name
    // pool stays; the player still gets an answer, and whoever runs the server gets the error.
    eng::logError("Cannot store the leaderboard of event ", *id, "; serving it unstored");
    return {Status::Ok, std::move(body)};
  }
  ++storedCount_;
  eng::logInfo("Generated the leaderboard of event ", *id);
  return {Status::Ok, std::move(body)};
}

}  // namespace stylora::server
