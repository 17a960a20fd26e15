// The syncer's worker: one thread per store file, woken by the WAL hook of the store's connection.
//
// What it syncs. A commit with synchronous=NORMAL has written its frames to the log without syncing
// them; the worker syncs the log file through a descriptor of its own (a sync on Linux flushes the
// file, whichever descriptor wrote it), which is what synchronous=FULL would have done inside the
// commit. The hook replaces SQLite's automatic checkpoint, so it does that checkpoint itself, as
// SQLite would: on the committing thread, once the log has reached kCheckpointFrames. Only a
// checkpoint that finishes before the next commit lets that commit start the log over; one on the
// worker could fall behind a steady run of commits for ever, and the log would grow without end.
//
// A log of a thousand pages takes 4 MiB; where the disk has less room, every commit after the log
// filled it failed until exit. So the checkpoint comes once the log holds an eighth of the disk's
// free room (statvfs, read again at each checkpoint; two stores share the disk, and a checkpoint may
// grow the file), and never later than kCheckpointFrames. Once checkpointed, the log is reused from
// its start, so a commit then needs no new room at all.
//
// A log started in a file of its own: SQLite syncs a log's header before its first frames, so that
// after a restart no frame of the log's older generation can be read under the new header. A log file
// that is new or empty has no older frames, so the commit that starts it runs with synchronous=OFF (no
// sync on the committing thread, neither of the header nor of the log's name in the directory) and the
// worker syncs both with the commit; the connection returns to synchronous=NORMAL in that commit's hook,
// so every later start of the log over older frames syncs its header as SQLite does.
//
// Closing: the worker that a commit started merges the log into the file once it has synced the last
// commit, with synchronous=NORMAL (it syncs the log, then the file), while the closing thread waits in
// the destructor; the connection's own checkpoint at close then has nothing to copy. A checkpoint that
// could not finish leaves the rest to that one, as before.
//
// Waking: a commit wakes the worker only when it waits for one (idle_worker_); the worker then gathers
// for kGather before it syncs, so a burst of commits (a record falling point by point) costs one
// wake-up and one sync.
// Counting: every commit raises commits_; a sync that starts takes the count it covers and, when it
// ends, moves synced_ up to it, so Wait knows when every earlier commit is on the disk.
#include "platform/SqliteSyncer.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/Debug.h"
#include "platform/RegularFile.h"

