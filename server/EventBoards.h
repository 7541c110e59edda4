#pragma once
// Leaderboards served per event. Each event's board is generated once, with a seed taken from the
// event id, and stored under ROOT/events/<id>.json in the served form; from then on the stored file
// is the answer, so an event keeps its board across restarts and changes to the name pool.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace stylora::server {

class EventBoards {
public:
  enum class Status { Ok, BadId, Full };
  struct Result {
    Status status;
    std::string body;  // the served form when Ok
  };

  // maxEvents bounds how many boards the server will create, so requests for made-up ids cannot
  // fill the disk; boards already stored are always served.
  EventBoards(std::filesystem::path canonicalRoot, std::vector<std::string> names, size_t maxEvents);

  Result served(std::string_view id);

  // Decimal digits naming a whole number the game can hold (int32), without leading zeros.
  static std::optional<std::string> normaliseId(std::string_view id);
  static uint64_t seedFor(std::string_view normalisedId);
  // The served form the server answers for an event when nothing is stored yet.
  std::string generate(std::string_view normalisedId) const;
  static std::string generate(const std::vector<std::string>& names, std::string_view normalisedId);

private:
  std::optional<std::string> readStored(const std::string& id);

  std::filesystem::path root_;
  std::vector<std::string> names_;
  size_t maxEvents_;
  size_t storedCount_ = 0;
  std::mutex mutex_;  // generation and the count; reading a stored board needs no lock
  struct Cached {
    std::filesystem::file_time_type mtime;
    uintmax_t size;
    std::string body;
  };
  std::mutex cacheMutex_;
  std::unordered_map<std::string, Cached> cache_;
};

}  // namespace stylora::server
