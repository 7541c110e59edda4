#include "engine/store/SqliteSetup.h"

#include <sqlite3.h>

#include <string>

namespace eng {

namespace {
bool run(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

// The first column of the first row, or empty.
std::string firstText(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    if (auto* t = sqlite3_column_text(st, 0)) out = reinterpret_cast<const char*>(t);
  sqlite3_finalize(st);
  return out;
}
}  // namespace

bool setUpSqliteStore(sqlite3* db, const char* schema) {
  const bool fresh = firstText(db, "PRAGMA page_count") == "0";
  if (!run(db, fresh ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL")) return false;
  // An in-memory database (a queue that found no file) keeps its memory journal.
  const char* name = sqlite3_db_filename(db, "main");
  const bool inMemory = !name || !*name;
  if (!inMemory && firstText(db, "PRAGMA journal_mode") != "wal" && firstText(db, "PRAGMA journal_mode=WAL") != "wal")
    return false;
  if (!run(db, std::string("BEGIN;") + schema + ";COMMIT")) {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  // NORMAL in WAL mode survives any kill of the process (committed frames are in the OS's hands);
  // only a power cut can drop the last frames, and even then the file stays sound.
  if (fresh && !run(db, "PRAGMA synchronous=NORMAL")) return false;
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  return true;
}

}  // namespace eng
