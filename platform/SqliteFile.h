#pragma once
/// The life of every SQLite file the game keeps: owning handles, and the one opener that opens,
/// checks, recovers and sets aside. The preference store and the games store both open through it.
///
/// OpenFile(def) always returns a usable connection, in one of three kinds of access:
/// 1. File: the file (created when missing) opened with a busy time-out, checked with
///    SQLite's integrity check and against def.schema (every table in the file must be one of the
///    schema's, with the same columns, and every index, trigger and view one the schema makes), then
///    switched to WAL, given the schema's missing tables, and
///    a syncer (SqliteSyncer.h). A write that returns is committed and survives the process being
///    killed at once; the syncer makes it survive a power loss too, a moment later and off the
///    writing thread. A new file is made without syncs (it holds nothing yet) and the syncer's first
///    sync covers it. Where there is no write-ahead log or no syncer, every commit syncs itself.
/// 2. ReadOnly: the file can be read but not written (read-only file, directory or mount, full disk,
///    or def.readOnlyReason given). Its contents are copied into memory; the copy takes changes, the
///    file never sees them. One warning says that def.lost will not be kept.
/// 3. Memory: the file cannot be read at all (locked for longer than the time-out, missing
///    directory, damaged and not movable). An empty in-memory database with the schema; one error.
///
/// A missing file is made whole beside its name ("<file>.new", holding the schema) and renamed into
/// place, so the game never leaves an empty file at a store's name.
///
/// A file that fails the checks (not a database, damaged pages, cut short, foreign tables, indexes,
/// triggers or views, other columns, empty with no log to read it from, a header that would make it
/// read-only or names a schema format that does not exist, a log whose committed frames fail their
/// checksums) is never written to: it is renamed with its -wal, -shm and -journal files to
/// "<file>.corrupt-YYYYMMDD-HHMMSS" (with "-2", "-3"… when taken), one error names both paths, and a
/// fresh file starts. Every message names the file and SQLite's own message.
///
/// Plain SQLite and std::filesystem only, so the same life holds on every platform's file system.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/SqliteSyncer.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform::sqlite {

struct DbCloser {
  void operator()(sqlite3* db) const;
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const;
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

enum class Access { File, ReadOnly, Memory };

struct FileDef {
  std::filesystem::path path;
  /// The name that starts each log line ("Preference store").
  std::string what;
  /// What a read-only or in-memory run loses, for its log line ("scores of this run").
  std::string lost;
  /// CREATE TABLE statements (and pragmas such as user_version), run once on a fresh file; every
  /// table must be "IF NOT EXISTS" so that a file missing one of them gets it.
  const char* schema = "";
  /// How long an open or a write waits for another connection that holds the file's lock.
  int busyTimeoutMs = 2000;
  /// When not empty, the file is only read, and this says why ("the data directory is read-only").
  std::string readOnlyReason;
};

struct OpenedFile {
  Db db;  ///< never null
  /// Syncs db's commits in the background (File access only; null elsewhere). Keep it with db and
  /// destroy it first.
  std::unique_ptr<Syncer> syncer;
  Access access = Access::Memory;
  /// Where a damaged file was moved to ("" when none was).
  std::filesystem::path setAside;
  /// Why the access is not File ("" when it is).
  std::string reason;
};

/// Opens def.path as described above. Logs one line when the result is not a sound file.
OpenedFile OpenFile(const FileDef& def);

/// The longest path of a file that OpenFile can open: SQLite's limit, less the room its "-journal"
/// companion's name takes. A longer one can only run in memory.
std::size_t MaxPathBytes();

/// After a statement of a write transaction failed: SQLite's code (never SQLITE_OK) and its message
/// in error, both taken before the transaction is rolled back with the rollback statement given.
int AbandonWrite(sqlite3* db, sqlite3_stmt* rollback, std::string& error);

/// Whether a write's code says the disk had no room for it.
bool IsDiskFull(int code);

/// Runs one write transaction (attempt returns SQLITE_OK or SQLite's code) and, when it found the disk
/// full and the store's syncer made room by checkpointing the log, once more. Allocates nothing.
template <typename Attempt>
int WriteMakingRoom(Syncer* syncer, Attempt&& attempt) {
  int code = attempt();
  if (IsDiskFull(code) && syncer != nullptr && syncer->MakeRoom()) {
    code = attempt();
  }
  return code;
}

/// SQLite's message for the connection's last error, with the system's when one caused it
/// ("disk I/O error (No space left on device)").
std::string ErrorText(sqlite3* db);

}  // namespace platform::sqlite
