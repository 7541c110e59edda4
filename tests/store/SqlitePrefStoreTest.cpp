/*
 * Checks a preference store kept in an SQLite file. Writes are held as pending and visible to the
 * store at once, and commit puts them in the file as one transaction. A second connection, Peer,
 * looks at the file on its own to tell committed data from pending. The later tests go through
 * openPrefStore, which must replace a damaged file, leave a locked one alone and recover after the
 * writing process is killed.
 */
#include "engine/store/SqlitePrefStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a directory of its own and removes it at the end. Declare it before any store or
// Peer, so that these close their files first.
class TempDir {
public:
  TempDir() {
    // A writable array, because mkdtemp puts the chosen name over the X characters.
    char tmpl[] = "/tmp/stylora-prefs-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    // The overload with an error code does not throw when a file cannot be removed, which a
    // destructor must not do.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path file() const { return path_ / eng::kPrefStoreFileName; }
  // Every file whose name marks a store moved aside.
  std::vector<fs::path> movedAside() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(path_))
      if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path());
    return out;
  }

private:
  fs::path path_;
};

std::unique_ptr<eng::SqlitePrefStore> openStore(const TempDir& dir) {
  auto store = eng::SqlitePrefStore::open(dir.file());
  EXPECT_TRUE(store);
  return store;
}

// A second connection sees only what the store has committed.
struct Peer {
  // Opened without the create flag, so looking for a store that does not exist leaves no empty
  // file behind.
  explicit Peer(const fs::path& file) { sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr); }
  // SQLite normally hands out a handle even when opening fails, and that handle has to be closed
  // as well.
  ~Peer() { sqlite3_close(db); }
  int rows() {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &st, nullptr);
    // -1 means the table could not be read, which keeps an unreadable file apart from an empty
    // table.
    int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
  }
  std::string integrity() {
    sqlite3_stmt* st = nullptr;
    std::string out = "failed";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return out;
  }
  sqlite3* db = nullptr;
};

TEST(SqlitePrefStore, ValuesKeepTheirTypeAndOtherReadsGetTheirDefault) {
  TempDir dir;
  // SQL inside a key or a value has to be stored as plain text. Pasted into a statement, it would
  // break the write or drop the table.
  const std::string hostileKey = "k'); DROP TABLE prefs; --";
  {
    auto store = openStore(dir);
    store->setInt("SOFT_CURRENCY", 1500);
    store->setFloat("VOLUME", 0.1f);
    store->setString("PLAYER_NAME", "Mia \xe2\x9c\xbf");
    store->setString(hostileKey, "x'); DELETE FROM prefs; --");
    store->setString("EMPTY", "");
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest int has no
    // literal of its own.
    store->setInt("NEG", -2147483647 - 1);
    store->commit();
  }
  auto store = openStore(dir);  // every read below comes back from the file
  struct Read {
    std::string key;
    int asInt;
    float asFloat;
    std::string asString;
  };
  // Defaults: 7, 2.5, "dflt". A key of another type answers the default like a missing one.
  std::vector<Read> reads = {
      {"SOFT_CURRENCY", 1500, 2.5f, "dflt"},
      {"VOLUME", 7, 0.1f, "dflt"},
      {"PLAYER_NAME", 7, 2.5f, "Mia \xe2\x9c\xbf"},
      {hostileKey, 7, 2.5f, "x'); DELETE FROM prefs; --"},
      {"EMPTY", 7, 2.5f, ""},
      {"NEG", -2147483647 - 1, 2.5f, "dflt"},
      {"MISSING", 7, 2.5f, "dflt"},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.key);
    EXPECT_EQ(store->getInt(r.key, 7), r.asInt);
    EXPECT_EQ(store->getFloat(r.key, 2.5f), r.asFloat);  // exact: a float survives the round trip
    EXPECT_EQ(store->getString(r.key, "dflt"), r.asString);
    EXPECT_EQ(store->hasKey(r.key), r.key != "MISSING");
  }
  // A key changes type when written with another type.
  store->setString("SOFT_CURRENCY", "lots");
  EXPECT_EQ(store->getInt("SOFT_CURRENCY", 7), 7);
  EXPECT_EQ(store->getString("SOFT_CURRENCY"), "lots");

  auto entries = store->entries();
  // Six keys were written. The missing key was not created by reading it, and the key that changed
  // its type still counts once.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.key < b.key; }));
  auto vol = std::find_if(entries.begin(), entries.end(), [](auto& e) { return e.key == "VOLUME"; });
  EXPECT_EQ(vol->type, eng::PrefStore::Type::Float);
  EXPECT_EQ(vol->floatValue, 0.1f);
}

