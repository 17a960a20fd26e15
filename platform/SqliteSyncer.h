#pragma once
/// Durability in the background for a store's SQLite file in write-ahead-log mode.
///
/// A connection with a syncer commits with synchronous=NORMAL: when a commit returns, its pages are in
/// the log file, handed to the system, so a process that is killed right after loses nothing. The
/// sync that the commit skipped is the syncer's: SQLite's WAL hook wakes its worker thread, which
/// gathers the commits of the next few milliseconds and syncs the log once for all of them, as a
/// commit with synchronous=FULL would have synced it. A power loss keeps every write that a finished
/// sync covered, so at most those of the last few milliseconds are lost to one. The frame that writes
/// waits for the disk only where SQLite starts its log over older frames: a log whose file is new or
/// empty (every start after a clean close) is started without syncs, its header and its name in the
/// directory synced by the worker with its first commit; once the log holds a thousand pages (once in a
/// thousand writes) the committing thread checkpoints it, as SQLite's own automatic checkpoint does,
/// which the syncer keeps as it was, and the next commit syncs the header of the log it starts over.
///
/// Room on the disk: a checkpointed log is started over by the next commit in the room it already
/// has, so a commit needs new room only while the log grows. On a disk with little room the log is
/// checkpointed earlier, once it holds an eighth of the room left (at least a few pages), and after a
/// commit that found no room, MakeRoom checkpoints it at once so that the commit can be tried again.
///
/// The worker starts at the first commit, so a run that writes nothing starts no thread. Where no
/// thread can start, the connection goes back to synchronous=FULL and SQLite's own checkpoints.
/// A platform without write-ahead logging (the browser's file system) has no syncer.
///
/// Destroy the syncer before its connection closes, with no statement of it running: the destructor
/// waits for the last sync and for the worker to merge the log into the file (syncing both there), and
/// the connection that closes last then removes the log with nothing left to copy or sync.
#include <filesystem>
#include <memory>
#include <string>

struct sqlite3;

namespace platform::sqlite {

class Syncer {
 public:
  virtual ~Syncer() = default;
  /// Blocks until every commit made so far is synced (or its sync failed and was logged).
  virtual void Wait() = 0;
  /// After a commit that failed for want of disk space (SQLITE_FULL, rolled back): checkpoints the
  /// whole log, so that the next commit starts it over in the room it has. True when it did; the
  /// commit may then be tried again. Main thread only, like the connection's other calls.
  virtual bool MakeRoom() = 0;
};

/// Switches db (open on path, in WAL mode) to synchronous=NORMAL and installs a syncer as its WAL
/// hook. what names the store in log lines ("Preference store"). newFile: this open made the file
/// without syncs; the syncer's first sync, which starts at once, also syncs the file and its directory.
/// Null where the platform has none: the caller then switches the connection to synchronous=FULL.
std::unique_ptr<Syncer> StartSyncer(sqlite3* db, const std::filesystem::path& path, const std::string& what,
                                    bool newFile);

}  // namespace platform::sqlite
