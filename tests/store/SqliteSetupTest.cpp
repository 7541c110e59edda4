// Opening, filling and closing the stores syncs the disk not once: a start of the game used to
// wait for a dozen syncs before its first frame.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>

#include "engine/store/SqlitePrefStore.h"
#include "engine/store/SqliteSetup.h"

namespace fs = std::filesystem;

namespace {

// A VFS over the default one that counts the syncs of every file it opens.
std::atomic<int> g_syncs{0};
// Filled in by the first call of countingVfs(), so that call has to come before countedOpen can
// run.
sqlite3_vfs* g_base = nullptr;
sqlite3_io_methods g_methods{};
const sqlite3_io_methods* g_baseMethods = nullptr;

// SQLite allocates this struct itself, szOsFile bytes of it, and hands it around as a
// sqlite3_file*. The casts back to CountedFile work only while base stays the first member. The
// real file is a separate allocation because its size is known only at run time.
struct CountedFile {
  sqlite3_file base;  // our methods
  sqlite3_file* real;
};

// Frees just the inner file that countedOpen allocated; the CountedFile around it belongs to
// SQLite.
int countedClose(sqlite3_file* f) {
  auto* c = reinterpret_cast<CountedFile*>(f);
  int rc = c->real->pMethods ? c->real->pMethods->xClose(c->real) : SQLITE_OK;
  sqlite3_free(c->real);
  return rc;
}
// Unwraps the parameter, which has to be named f, and calls the same method on the real file. The
// ## drops the comma when there are no further arguments, as with xSectorSize.
#define FORWARD(name, ...) reinterpret_cast<CountedFile*>(f)->real->pMethods->name(reinterpret_cast<CountedFile*>(f)->real, ##__VA_ARGS__)
int countedRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return FORWARD(xRead, b, n, o); }
int countedWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return FORWARD(xWrite, b, n, o); }
int countedTruncate(sqlite3_file* f, sqlite3_int64 s) { return FORWARD(xTruncate, s); }
// Counts the call before passing it on, so a sync that fails is counted too.
int countedSync(sqlite3_file* f, int flags) {
  ++g_syncs;
  return FORWARD(xSync, flags);
}
int countedSize(sqlite3_file* f, sqlite3_int64* s) { return FORWARD(xFileSize, s); }
int countedLock(sqlite3_file* f, int l) { return FORWARD(xLock, l); }
int countedUnlock(sqlite3_file* f, int l) { return FORWARD(xUnlock, l); }
int countedCheck(sqlite3_file* f, int* r) { return FORWARD(xCheckReservedLock, r); }
int countedControl(sqlite3_file* f, int op, void* a) { return FORWARD(xFileControl, op, a); }
int countedSector(sqlite3_file* f) { return FORWARD(xSectorSize); }
int countedCaps(sqlite3_file* f) { return FORWARD(xDeviceCharacteristics); }
int countedShmMap(sqlite3_file* f, int p, int s, int e, void volatile** m) { return FORWARD(xShmMap, p, s, e, m); }
int countedShmLock(sqlite3_file* f, int o, int n, int fl) { return FORWARD(xShmLock, o, n, fl); }
void countedShmBarrier(sqlite3_file* f) { FORWARD(xShmBarrier); }
int countedShmUnmap(sqlite3_file* f, int d) { return FORWARD(xShmUnmap, d); }
#undef FORWARD