TEST(SqlitePrefStore, DeletesPersistAndDeleteAllThenWriteKeepsOnlyTheNewWrite) {
  TempDir dir;
  {
    auto store = openStore(dir);
    store->setInt("A", 1);
    store->setInt("B", 2);
    store->setInt("C", 3);
    store->commit();
    store->deleteKey("A");
    EXPECT_FALSE(store->hasKey("A"));
    // The deleted key was already in the file, so the delete itself has to be committed to last
    // beyond this block.
    store->commit();
  }
  {
    auto store = openStore(dir);
    EXPECT_FALSE(store->hasKey("A"));
    EXPECT_EQ(store->getInt("B"), 2);
    // Same frame: delete everything, then write one key and re-delete another that was pending.
    store->setInt("D", 4);
    // Clears the committed B and C as well as the pending D. The writes that follow must survive
    // it, so their order within the frame matters.
    store->deleteAll();
    store->setInt("E", 5);
    store->setInt("F", 6);
    store->deleteKey("F");
    store->commit();
  }
  auto store = openStore(dir);
  auto entries = store->entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].key, "E");
  EXPECT_EQ(entries[0].intValue, 5);
}

TEST(SqlitePrefStore, WritesAreVisibleAtOnceAndReachTheFileAsOneTransactionPerFrame) {
  TempDir dir;
  auto store = openStore(dir);
  // Opened after the store, which creates the file.
  Peer peer(dir.file());
  for (int i = 0; i < 20; ++i) store->setInt("K" + std::to_string(i), i);
  EXPECT_EQ(store->getInt("K19"), 19);  // the writer sees its own writes before the commit
  // 0 and not -1: the table already exists but none of the 20 writes is in it.
  EXPECT_EQ(peer.rows(), 0);            // the file does not
  store->commit();
  EXPECT_EQ(peer.rows(), 20);
  // Twenty writes make one transaction, not twenty.
  EXPECT_EQ(store->commitCount(), 1u);
  store->commit();  // a frame without writes costs no transaction
  EXPECT_EQ(store->commitCount(), 1u);
}

