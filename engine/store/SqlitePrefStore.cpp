/*
 * Keeps the preferences in a SQLite table with a full copy in memory. open checks the file and
 * loads the table into values_; from then on reads use values_ alone, while writes change values_
 * and queue the same change in pending_. commit writes the queue in one transaction and empties it
 * only on success, so a failed commit is repeated by the next one. openPrefStore ties this
 * together: it moves a damaged file aside, tries once more with a fresh one and falls back to
 * memory.
 */
#include "engine/store/SqlitePrefStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/store/SqliteSetup.h"

namespace eng {

namespace {

// These numbers are stored in the table's type column, so changing one would misread existing
// files.
enum StoredType { kInt = 0, kFloat = 1, kString = 2 };

bool exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    logWarning("prefs: ", sql, " failed: ", err ? err : sqlite3_errstr(rc));
    sqlite3_free(err);
    return false;
  }
  return true;
}

// The single text a pragma answers ("wal", "ok"), or empty when it fails.
std::string pragmaText(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    if (auto* t = sqlite3_column_text(st, 0)) out = reinterpret_cast<const char*>(t);
    // integrity_check lists one row per problem; a sound file answers exactly one "ok".
    if (sqlite3_step(st) == SQLITE_ROW) out += " (and more)";
  } else {
    out.clear();
  }
  sqlite3_finalize(st);
  return out;
}

std::string utcStamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

}  // namespace

bool moveDamagedStoreAside(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string base = file.string() + ".corrupt-" + utcStamp();
  std::string target = base;
  // The stamp counts whole seconds, so a second move within one second needs a suffix: base, then
  // base-2, base-3. A leftover -wal file also blocks a name, since SQLite would pair it with the
  // database moved there.
  for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n) target = base + "-" + std::to_string(n);
  fs::rename(file, target, ec);
  if (ec) {
    logError("store: cannot move the unreadable file ", file.string(), " aside: ", ec.message());
    return false;
  }
  // SQLite finds these files by the database's name, so they follow it; a log left behind would
  // sit beside the fresh database.
  for (const char* side : {"-wal", "-shm"}) {
    fs::path from = file.string() + side;
    if (fs::exists(from, ec)) fs::rename(from, target + side, ec);
  }
  logWarning("store: ", file.string(), " could not be used; kept it as ", target, " and started a fresh one");
  return true;
}

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::open(const std::filesystem::path& file, bool* damaged) {
  if (damaged) *damaged = false;
  std::unique_ptr<SqlitePrefStore> store(new SqlitePrefStore());
  store->file_ = file;
  int rc = sqlite3_open_v2(file.c_str(), &store->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    logWarning("prefs: cannot open ", file.string(), ": ", sqlite3_errstr(rc));
    if (damaged) *damaged = rc == SQLITE_CANTOPEN && std::filesystem::exists(file);
    return nullptr;
  }
  sqlite3* db = store->db_;
  // A busy or locked file (another copy of the game) is not damaged: only a file that is not a
  // database, is corrupt, or fails the integrity check is moved aside.
  auto markDamage = [&](bool integrityFailed) {
    // The low byte is the primary result code: SQLITE_CORRUPT_INDEX, 779, becomes 11,
    // SQLITE_CORRUPT.
    int code = sqlite3_errcode(db) & 0xff;
    if (damaged) *damaged = integrityFailed || code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
  };
  // Waits up to 200 ms for another connection's lock; the limit also holds for later commits.
  sqlite3_busy_timeout(db, 200);
  // Checked before anything is written, so a damaged file is moved aside exactly as it was found.
  std::string check = pragmaText(db, "PRAGMA integrity_check");
  if (check != "ok") {
    logWarning("prefs: integrity check of ", file.string(), " failed: ",
               check.empty() ? std::string(sqlite3_errmsg(db)) : check);
    markDamage(!check.empty());
    return nullptr;
  }
  // The value column has no declared type, so SQLite stores integers, reals and text as they are
  // bound.
  if (!setUpSqliteStore(db, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)")) {
    logWarning("prefs: ", file.string(), " cannot be set up (WAL, table): ", sqlite3_errmsg(db));
    markDamage(false);
    return nullptr;
  }

  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr) != SQLITE_OK)
    return markDamage(false), nullptr;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
    switch (sqlite3_column_int(st, 1)) {
      case kInt: store->values_[key] = sqlite3_column_int(st, 2); break;
      case kFloat: store->values_[key] = static_cast<float>(sqlite3_column_double(st, 2)); break;
      case kString: {
        // A NULL value gives a null pointer and zero bytes, and is read as an empty string.
        auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        store->values_[key] = std::string(t ? t : "", sqlite3_column_bytes(st, 2));
        break;
      }
      // The row stays in the table but not in values_, so reads of that key answer the default.
      default: logWarning("prefs: skipping key ", key, " of unknown type"); break;
    }
  }
  // Finalized before the result is checked, as sqlite3_close refuses to close while a statement is
  // open.
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    logWarning("prefs: reading ", file.string(), " failed: ", sqlite3_errmsg(db));
    markDamage(false);
    return nullptr;
  }
  if (!store->prepare()) return markDamage(false), nullptr;
  return store;
}

