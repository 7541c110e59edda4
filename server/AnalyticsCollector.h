#pragma once
// The analytics collector: each uploaded batch (a JSON array of records, or a single JSON object)
// becomes one line of ROOT/analytics/<channel>.jsonl. A batch is on disk (synced) before it is
// acknowledged, because the client drops its queued copy on success.
//
// When a reply is lost the client sends the same batch again. Its records carry "user_id" and a
// rising per-install "seq", so a record whose seq is not above the highest one already stored for
// that user on that channel is a repeat and is dropped. Records without both are always kept.
//
// Values of fields named like secrets (…token, …secret, …password, …api_key) are stored as
// "[redacted]": attribution uploads carry the app and event tokens.
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace stylora::server {

class AnalyticsCollector {
public:
  struct Result {
    int status;           // HTTP status to answer
    std::string message;  // why, when not 200
    size_t records = 0;     // stored
    size_t duplicates = 0;  // dropped as repeats
  };

  AnalyticsCollector(std::filesystem::path canonicalRoot, size_t maxChannelBytes);

  Result append(std::string_view channel, std::string_view body);

  // Lower-case letters, digits and '_', 1 to 64 of them: the name becomes a file name.
  static bool isValidChannel(std::string_view channel);

private:
  using SeqByUser = std::unordered_map<std::string, int64_t>;
  SeqByUser& seenFor(const std::string& channel, const std::filesystem::path& file);

  std::unordered_map<std::string, SeqByUser> seen_;  // channel -> user -> highest stored seq
  std::filesystem::path root_;
  size_t maxChannelBytes_;
  std::mutex mutex_;  // one writer at a time keeps batches whole lines
};

}  // namespace stylora::server
