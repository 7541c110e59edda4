#pragma once
// How every SQLite store of the game is set up once it is open: WAL with synchronous=NORMAL,
// its tables made in one transaction, no checkpoint when it closes.
//
// Syncs are what opening costs: switching a new file to WAL and creating its tables would sync
// the disk a dozen times under SQLite's defaults. A brand-new (empty) file is set up with syncs
// off, because there is nothing in it to lose: a file that lost its setup in a power cut is set up
// the same way next time. Closing skips the checkpoint (and its syncs): the WAL holds every
// committed transaction and the next open reads it.
struct sqlite3;

namespace eng {

// False (with SQLite's message in the connection) when the file takes no WAL mode or the schema
// fails; `schema` is one or more CREATE ... IF NOT EXISTS statements.
bool setUpSqliteStore(sqlite3* db, const char* schema);

}  // namespace eng
