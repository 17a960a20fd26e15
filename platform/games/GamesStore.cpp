// The games service's SQLite file. Two tables, one row per (leaderboard, player, span) and per
// (achievement, player); the upserts carry the "never goes down" rules in their conflict clauses, so
// a submission is one statement per span inside one transaction.
//
// The file's life (checks, WAL, set-aside of a damaged file, read-only and in-memory runs) is the
// shared opener's; a store that is not on its file works on an in-memory database for the run.
#include "platform/games/GamesStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <system_error>
#include <utility>

#include "engine/Debug.h"

namespace platform {
namespace {

// Keeps scores and achievement progress through prepared statements, and holds in memory what a
// failed write could not store. SubmitScore and ReportProgress build a record, try it through
// InTransaction, and hand it to Hold when that fails. Each transaction writes the held records
// before the new one, so one success catches up on the earlier failures. BestScore and
// AchievementProgress read the row and then merge the held records in, so readers see a score or
// unlock that is not on disk yet. All of it needs db_: without it writes answer false, reads
// answer empty and nothing is held.
constexpr std::int64_t kSecondsPerDay = 86400;

// The period is a plain column and not part of the key, so a new day or week overwrites the span's
// row and the table does not grow with time. A null unlocked means the achievement is still
// locked.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS scores (
  leaderboard TEXT NOT NULL, player TEXT NOT NULL, span INTEGER NOT NULL, period INTEGER NOT NULL,
  value INTEGER NOT NULL, submitted INTEGER NOT NULL,
  PRIMARY KEY (leaderboard, player, span));
CREATE TABLE IF NOT EXISTS achievements (
  achievement TEXT NOT NULL, player TEXT NOT NULL, percent REAL NOT NULL, unlocked INTEGER,
  PRIMARY KEY (achievement, player));
PRAGMA user_version = 1;
)sql";

// A newer period replaces the span's entry; within the same period only a higher value does.
constexpr const char* kUpsertScore = R"sql(
INSERT INTO scores (leaderboard, player, span, period, value, submitted) VALUES (?1, ?2, ?3, ?4, ?5, ?6)
ON CONFLICT (leaderboard, player, span) DO UPDATE
  SET period = excluded.period, value = excluded.value, submitted = excluded.submitted
  WHERE excluded.period > scores.period
     OR (excluded.period = scores.period AND excluded.value > scores.value))sql";
// Matching the period hides an outdated row: a daily entry of day 19000 is not found on day 19001,
// though it stays in the table until a newer score replaces it.
constexpr const char* kSelectScore =
    "SELECT value, submitted FROM scores WHERE leaderboard = ?1 AND player = ?2 AND span = ?3 AND period = "
    "?4";
// Unqualified columns are the stored row's. With 60 stored, a report of 40 leaves 60; coalesce
// takes the new unlock time only while the stored one is null, which keeps the first.
constexpr const char* kUpsertProgress = R"sql(
INSERT INTO achievements (achievement, player, percent, unlocked) VALUES (?1, ?2, ?3, ?4)
ON CONFLICT (achievement, player) DO UPDATE
  SET percent = max(percent, excluded.percent), unlocked = coalesce(unlocked, excluded.unlocked))sql";
constexpr const char* kSelectProgress =
    "SELECT percent, unlocked FROM achievements WHERE achievement = ?1 AND player = ?2";
// Rounds toward negative infinity, where C++ division truncates toward zero. For -1 / 86400 the
// quotient is 0 with a remainder of -1; the signs differ, so 1 is subtracted and the second before
// 1970 falls on day -1. b must not be 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The period of a span that contains the time: a day number, a Monday-based week number, or 0.
std::int64_t PeriodOf(LeaderboardTimeSpan span, std::int64_t now) {
  const std::int64_t day = FloorDiv(now, kSecondsPerDay);
  switch (span) {
    case LeaderboardTimeSpan::Daily:
      return day;
    case LeaderboardTimeSpan::Weekly:
      // Adding 3 moves the week boundary to Monday: Sunday, day 3, gives 6 / 7 = 0, and Monday,
      // day 4, gives 7 / 7 = 1.
      return FloorDiv(day + 3, 7);  // day 0 (1 January 1970) was a Thursday
    case LeaderboardTimeSpan::AllTime:
      break;
  }
  // A constant period means an all-time row can only be replaced by a higher value.
  return 0;
}

}  // namespace

