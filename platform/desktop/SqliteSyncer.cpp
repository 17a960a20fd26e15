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
// Waking: a commit wakes the worker only when it waits for one (idle_worker_); the worker then gathers
// for kGather before it syncs, so a burst of commits (a record falling point by point) costs one
// wake-up and one sync.
// Counting: every commit raises commits_; a sync that starts takes the count it covers and, when it
// ends, moves synced_ up to it, so Wait knows when every earlier commit is on the disk.
#include "platform/SqliteSyncer.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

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
      fd_ = OpenRegularFile(path_, O_RDONLY, error);  // never a pipe the worker would wait on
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
  WorkerSyncer(sqlite3* db, std::filesystem::path path, std::string what, bool newFile)
      : db_(db),
        path_(std::move(path)),
        directory_(path_.has_parent_path() ? path_.parent_path() : "."),
        what_(std::move(what)),
        log_(path_),
        newFile_(newFile) {
    sqlite3_wal_hook(db_, &WorkerSyncer::OnCommit, this);
    if (newFile_) Committed();  // the writes that made it: synced like a commit's
  }

  ~WorkerSyncer() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
    if (!fallback_) sqlite3_wal_hook(db_, nullptr, nullptr);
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

 private:
  /// SQLite calls this after each commit on db_, on the committing thread, with the write lock
  /// released; frames is the size of the log.
  static int OnCommit(void* self, sqlite3* db, const char* name, int frames) {
    static_cast<WorkerSyncer*>(self)->Committed();
    // SQLite's own automatic checkpoint, which this hook replaces (it syncs what it copies).
    if (frames >= kCheckpointFrames)
      sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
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
    if (newFile_ && !SyncNewFile(error)) Report(false, error);
    sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    sqlite3_wal_autocheckpoint(db_, kCheckpointFrames);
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
      lock.unlock();
      std::string error;
      Report((!newFile || SyncNewFile(error)) && log_.Sync(error), error);
      lock.lock();
      synced_ = target;
      idle_.notify_all();
    }
    running_ = false;
    idle_.notify_all();
  }

  /// A file made without syncs: its directory (its name and its log's) and its pages.
  bool SyncNewFile(std::string& error) const {
    return SyncPath(directory_, true, error) && SyncPath(path_, false, error);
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
  LogFile log_;       // the worker's; made here, so that the worker allocates nothing while it syncs
  std::mutex mutex_;  // guards what follows up to worker_
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::uint64_t commits_ = 0;
  std::uint64_t synced_ = 0;
  bool idle_worker_ = false;  // the worker waits for a commit: the next one wakes it
  bool hurry_ = false;        // Wait is waiting: no gathering
  bool stop_ = false;
  bool running_ = false;
  bool fallback_ = false;
  bool newFile_;  // made without syncs and not synced yet
  std::thread worker_;
  bool failing_ = false;  // the worker's own
};

}  // namespace

std::unique_ptr<Syncer> StartSyncer(sqlite3* db, const std::filesystem::path& path, const std::string& what,
                                    bool newFile) {
  if (sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) return nullptr;
  return std::make_unique<WorkerSyncer>(db, path, what, newFile);
}

}  // namespace platform::sqlite