namespace platform::sqlite {
namespace {

/// SQLite's default automatic checkpoint size, in log frames (pages).
constexpr int kCheckpointFrames = 1000;
/// The fewest frames the log is let grow to on a disk with little room (a commit writes one to three).
constexpr int kFewestCheckpointFrames = 8;
/// The share of the disk's free room the log may take before it is checkpointed.
constexpr std::uint64_t kLogShareOfFreeRoom = 8;
/// How long the worker gathers commits before one sync covers them all.
constexpr auto kGather = std::chrono::milliseconds(5);

/// A read-only descriptor of a database's log file, opened again when the file was replaced.
class LogFile {
 public:
  explicit LogFile(const std::filesystem::path& database) : path_(database.string() + "-wal") {}
  ~LogFile() { Close(); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  /// Syncs the log to the disk; false with error set when that failed.
  bool Sync(std::string& error) {
    struct stat now {};
    if (stat(path_.c_str(), &now) != 0) {
      if (errno == ENOENT) return true;  // no log: every commit is in the database file
      error = "cannot find " + path_ + ": " + std::strerror(errno);
      return false;
    }
    if (fd_ < 0 || now.st_ino != inode_ || now.st_dev != device_) {
      Close();
      fd_ = OpenRegularFile(path_.c_str(), O_RDONLY, error);  // never a pipe the worker would wait on
      if (fd_ < 0) return false;
      struct stat opened {};
      fstat(fd_, &opened);
      inode_ = opened.st_ino;
      device_ = opened.st_dev;
    }
    if (fdatasync(fd_) != 0) {
      error = "cannot sync " + path_ + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }

 private:
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  const std::string path_;
  int fd_ = -1;
  ino_t inode_ = 0;
  dev_t device_ = 0;
};

/// Syncs a file (fdatasync) or a directory (fsync, so that the names made in it are kept).
bool SyncPath(const std::filesystem::path& path, bool directory, std::string& error) {
  const int fd = directory ? open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY)
                           : OpenRegularFile(path, O_RDONLY, error);
  if (fd < 0) {
    if (directory) error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  const bool ok = (directory ? fsync(fd) : fdatasync(fd)) == 0;
  if (!ok) error = "cannot sync " + path.string() + ": " + std::strerror(errno);
  close(fd);
  return ok;
}

class WorkerSyncer final : public Syncer {
 public:
  WorkerSyncer(sqlite3* db, std::filesystem::path path, std::string what, bool newFile, bool freshLog)
      : db_(db),
        path_(std::move(path)),
        directory_(path_.has_parent_path() ? path_.parent_path() : "."),
        what_(std::move(what)),
        log_(path_),
        frameBytes_(LogFrameBytes(db)),
        checkpointFrames_(CheckpointFrames()),
        newFile_(newFile),
        freshLog_(freshLog),
        newLog_(freshLog) {
    sqlite3_wal_hook(db_, &WorkerSyncer::OnCommit, this);
    if (newFile_) Committed();  // the writes that made it: synced like a commit's
  }

  ~WorkerSyncer() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      merge_ = !freshLog_;  // a log this run wrote to (synchronous=NORMAL again)
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
    if (!fallback_) sqlite3_wal_hook(db_, nullptr, nullptr);
    // No log was started: a connection that lives on syncs its first commit itself.
    if (freshLog_ && !fallback_) sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  }
  WorkerSyncer(const WorkerSyncer&) = delete;
  WorkerSyncer& operator=(const WorkerSyncer&) = delete;

  void Wait() override {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = commits_;
    hurry_ = true;
    wake_.notify_one();
    idle_.wait(lock, [&] { return synced_ >= target || !running_; });
  }

  bool MakeRoom() override {
    int frames = 0;
    int copied = 0;
    if (sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &frames, &copied) != SQLITE_OK ||
        frames <= 0 || copied < frames) {
      return false;
    }
    // The log grew as far as the disk let it: from now on it is started over before it grows again.
    roomFrames_ = roomFrames_ > 0 ? std::min(roomFrames_, frames) : frames;
    checkpointFrames_ = CheckpointFrames();
    return true;
  }

 private:
  /// SQLite calls this after each commit on db_, on the committing thread, with the write lock
  /// released; frames is the size of the log.
  static int OnCommit(void* self, sqlite3* db, const char* name, int frames) {
    auto* syncer = static_cast<WorkerSyncer*>(self);
    // The log is started: a later start of it over older frames syncs its header first.
    if (std::exchange(syncer->freshLog_, false) && !syncer->fallback_) {
      sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    syncer->Committed();
    // SQLite's own automatic checkpoint, which this hook replaces (it syncs what it copies).
    if (frames >= syncer->checkpointFrames_) {
      sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      syncer->checkpointFrames_ = syncer->CheckpointFrames();
    }
    return SQLITE_OK;
  }

  /// The bytes of one log frame: a page and its header.
  static std::uint64_t LogFrameBytes(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    std::uint64_t page = 4096;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) > 0) {
      page = static_cast<std::uint64_t>(sqlite3_column_int(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return page + 24;
  }

  /// How many frames the log may hold before the next checkpoint: by the disk's free room now, and
  /// never more than the log once found room for.
  int CheckpointFrames() const {
    int frames = kCheckpointFrames;
    struct statvfs disk {};
    if (statvfs(directory_.c_str(), &disk) == 0) {
      const std::uint64_t share =
          std::uint64_t{disk.f_bavail} * disk.f_frsize / kLogShareOfFreeRoom / frameBytes_;
      frames = static_cast<int>(std::clamp<std::uint64_t>(share, kFewestCheckpointFrames, kCheckpointFrames));
    }
    return roomFrames_ > 0 ? std::min(frames, roomFrames_) : frames;
  }

  void Committed() {
    bool syncHere = false;
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      ++commits_;
      if (!worker_.joinable() && !fallback_) syncHere = !StartWorker();
      wake = idle_worker_;
    }
    if (syncHere) SyncHere();
    if (wake) wake_.notify_one();
  }

  /// Starts the worker at the first commit; false (and fallback_ set) when none can start.
  bool StartWorker() {
    if (sqlite3_threadsafe() != 0) {
      try {
        worker_ = std::thread([this] { Run(); });
        running_ = true;
        return true;
      } catch (const std::system_error&) {
      }
    }
    fallback_ = true;
    return false;
  }

  /// Without a worker: this commit is synced now, later ones inside their commits, and SQLite's own
  /// automatic checkpoint takes the hook back.
  void SyncHere() {
    std::string error;
    if (!SyncNames(newFile_, newLog_, error)) Report(false, error);
    sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    sqlite3_wal_autocheckpoint(db_, checkpointFrames_);
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      idle_worker_ = true;
      wake_.wait(lock, [&] { return stop_ || synced_ < commits_; });
      idle_worker_ = false;
      if (synced_ >= commits_) break;
      // Commits that follow within kGather are synced with this one.
      wake_.wait_for(lock, kGather, [&] { return stop_ || hurry_; });
      hurry_ = false;
      const std::uint64_t target = commits_;
      const bool newFile = std::exchange(newFile_, false);
      const bool newLog = std::exchange(newLog_, false);
      lock.unlock();
      std::string error;
      Report(SyncNames(newFile, newLog, error) && log_.Sync(error), error);
      lock.lock();
      synced_ = target;
      idle_.notify_all();
    }
    running_ = false;
    idle_.notify_all();
    const bool merge = merge_;
    lock.unlock();
    // The store is closing and waits for this thread: the log is merged into the file here, so that
    // the close finds nothing left to copy and removes the log without a sync of its own.
    if (merge) sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }

