#pragma once
// The preference store on the device: SQLite (WAL) in the persistent data folder, with an in-memory
// mirror so reads and writes cost no I/O. Writes are visible at once and become durable at
// commit(), which the frame loop calls once per frame: one transaction holds a whole frame's
// writes, so a kill loses at most the frame in progress and never leaves half a frame behind.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/store/PrefStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class SqlitePrefStore : public PrefStore {
public:
  // Opens (or creates) the database file. Returns nullptr when it cannot be used; *damaged then
  // tells a broken file (not a database, corrupt, failed integrity check) from a busy one.
  static std::unique_ptr<SqlitePrefStore> open(const std::filesystem::path& file, bool* damaged = nullptr);
  ~SqlitePrefStore() override;

  int getInt(std::string_view key, int defaultValue = 0) const override;
  float getFloat(std::string_view key, float defaultValue = 0.f) const override;
  std::string getString(std::string_view key, std::string_view defaultValue = "") const override;
  void setInt(std::string_view key, int value) override;
  void setFloat(std::string_view key, float value) override;
  void setString(std::string_view key, std::string_view value) override;
  bool hasKey(std::string_view key) const override;
  void deleteKey(std::string_view key) override;
  void deleteAll() override;
  std::vector<Entry> entries() const override;
  // One transaction with every write since the last commit. A failed commit (disk full, locked)
  // keeps the writes pending for the next one.
  void commit() override;

  // Writes not yet committed (tests, and the frame loop's diagnostics).
  std::size_t pendingCount() const { return pending_.size() + (clearAll_ ? 1 : 0); }
  // Transactions committed since opening.
  std::size_t commitCount() const { return commits_; }
  const std::filesystem::path& file() const { return file_; }

private:
  using Value = std::variant<int, float, std::string>;
  SqlitePrefStore() = default;
  bool prepare();
  void set(std::string_view key, Value value);

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  std::map<std::string, Value, std::less<>> values_;
  // Key -> new value, or nullopt for a delete. Ordered so a commit writes in a stable order.
  std::map<std::string, std::optional<Value>, std::less<>> pending_;
  bool clearAll_ = false;
  std::size_t commits_ = 0;
};

// The store file's name inside the data folder.
inline constexpr std::string_view kPrefStoreFileName = "prefs.sqlite";

// The store the app installs with eng::installPrefs. A file that cannot be opened or fails the
// integrity check is moved aside (never deleted) under a timestamped name, with a log line, and a
// fresh store starts. When not even a fresh file can be made, a MemoryPrefStore answers.
std::unique_ptr<PrefStore> openPrefStore(const std::filesystem::path& dataDir);

// Renames a damaged SQLite file and its -wal/-shm side files to "<name>.corrupt-<UTC stamp>" (never
// deletes them) and logs where they went. False when the file could not be moved.
bool moveDamagedStoreAside(const std::filesystem::path& file);

}  // namespace eng