GamesStore::GamesStore(std::filesystem::path file, const Options& options) : path_(std::move(file)) {
  std::error_code ec;
  // A read-only run creates no directories. The error_code overload keeps a failure here from
  // throwing, and the open that follows decides what the store works on.
  if (options.readOnlyReason.empty() && path_.has_parent_path()) {
    std::filesystem::create_directories(path_.parent_path(), ec);
  }
  sqlite::OpenedFile opened = sqlite::OpenFile({.path = path_,
                                                .what = "Games store",
                                                .lost = "scores and achievements of this run",
                                                .schema = kSchema,
                                                .busyTimeoutMs = options.busyTimeoutMs,
                                                .readOnlyReason = options.readOnlyReason});
  setAsidePath_ = std::move(opened.setAside);
  access_ = opened.access;
  db_ = std::move(opened.db);
  syncer_ = std::move(opened.syncer);
  persistent_ = access_ == sqlite::Access::File;

  // Prepared only after the open has applied the schema, because SQLite resolves table names while
  // preparing. BEGIN IMMEDIATE takes the write lock at the start, so a competing writer is met
  // there and not halfway through the writes.
  const std::pair<Statement*, const char*> statements[] = {{&upsertScore_, kUpsertScore},
                                                           {&selectScore_, kSelectScore},
                                                           {&upsertProgress_, kUpsertProgress},
                                                           {&selectProgress_, kSelectProgress},
                                                           {&begin_, "BEGIN IMMEDIATE"},
                                                           {&commit_, "COMMIT"},
                                                           {&rollback_, "ROLLBACK"}};
  for (const auto& [slot, sql] : statements) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    slot->reset(stmt);
    if (rc != SQLITE_OK) {
      engine::Debug::LogError("Games store " + path_.string() + " cannot be used (" +
                              sqlite::ErrorText(db_.get()) +
                              "); scores and achievements of this run will not be kept.");
      // Statements are finalized before their connection closes, and the error text above is read
      // while the connection still exists. With db_ empty, every later call takes its "not open"
      // path.
      for (const auto& [other, unused] : statements) {
        other->reset();
      }
      syncer_.reset();
      db_.reset();
      persistent_ = false;
      access_ = sqlite::Access::Memory;
      return;
    }
  }
}

GamesStore::~GamesStore() {
  KeepHeld();
}

// The work passed in does nothing, because InTransaction writes the held records itself. Reaching
// the code below means this last attempt failed too.
void GamesStore::KeepHeld() {
  if (!db_ || (heldScores_.empty() && heldProgress_.empty()) ||
      InTransaction("store held writes", [] { return true; })) {
    return;
  }
  // One line at close for what the disk never took, the best scores first.
  std::vector<const HeldScore*> scores;
  for (const HeldScore& score : heldScores_) scores.push_back(&score);
  // Sorts pointers, so the held records stay in place; equal scores keep the order in which they
  // were held.
  std::stable_sort(scores.begin(), scores.end(), [](auto* a, auto* b) { return a->value > b->value; });
  constexpr std::size_t kNamed = 12;
  std::string lost;
  std::size_t named = 0;
  const auto name = [&](const std::string& what) {
    // Counts every item but spells out only the first 12, so 15 lost items give 12 names and "and
    // 3 more".
    if (named++ < kNamed) lost += (lost.empty() ? "" : ", ") + what;
  };
  for (const HeldScore* score : scores) {
    name("score " + std::to_string(score->value) + " on " + score->leaderboard);
  }
  for (const HeldProgress& progress : heldProgress_) {
    // A stream prints 62.5 as "62.5", where std::to_string would give "62.500000".
    std::ostringstream percent;
    percent << progress.percent;
    name(percent.str() + "% of " + progress.achievement);
  }
  if (named > kNamed) lost += ", and " + std::to_string(named - kNamed) + " more";
  engine::Debug::LogError("Games store " + path_.string() + ": could not keep " + lost + " (" + lastError_ +
                          "); they are lost.");
}

void GamesStore::WaitUntilSynced() {
  if (syncer_) syncer_->Wait();
}