  /// What a file or log made without syncs needs besides the log's pages: the directory (their names)
  /// and a new file's own pages.
  bool SyncNames(bool newFile, bool newLog, std::string& error) const {
    if (!newFile && !newLog) return true;
    return SyncPath(directory_, true, error) && (!newFile || SyncPath(path_, false, error));
  }

  /// One line when syncing starts failing, one when it works again.
  void Report(bool ok, const std::string& error) {
    if (ok == !failing_) return;
    failing_ = !ok;
    const std::string where = what_ + " " + path_.string();
    if (!ok) {
      engine::Debug::LogError(where + ": could not sync writes to the disk (" + error +
                              "); the system keeps them, and the next write tries again.");
    } else {
      engine::Debug::Log(where + ": writes are synced to the disk again.");
    }
  }

  sqlite3* const db_;
  const std::filesystem::path path_;
  const std::filesystem::path directory_;
  const std::string what_;
  LogFile log_;  // the worker's; made here, so that the worker allocates nothing while it syncs
  const std::uint64_t frameBytes_;
  int roomFrames_ = 0;    // the committing thread's: the most frames the log found room for (0: no limit met)
  int checkpointFrames_;  // and the log's size at which it is checkpointed
  std::mutex mutex_;      // guards what follows up to worker_
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::uint64_t commits_ = 0;
  std::uint64_t synced_ = 0;
  bool idle_worker_ = false;  // the worker waits for a commit: the next one wakes it
  bool hurry_ = false;        // Wait is waiting: no gathering
  bool stop_ = false;
  bool merge_ = false;  // with stop_: the log is merged into the file before the worker ends
  bool running_ = false;
  bool fallback_ = false;
  bool newFile_;   // made without syncs and not synced yet
  bool freshLog_;  // the committing thread's: no commit has started the log yet (synchronous=OFF)
  bool newLog_;    // the log's file was new or empty at the open: its name is not synced yet
  std::thread worker_;
  bool failing_ = false;  // the worker's own
};

}  // namespace

std::unique_ptr<Syncer> StartSyncer(sqlite3* db, const std::filesystem::path& path, const std::string& what,
                                    bool newFile) {
  // A log file that is missing or empty holds no older frames (see the note at the top).
  std::error_code ec;
  const std::filesystem::path log = path.string() + "-wal";
  const bool freshLog =
      (!std::filesystem::exists(log, ec) || std::filesystem::file_size(log, ec) == 0) && !ec;
  const char* mode = freshLog ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL";
  if (sqlite3_exec(db, mode, nullptr, nullptr, nullptr) != SQLITE_OK) return nullptr;
  return std::make_unique<WorkerSyncer>(db, path, what, newFile, freshLog);
}

}  // namespace platform::sqlite