bool SqlitePrefStore::prepare() {
  const char* upsert =
      "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
      "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
  // Both statements live as long as the store, and both take the key as ?1, so commit can bind it
  // the same way for either.
  return sqlite3_prepare_v3(db_, upsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v3(db_, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &remove_,
                            nullptr) == SQLITE_OK;
}

SqlitePrefStore::~SqlitePrefStore() {
  // upsert_ is null when open gave up before prepare, so there is nothing to commit; finalizing or
  // closing null does nothing.
  if (db_ && upsert_) commit();
  sqlite3_finalize(upsert_);
  sqlite3_finalize(remove_);
  sqlite3_close(db_);
}

int SqlitePrefStore::getInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (auto* v = std::get_if<int>(&it->second)) return *v;
  return defaultValue;
}

float SqlitePrefStore::getFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return defaultValue;
}

std::string SqlitePrefStore::getString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(defaultValue);
}

void SqlitePrefStore::set(std::string_view key, Value value) {
  std::string k(key);
  values_[k] = value;
  // Keyed by name, so ten writes to one key between commits become a single row write with the
  // last value.
  pending_[std::move(k)] = std::move(value);
}

void SqlitePrefStore::setInt(std::string_view key, int value) { set(key, value); }
void SqlitePrefStore::setFloat(std::string_view key, float value) { set(key, value); }
void SqlitePrefStore::setString(std::string_view key, std::string_view value) { set(key, std::string(value)); }

bool SqlitePrefStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void SqlitePrefStore::deleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  pending_[std::string(key)] = std::nullopt;
}

void SqlitePrefStore::deleteAll() {
  values_.clear();
  // Queued changes are void once the table is emptied; those made after this call queue up again
  // and are applied after the wipe.
  pending_.clear();
  clearAll_ = true;
}

std::vector<PrefStore::Entry> SqlitePrefStore::entries() const {
  std::vector<Entry> out;
  out.reserve(values_.size());
  for (const auto& [key, value] : values_) {  // the map keeps keys sorted
    Entry e;
    e.key = key;
    if (auto* i = std::get_if<int>(&value)) {
      e.type = Type::Int;
      e.intValue = *i;
    } else if (auto* f = std::get_if<float>(&value)) {
      e.type = Type::Float;
      e.floatValue = *f;
    } else {
      e.type = Type::String;
      e.stringValue = std::get<std::string>(value);
    }
    out.push_back(std::move(e));
  }
  return out;
}

void SqlitePrefStore::commit() {
  if (!db_ || (pending_.empty() && !clearAll_)) return;
  auto fail = [&](const char* what) {
    // The message is read first, because the resets and the rollback can replace it.
    logWarning("prefs: commit failed (", what, "): ", sqlite3_errmsg(db_), "; keeping ", pendingCount(),
               " writes for the next frame");
    sqlite3_reset(upsert_);
    sqlite3_reset(remove_);
    // Some errors end the transaction by themselves; autocommit being off shows that one is still
    // open.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  };
  // Takes the write lock at once, so a lock conflict shows before any row is written.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("begin");
  if (clearAll_ && sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK)
    return fail("delete all");
  for (const auto& [key, value] : pending_) {
    sqlite3_stmt* st = value ? upsert_ : remove_;
    // SQLITE_STATIC means no copy is made: the text belongs to pending_, which is not changed
    // before the bindings are cleared.
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value) {
      if (auto* i = std::get_if<int>(&*value)) {
        sqlite3_bind_int(st, 2, kInt);
        sqlite3_bind_int(st, 3, *i);
      } else if (auto* f = std::get_if<float>(&*value)) {
        sqlite3_bind_int(st, 2, kFloat);
        sqlite3_bind_double(st, 3, *f);
      } else {
        const auto& s = std::get<std::string>(*value);
        sqlite3_bind_int(st, 2, kString);
        sqlite3_bind_text(st, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
      }
    }
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE) return fail("write");
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("commit");
  pending_.clear();
  clearAll_ = false;
  ++commits_;
}

std::unique_ptr<PrefStore> openPrefStore(const std::filesystem::path& dataDir) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  std::filesystem::path file = dataDir / kPrefStoreFileName;
  bool damaged = false;
  // A file that is only locked is not marked damaged: it stays where it is, and this run uses the
  // memory store.
  if (auto store = SqlitePrefStore::open(file, &damaged)) return store;
  if (damaged && moveDamagedStoreAside(file)) {
    if (auto store = SqlitePrefStore::open(file)) return store;
  }
  logError("prefs: no usable store in ", dataDir.string(), "; this run keeps its preferences in memory only");
  return std::make_unique<MemoryPrefStore>();
}

}  // namespace eng