// Runs a statement to its end, discarding rows. The result comes from the last step, before the
// reset, and the bindings are cleared so that no value carries over into the next use.
bool GamesStore::Exec(sqlite3_stmt* stmt) {
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc == SQLITE_DONE;
}

bool GamesStore::InTransaction(const char* what, const std::function<bool()>& work) {
  if (!db_) {
    ReportFailure(what, "the store is not open", false);
    return false;
  }
  // May run more than once, so work must be repeatable. The callers' lambdas only write from
  // captured records, and a rolled-back attempt leaves nothing behind.
  const auto attempt = [&] {
    bool ok = Exec(begin_.get());
    for (auto score = heldScores_.begin(); ok && score != heldScores_.end(); ++score) ok = WriteScore(*score);
    for (auto progress = heldProgress_.begin(); ok && progress != heldProgress_.end(); ++progress)
      ok = WriteProgress(*progress);
    // The short circuit keeps a failed write from reaching COMMIT; any failure ends in
    // AbandonWrite, which is given the rollback statement and lastError_.
    return ok && work() && Exec(commit_.get()) ? SQLITE_OK
                                               : sqlite::AbandonWrite(db_.get(), rollback_.get(), lastError_);
  };
  // A full disk: the log, checkpointed whole, takes the write again in the room it already has.
  if (sqlite::WriteMakingRoom(syncer_.get(), attempt) != SQLITE_OK) {
    ReportFailure(what, lastError_, true);
    return false;
  }
  // Cleared only once the commit has succeeded; dropping the records earlier would lose them if
  // the commit failed.
  heldScores_.clear();
  heldProgress_.clear();
  if (!failingCause_.empty()) {
    failingCause_.clear();
    engine::Debug::Log("Games store " + path_.string() + ": writes are kept again.");
  }
  return true;
}

// Reads and writes share failingCause_: causes A, A, B log two lines. Only a successful
// transaction clears it, after which the same cause is logged again.
void GamesStore::ReportFailure(const char* what, const std::string& error, bool held) {
  // One line when reads or writes start failing or fail for another cause, not one per failure.
  if (error == failingCause_) {
    return;
  }
  failingCause_ = error;
  engine::Debug::LogError(
      std::string("Games store ") + path_.string() + ": could not " + what + " (" + error +
      (held ? "); it is kept for this run and written with the next write that succeeds." : ")."));
}

// Scores of different days stay separate: with 900 held from Monday and 700 from Tuesday,
// Tuesday's daily best still needs the 700.
void GamesStore::Hold(HeldScore score) {
  // A held score that is as high on the same day counts for every span the new one would.
  const std::int64_t day = PeriodOf(LeaderboardTimeSpan::Daily, score.at);
  for (HeldScore& held : heldScores_) {
    if (held.leaderboard == score.leaderboard && held.player == score.player &&
        PeriodOf(LeaderboardTimeSpan::Daily, held.at) == day) {
      // On a tie the earlier record stays, and with it the earlier time.
      if (score.value > held.value) held = std::move(score);
      return;
    }
  }
  heldScores_.push_back(std::move(score));
}

void GamesStore::Hold(HeldProgress progress) {
  for (HeldProgress& held : heldProgress_) {
    if (held.achievement == progress.achievement && held.player == progress.player) {
      held.percent = std::max(held.percent, progress.percent);
      if (!held.unlockedAt) held.unlockedAt = progress.unlockedAt;
      return;
    }
  }
  heldProgress_.push_back(std::move(progress));
}

// Writes one score as three rows that differ in span and period. A failure can leave some of them
// written, so this must run inside InTransaction. A score that beats nothing still succeeds, since
// an upsert whose WHERE does not match ends normally.
bool GamesStore::WriteScore(const HeldScore& score) {
  for (LeaderboardTimeSpan span :
       {LeaderboardTimeSpan::AllTime, LeaderboardTimeSpan::Weekly, LeaderboardTimeSpan::Daily}) {
    sqlite3_stmt* s = upsertScore_.get();
    sqlite3_bind_text(s, 1, score.leaderboard.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, score.player.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 3, static_cast<int>(span));
    sqlite3_bind_int64(s, 4, PeriodOf(span, score.at));
    sqlite3_bind_int64(s, 5, score.value);
    sqlite3_bind_int64(s, 6, score.at);
    if (!Exec(s)) {
      return false;
    }
  }
  return true;
}

