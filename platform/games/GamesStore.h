#pragma once
/// The local games service's SQLite file: the best score of each player per leaderboard and time
/// span, and each player's achievement progress. Used by GamesService only.
///
/// - A score is kept per span: all time, this week (weeks start on Monday, UTC) and today (UTC). A
///   submission replaces the span's entry when it is higher, or when the entry is from an earlier
///   day or week. A stored best never goes down within its span.
/// - Achievement progress only rises; reaching 100 percent unlocks and keeps the first unlock time.
/// - The file is opened by the shared opener (SqliteFile.h): a damaged file is set aside as
///   "<file>.corrupt-YYYYMMDD-HHMMSS" and a fresh one starts; a file that can be read but not written
///   (read-only directory, full disk) is copied into memory, so this run's scores count but are not
///   kept; one that cannot be read at all leaves an empty store in memory. One log line each.
/// - Every write is one committed transaction when it returns, which a killed process keeps; its sync
///   to the disk follows in the background (SqliteSyncer.h). Statements are prepared once.
/// - A write that fails (disk full, I/O error) is held in memory: reads count it, and it is written
///   with the next write that succeeds, or as the store closes, which names in one line whatever is
///   still held then. A write that finds the disk full is tried again at once after the log is
///   checkpointed, which frees the room it needs. Failures are logged once per cause.
///
/// Times are Unix seconds. Not thread-safe: use from the main loop only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/SqliteFile.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

/// The time spans a leaderboard keeps a best for.
enum class LeaderboardTimeSpan { Daily = 1, Weekly = 2, AllTime = 3 };

class GamesStore {
 public:
  struct Score {
    std::int64_t value = 0;
    std::int64_t submittedAt = 0;  ///< when this best was submitted
  };
  struct Progress {
    double percent = 0;                      ///< 0..100
    std::optional<std::int64_t> unlockedAt;  ///< set once percent reached 100
  };

  struct Options {
    int busyTimeoutMs = 2000;
    /// When not empty, the file is only read (changes stay in memory), and this says why.
    std::string readOnlyReason;
  };

  /// Opens or creates the file (creating its directory when missing, unless read-only).
  explicit GamesStore(std::filesystem::path file) : GamesStore(std::move(file), Options{}) {}
  GamesStore(std::filesystem::path file, const Options& options);
  ~GamesStore();
  GamesStore(const GamesStore&) = delete;
  GamesStore& operator=(const GamesStore&) = delete;

  /// False when the store runs in memory because the file could not be opened or written.
  bool IsPersistent() const { return persistent_; }
  sqlite::Access Access() const { return access_; }
  const std::filesystem::path& Path() const { return path_; }
  /// Where a damaged file found at open was moved to ("" when none was).
  const std::filesystem::path& SetAsidePath() const { return setAsidePath_; }
  /// Blocks until every write made so far is synced to the disk.
  void WaitUntilSynced();

  /// Submits a score for every span at time now. False when the write failed: the score is then held
  /// (see above), and BestScore counts it.
  bool SubmitScore(const std::string& leaderboard, const std::string& player, std::int64_t value,
                   std::int64_t now);
  /// The player's best in the span that contains now; empty when there is none.
  std::optional<Score> BestScore(const std::string& leaderboard, const std::string& player,
                                 LeaderboardTimeSpan span, std::int64_t now);

  /// Raises the achievement's progress to percent (0..100, already clamped by the caller). False when
  /// the write failed: the progress is then held, and AchievementProgress counts it.
  bool ReportProgress(const std::string& achievement, const std::string& player, double percent,
                      std::int64_t now);
  /// The player's progress on the achievement; empty when never reported.
  std::optional<Progress> AchievementProgress(const std::string& achievement, const std::string& player);

 private:
  using Statement = sqlite::Statement;
  /// A submission or a progress report that is not on the disk yet.
  struct HeldScore {
    std::string leaderboard, player;
    std::int64_t value, at;
  };
  struct HeldProgress {
    std::string achievement, player;
    double percent;
    std::optional<std::int64_t> unlockedAt;
  };

  bool Exec(sqlite3_stmt* stmt);
  bool WriteScore(const HeldScore& score);
  bool WriteProgress(const HeldProgress& progress);
  /// Writes the held writes and then work's in one transaction (twice when the disk was full and the
  /// log could be checkpointed). On success nothing is held any more; a failure is rolled back and
  /// logged once per cause.
  bool InTransaction(const char* what, const std::function<bool()>& work);
  void Hold(HeldScore score);
  void Hold(HeldProgress progress);
  /// held: what failed is a write, held for the next one.
  void ReportFailure(const char* what, const std::string& error, bool held);
  /// At close: writes what is held once more, and names in one line what is still not kept.
  void KeepHeld();

  std::filesystem::path path_;
  std::filesystem::path setAsidePath_;
  bool persistent_ = false;
  sqlite::Access access_ = sqlite::Access::Memory;
  sqlite::Db db_;
  Statement upsertScore_, selectScore_, upsertProgress_, selectProgress_, begin_, commit_, rollback_;
  std::vector<HeldScore> heldScores_;       // one per leaderboard, player and day: the highest
  std::vector<HeldProgress> heldProgress_;  // one per achievement and player
  std::string lastError_;                   // SQLite's message for the last failed write
  std::string failingCause_;  // the cause of failing writes that was logged last ("" while they work)
  std::unique_ptr<sqlite::Syncer> syncer_;  // declared last: destroyed first, before db_ closes
};

}  // namespace platform
