#pragma once
// The analytics collector: each uploaded batch (a JSON array of records, or a single JSON object)
// becomes one line of ROOT/analytics/<channel>.jsonl. A batch is on disk (synced) before it is
// acknowledged, because the client drops its queued copy on success.
//
// When a reply is lost the client sends the same batch again. Its records carry "user_id" and a
// per-install "seq", so a record whose (user_id, seq) is already stored on that channel is a
// repeat and is dropped. Records without both are always kept.
//
// Values of fields named like secrets (…token, …secret, …password, …api_key) are stored as
// "[redacted]": attribution uploads carry the app and event tokens.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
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
  // Stored seqs as closed ranges (start -> end): uploads come mostly in order, so a user's whole
  // history is usually one range, while out-of-order batches are still recognised exactly.
  struct SeqSet {
    std::map<int64_t, int64_t> ranges;
    bool contains(int64_t seq) const;
    void insert(int64_t seq);
  };
  using SeqByUser = std::unordered_map<std::string, SeqSet>;
  SeqByUser& seenFor(const std::string& channel, const std::filesystem::path& file);

  std::unordered_map<std::string, SeqByUser> seen_;  // channel -> user -> stored seqs
  std::filesystem::path root_;
  size_t maxChannelBytes_;
  std::mutex mutex_;  // one writer at a time keeps batches whole lines
};

}  // namespace stylora::server