bool GamesStore::WriteProgress(const HeldProgress& progress) {
  sqlite3_stmt* s = upsertProgress_.get();
  sqlite3_bind_text(s, 1, progress.achievement.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s, 2, progress.player.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_double(s, 3, progress.percent);
  // Binding null for unfinished progress lets the upsert keep an unlock time already stored.
  if (progress.unlockedAt) {
    sqlite3_bind_int64(s, 4, *progress.unlockedAt);
  } else {
    sqlite3_bind_null(s, 4);
  }
  return Exec(s);
}

bool GamesStore::SubmitScore(const std::string& leaderboard, const std::string& player, std::int64_t value,
                             std::int64_t now) {
  HeldScore score{leaderboard, player, value, now};
  if (InTransaction("store a score", [&] { return WriteScore(score); })) {
    return true;
  }
  // Moved only after the transaction has returned, because the lambda refers to the same record.
  // False means not stored now; the score still counts in BestScore and is retried with the next
  // write.
  if (db_) Hold(std::move(score));
  return false;
}

std::optional<GamesStore::Score> GamesStore::BestScore(const std::string& leaderboard,
                                                       const std::string& player, LeaderboardTimeSpan span,
                                                       std::int64_t now) {
  if (!db_) {
    return std::nullopt;
  }
  sqlite3_stmt* s = selectScore_.get();
  sqlite3_bind_text(s, 1, leaderboard.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s, 2, player.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(s, 3, static_cast<int>(span));
  sqlite3_bind_int64(s, 4, PeriodOf(span, now));
  std::optional<Score> score;
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    score = Score{sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1)};
  } else if (rc != SQLITE_DONE) {
    // A failed read is reported but does not end the call, so a held score can still answer. The
    // error text is taken before the reset below.
    ReportFailure("read a score", sqlite::ErrorText(db_.get()), false);
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  // A held score counts as the stored entry would, had its write got through.
  for (const HeldScore& held : heldScores_) {
    // Periods are compared for the asked span, so a score held since yesterday counts for all time
    // but not for today. With 800 stored and 950 held, the answer is 950 with its own time; a tie
    // keeps the stored entry.
    if (held.leaderboard == leaderboard && held.player == player &&
        PeriodOf(span, held.at) == PeriodOf(span, now) && (!score || held.value > score->value)) {
      score = Score{held.value, held.at};
    }
  }
  return score;
}

bool GamesStore::ReportProgress(const std::string& achievement, const std::string& player, double percent,
                                std::int64_t now) {
  // The unlock time exists only from 100 percent on: 99.9 carries none, 100 carries now.
  HeldProgress progress{achievement, player, percent, percent >= 100.0 ? std::optional(now) : std::nullopt};
  if (InTransaction("store achievement progress", [&] { return WriteProgress(progress); })) {
    return true;
  }
  if (db_) Hold(std::move(progress));
  return false;
}

std::optional<GamesStore::Progress> GamesStore::AchievementProgress(const std::string& achievement,
                                                                    const std::string& player) {
  if (!db_) {
    return std::nullopt;
  }
  sqlite3_stmt* s = selectProgress_.get();
  sqlite3_bind_text(s, 1, achievement.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s, 2, player.c_str(), -1, SQLITE_TRANSIENT);
  std::optional<Progress> progress;
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    progress = Progress{sqlite3_column_double(s, 0), std::nullopt};
    // SQLite reads a null integer column as 0, so the type check is what tells "locked" from an
    // unlock at time 0.
    if (sqlite3_column_type(s, 1) != SQLITE_NULL) {
      progress->unlockedAt = sqlite3_column_int64(s, 1);
    }
  } else if (rc != SQLITE_DONE) {
    ReportFailure("read achievement progress", sqlite::ErrorText(db_.get()), false);
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  for (const HeldProgress& held : heldProgress_) {
    if (held.achievement == achievement && held.player == player) {
      // Progress that exists only in memory starts from an empty record. Where a row exists, the
      // higher percent and the stored unlock time win, as in the upsert.
      if (!progress) progress = Progress{};
      progress->percent = std::max(progress->percent, held.percent);
      if (!progress->unlockedAt) progress->unlockedAt = held.unlockedAt;
    }
  }
  return progress;
}

}  // namespace platform