TEST(SqlitePrefStore, ACommitThatCannotWriteKeepsTheFramesWritesForTheNextOne) {
  TempDir dir;
  auto store = openStore(dir);
  store->setInt("SOFT_CURRENCY", 10);
  {
    Peer locker(dir.file());
    // BEGIN IMMEDIATE takes the write lock at once without changing anything, so the store's own
    // commit finds the file busy.
    ASSERT_EQ(sqlite3_exec(locker.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    eng::LogCapture log;
    store->commit();  // busy: another writer holds the file
    EXPECT_TRUE(log.contains("commit failed"));
    // The failed commit must keep the write pending. Dropping it would lose the value without the
    // caller knowing.
    EXPECT_EQ(store->pendingCount(), 1u);
    sqlite3_exec(locker.db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  store->setInt("HARD_CURRENCY", 3);
  store->commit();
  EXPECT_EQ(store->pendingCount(), 0u);
  Peer peer(dir.file());
  // Both rows arrive with the second commit: the one that failed before and the one added since.
  EXPECT_EQ(peer.rows(), 2);
}

TEST(OpenPrefStore, ABrokenFileIsMovedAsideIntactAndAFreshStoreWorks) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
  };
  std::vector<Case> cases = {
      {"garbage bytes",
       [](const fs::path& f) {
         std::ofstream out(f, std::ios::binary);
         // The bytes follow a fixed pattern that starts with 0, so the file lacks SQLite's header
         // and is the same on each run.
         for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 131) & 0xff));
       }},
      {"a real store with a page overwritten",
       [](const fs::path& f) {
         {
           auto s = eng::SqlitePrefStore::open(f);
           // 2000 values of 40 characters take over 80,000 bytes, so the file reaches well past
           // the part overwritten below.
           for (int i = 0; i < 2000; ++i) s->setString("KEY_" + std::to_string(i), std::string(40, 'v'));
           s->commit();
         }
         sqlite3* db = nullptr;  // fold the WAL into the main file so the damage is what is read
         sqlite3_open(f.c_str(), &db);
         sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
         sqlite3_close(db);
         std::fstream io(f, std::ios::binary | std::ios::in | std::ios::out);
         // Overwrites bytes 12288 to 16383. The start of the file stays intact, so its header
         // still looks like a valid store.
         io.seekp(4096 * 3);
         for (int i = 0; i < 4096; ++i) io.put(static_cast<char>(0xA5));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.damage(dir.file());
    // Read before the store is opened, so the bytes can be compared with the file that was moved
    // aside.
    std::string before;
    {
      std::ifstream in(dir.file(), std::ios::binary);
      before.assign(std::istreambuf_iterator<char>(in), {});
    }
    eng::LogCapture log;
    auto store = eng::openPrefStore(dir.path());
    ASSERT_NE(dynamic_cast<eng::SqlitePrefStore*>(store.get()), nullptr) << "fell back to memory";
    EXPECT_TRUE(log.contains("kept it as"));
    auto aside = dir.movedAside();
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream in(aside[0], std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(kept == before) << "the damaged file must be kept as it was";

    store->setInt("WIN_COUNTED", 3);
    store->commit();
    // Closes the store first, so the value below comes from the file and not from memory.
    store.reset();
    auto again = eng::openPrefStore(dir.path());
    EXPECT_EQ(again->getInt("WIN_COUNTED"), 3);
    // Still one file moved aside, so the fresh store was accepted when it was opened again.
    EXPECT_EQ(dir.movedAside().size(), 1u);
  }
}

TEST(OpenPrefStore, AStoreLockedByAnotherProcessIsNotTreatedAsCorrupt) {
  TempDir dir;
  {
    auto s = openStore(dir);
    s->setInt("KEY", 2);
    s->commit();
  }
  Peer locker(dir.file());
  // Holds the file exclusively while the store below tries to open it.
  sqlite3_exec(locker.db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  auto store = eng::openPrefStore(dir.path());
  // The store falls back to one that does not use the file. Moving the file aside instead would
  // cost the player data that is perfectly sound.
  EXPECT_EQ(dynamic_cast<eng::SqlitePrefStore*>(store.get()), nullptr);
  EXPECT_TRUE(dir.movedAside().empty());
  sqlite3_exec(locker.db, "COMMIT", nullptr, nullptr, nullptr);
}

// The child: frames of writes, each committed and then reported through the pipe. Killed at a
// random moment by the parent; never returns.
[[noreturn]] void writeFramesUntilKilled(const fs::path& dir, int reportFd) {
  eng::setLogToStderr(false);
  auto store = eng::openPrefStore(dir);
  // Carries on after the last frame in the file, so the numbers keep rising over all the rounds. A
  // new store starts at 1.
  for (int frame = store->getInt("frame") + 1;; ++frame) {
    store->setInt("frame", frame);
    store->setFloat("half", frame * 0.5f);
    store->setString("text", "frame " + std::to_string(frame));
    // The 16 slots are reused in turn, so frame 17 overwrites slot_1. The file then holds traces
    // of the last 16 frames to check.
    store->setInt("slot_" + std::to_string(frame % 16), frame);
    // The length runs from 0 to 3840 bytes, so the size of the transactions keeps changing.
    store->setString("bulk", std::string(static_cast<std::size_t>(frame % 97) * 40, 'b'));
    store->commit();
    // Reported only after the commit, so the parent may rely on every number it receives. _exit
    // leaves without running the test framework's clean-up in the child.
    if (write(reportFd, &frame, sizeof frame) != sizeof frame) _exit(3);
  }
}

TEST(SqlitePrefStoreCrash, KilledAtRandomMomentsTheStoreStaysSoundAndKeepsEveryCommittedFrame) {
  TempDir dir;
  // A new seed each run tries other moments. The trace prints it, so a failing run's delays can be
  // drawn again.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayUs(0, 8000);
  int lastReported = 0;
  int killsMidWrite = 0;

  for (int round = 0; round < 200; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      writeFramesUntilKilled(dir.path(), fds[1]);
    }
    // The parent has to close its copy of the write end, or the reading loop below would never
    // reach the end of the pipe.
    close(fds[1]);
    int frame = 0;
    int reportsThisRound = 0;
    if (round % 2 == 0) {
      // Half the kills land inside the write loop whatever the machine's load: wait for the
      // child's first committed frame before drawing the moment. The other half may also hit the
      // opening of the store.
      pollfd p{fds[0], POLLIN, 0};
      ASSERT_EQ(poll(&p, 1, 10000), 1) << "the child never committed, round " << round;
      ASSERT_EQ(read(fds[0], &frame, sizeof frame), static_cast<ssize_t>(sizeof frame));
      lastReported = frame;
      ++reportsThisRound;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));  // the random kill moment
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own in round " << round;
    // Reports sent before the kill are still in the pipe. They have to be drained to learn the
    // last frame known to be committed.
    while (read(fds[0], &frame, sizeof frame) == sizeof frame) {
      lastReported = frame;
      ++reportsThisRound;
    }
    close(fds[0]);
    if (reportsThisRound > 0) ++killsMidWrite;

    {
      Peer peer(dir.file());
      // A kill may come before the file was created. Peer does not create one, so there is nothing
      // to check then.
      if (fs::exists(dir.file())) {
        ASSERT_EQ(peer.integrity(), "ok") << "round " << round;
      }
    }
    auto store = eng::openPrefStore(dir.path());
    ASSERT_NE(dynamic_cast<eng::SqlitePrefStore*>(store.get()), nullptr) << "round " << round;
    ASSERT_TRUE(dir.movedAside().empty()) << "a kill left a store that looked corrupt, round " << round;
    int f = store->getInt("frame");
    ASSERT_GE(f, lastReported) << "a committed frame was lost in round " << round;
    // One frame more is allowed, because the child may be killed after a commit and before its
    // report.
    ASSERT_LE(f, lastReported + 1) << "more than the frame in progress appeared";
    // No frame has been committed yet, so there are no values to compare.
    if (f == 0) continue;
    // Every value of the newest frame is there: no frame was ever half written.
    ASSERT_EQ(store->getFloat("half"), f * 0.5f) << "round " << round;
    ASSERT_EQ(store->getString("text"), "frame " + std::to_string(f));
    ASSERT_EQ(store->getString("bulk").size(), static_cast<std::size_t>(f % 97) * 40);
    // Checks the last 16 frames. For f = 20 these are 5 to 20, with frame 16 in slot_0 and frame
    // 20 in slot_4; the max keeps early rounds from going below frame 1.
    for (int m = std::max(1, f - 15); m <= f; ++m) ASSERT_EQ(store->getInt("slot_" + std::to_string(m % 16)), m);
    // A frame that was committed but not reported becomes the new baseline, since the next child
    // continues from it.
    lastReported = f;
  }
  // The 100 even rounds each wait for a report and so count. This fails if that wait stops doing
  // its job.
  EXPECT_GE(killsMidWrite, 100) << "too few kills landed while frames were being written";
}

}  // namespace
