#pragma once
/// The preference store: 32-bit signed integers under string keys, kept across runs in one SQLite
/// file of the data directory.
///
/// - Reads (GetInt, HasKey, Keys) come from a map loaded when the store opens; they never touch disk.
/// - Every write (SetInt, DeleteKey, DeleteAll) is one committed SQLite transaction when it returns:
///   nothing to flush, and a process killed right after it keeps the value. The sync to the disk that
///   makes it survive a power loss as well follows in the background, a moment later (SqliteSyncer.h),
///   so a write never waits for the disk; WaitUntilSynced waits for it.
/// - The file is opened by the shared opener (SqliteFile.h): a damaged file is set aside as
///   "<file>.corrupt-YYYYMMDD-HHMMSS" and a fresh store starts; a file that can be read but not
///   written (read-only directory, full disk) gives its values and keeps changes in memory only; one
///   that cannot be read at all (locked for too long, missing directory) leaves an empty store in
///   memory. Each case logs one line that names the file and the cause.
/// - A write that fails at run time (disk full, I/O error) logs an error once per cause, keeps the
///   value in memory, and is retried with the next write and when the store closes; a value still
///   unsaved then is named in one error line. A write that finds the disk full is tried again at once
///   after the log is checkpointed, which frees the room it needs.
///
/// PlayerPrefs is the game's static front: it works on the run's installed `store` service.
/// Without one it works on a process-wide in-memory store, so code and tests that never install a
/// store still read and write preferences (lost at exit).
///
/// Not thread-safe: use from the main loop only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <string_view>

#include "platform/SqliteFile.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class PreferenceStore {
 public:
  struct Options {
    std::string fileName = "prefs.sqlite";
    /// How long an open or a write waits for another process that holds the file's write lock.
    int busyTimeoutMs = 2000;
    /// When not empty, the file is only read (its values are used, changes stay in memory), and this
    /// says why in the log line ("the data directory is read-only").
    std::string readOnlyReason;
  };

  /// A store that lives in memory only (nothing is read or written on disk).
  PreferenceStore();
  /// Opens or creates directory/options.fileName. The directory must exist (DataDirectory).
  explicit PreferenceStore(const std::filesystem::path& directory);
  PreferenceStore(const std::filesystem::path& directory, const Options& options);
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
  void SetInt(std::string_view key, std::int32_t value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  /// Every key with its value, sorted by key.
  std::map<std::string, std::int32_t> Keys() const;

  /// True when writes go to a file (false for the in-memory store, a read-only one and after a
  /// failed open).
  bool IsPersistent() const { return db_ != nullptr; }
  /// How the file was opened: on the file, read-only (values read, changes kept in memory) or in memory.
  sqlite::Access Access() const { return access_; }
  /// The store's file ("" for the in-memory store).
  const std::filesystem::path& Path() const { return path_; }
  /// Where a damaged file found at open was moved to ("" when none was).
  const std::filesystem::path& SetAsidePath() const { return setAsidePath_; }
  /// Blocks until every write made so far is synced to the disk (at once where writes sync themselves).
  void WaitUntilSynced();

 private:
  using Statement = sqlite::Statement;
  void Open(const Options& options);
  bool Load();
  bool Prepare();
  /// Writes unsaved_ and the key just written (set or deleted) in one transaction; a key whose write
  /// failed joins unsaved_, and a write that succeeded empties it.
  bool Persist(bool deleteAll, std::optional<std::string_view> written = std::nullopt);
  /// One attempt of Persist's transaction: SQLITE_OK, or SQLite's code with lastError_ set.
  int Write(bool deleteAll, std::optional<std::string_view> written);
  /// At close: writes what is unsaved once more, and names in one line what is still not kept.
  void KeepUnsaved();
  void ReportWrite(bool ok);
  void Close();

  std::filesystem::path path_;
  std::filesystem::path setAsidePath_;
  sqlite::Access access_ = sqlite::Access::Memory;
  sqlite::Db db_;
  std::unique_ptr<sqlite::Syncer> syncer_;  // destroyed before db_ closes
  Statement upsert_, remove_, removeAll_, begin_, commit_, rollback_;
  std::map<std::string, std::int32_t, std::less<>> values_;
  /// Keys whose value on disk may differ from values_ because a write failed.
  std::set<std::string, std::less<>> unsaved_;
  std::string lastError_;      // SQLite's message for the last failed write
  std::string reportedError_;  // the cause of failing writes that was logged last
  bool writeFailing_ = false;  // a failed write is logged once per cause, not at every later failure
};

/// The static front of the run's preference store: the `store` service (platform/Services.h), or,
/// while none is installed, a process-wide in-memory store whose contents stay as they were.
class PlayerPrefs {
 public:
  static PreferenceStore& Current();

  static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) {
    return Current().GetInt(key, defaultValue);
  }
  static void SetInt(std::string_view key, std::int32_t value) { Current().SetInt(key, value); }
  static bool HasKey(std::string_view key) { return Current().HasKey(key); }
  static void DeleteKey(std::string_view key) { Current().DeleteKey(key); }
  static void DeleteAll() { Current().DeleteAll(); }
  static std::map<std::string, std::int32_t> Keys() { return Current().Keys(); }
};

}  // namespace platform