// Passes the base VFS, not ours, to its own xOpen. When the open fails, the null pMethods tells
// SQLite not to call xClose, so the inner file has to be freed here.
int countedOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* c = reinterpret_cast<CountedFile*>(f);
  c->real = static_cast<sqlite3_file*>(sqlite3_malloc(g_base->szOsFile));
  // Zeroed so that pMethods reads as null if xOpen returns before setting it.
  std::memset(c->real, 0, size_t(g_base->szOsFile));
  int rc = g_base->xOpen(g_base, name, c->real, flags, outFlags);
  if (rc != SQLITE_OK || !c->real->pMethods) {
    sqlite3_free(c->real);
    c->base.pMethods = nullptr;
    return rc;
  }
  g_baseMethods = c->real->pMethods;
  // The version is capped at 2 because the two methods of version 3, xFetch and xUnfetch, are left
  // null. A base of version 1 stays at 1, so SQLite does not call the shared memory forwards,
  // which WAL otherwise relies on.
  g_methods = {std::min(2, g_baseMethods->iVersion), countedClose, countedRead, countedWrite, countedTruncate,
               countedSync, countedSize, countedLock, countedUnlock, countedCheck, countedControl, countedSector,
               countedCaps, countedShmMap, countedShmLock, countedShmBarrier, countedShmUnmap, nullptr, nullptr};
  c->base.pMethods = &g_methods;
  return SQLITE_OK;
}

// Copies the default VFS and replaces only what opening a file needs; deleting, path handling and
// the rest remain the base's functions. It has to run first while the base is still the default,
// or g_base would point at the counting VFS itself.
sqlite3_vfs* countingVfs() {
  static sqlite3_vfs vfs = [] {
    g_base = sqlite3_vfs_find(nullptr);
    sqlite3_vfs v = *g_base;
    v.zName = "stylora-counted";
    // SQLite allocates this many bytes per file, so it must be the wrapper's size and not the
    // base's.
    v.szOsFile = int(sizeof(CountedFile));
    v.xOpen = countedOpen;
    v.pNext = nullptr;
    return v;
  }();
  return &vfs;
}

// The process id keeps test processes running side by side apart, and clearing first drops
// whatever an earlier process with the same id left.
struct Dir {
  fs::path path = fs::temp_directory_path() / ("stylora_sqlitesetup_" + std::to_string(getpid()));
  Dir() { fs::remove_all(path), fs::create_directories(path); }
  ~Dir() { fs::remove_all(path); }
};

}  // namespace

TEST(SqliteSetup, AFreshStoreIsMadeFilledReopenedAndClosedWithoutASingleSync) {
  sqlite3_vfs* previous = sqlite3_vfs_find(nullptr);
  // Made the default because sqlite3_open names no VFS. This must come before the first store is
  // opened, or its files would bypass the counter.
  sqlite3_vfs_register(countingVfs(), 1);
  Dir dir;
  g_syncs = 0;
  {
    auto store = eng::openPrefStore(dir.path);
    // Zero syncs would prove nothing if the factory had handed back another kind of store.
    ASSERT_NE(dynamic_cast<eng::SqlitePrefStore*>(store.get()), nullptr);
    for (int frame = 0; frame < 5; ++frame) {
      store->setInt("frame", frame);
      store->setString("LANGUAGE", "FR");
      store->commit();
    }
  }
  EXPECT_EQ(g_syncs.load(), 0) << "making, filling and closing a fresh store";
  {
    auto again = eng::openPrefStore(dir.path);
    EXPECT_EQ(again->getInt("frame"), 4) << "closing without a checkpoint keeps every commit";
    EXPECT_EQ(again->getString("LANGUAGE"), "FR");
  }
  // Another store's schema: several tables, one transaction.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path / "queue.sqlite").c_str(), &db), SQLITE_OK);
  EXPECT_TRUE(eng::setUpSqliteStore(db, "CREATE TABLE IF NOT EXISTS a(x); CREATE TABLE IF NOT EXISTS b(y)"));
  sqlite3_exec(db, "INSERT INTO a VALUES(1)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(g_syncs.load(), 0) << "reopening, and a second store";

  // The journal mode is kept in the database file, so a plain connection that skips
  // setUpSqliteStore still reports it.
  ASSERT_EQ(sqlite3_open((dir.path / "queue.sqlite").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
  sqlite3_finalize(st);
  sqlite3_close(db);

  sqlite3_vfs_unregister(countingVfs());
  sqlite3_vfs_register(previous, 1);
}
