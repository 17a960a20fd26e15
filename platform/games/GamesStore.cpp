// The games service's SQLite file. Two tables, one row per (leaderboard, player, span) and per
// (achievement, player); the upserts carry the "never goes down" rules in their conflict clauses, so
// a submission is one statement per span inside one transaction.
//
// The file's life (checks, WAL, set-aside of a damaged file, read-only and in-memory runs) is the
// shared opener's; a store that is not on its file works on an in-memory database for the run.
#include "platform/games/GamesStore.h"

#include <sqlite3.h>

#include <cmath>
#include <system_error>

#include "engine/Debug.h"

namespace platform {
namespace {

// Divisor that turns Unix seconds into day numbers counted from 1 January 1970, UTC.
constexpr std::int64_t kSecondsPerDay = 86400;

// The primary keys double as the conflict targets of the upserts below; SQLite refuses to prepare
// an ON CONFLICT whose columns match no unique key, so the two must change together.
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
// The period is matched as well because a row from an earlier day or week stays in the table until
// the next submission replaces it; without the match, yesterday's best would be returned as
// today's.
constexpr const char* kSelectScore =
    "SELECT value, submitted FROM scores WHERE leaderboard = ?1 AND player = ?2 AND span = ?3 AND period = "
    "?4";
// Unqualified columns are the stored row, excluded is the new one. After 100 percent at time 50, a
// report of 40 at time 60 leaves 100 and 50; a stored NULL unlock takes the first time that
// arrives.
constexpr const char* kUpsertProgress = R"sql(
INSERT INTO achievements (achievement, player, percent, unlocked) VALUES (?1, ?2, ?3, ?4)
ON CONFLICT (achievement, player) DO UPDATE
  SET percent = max(percent, excluded.percent), unlocked = coalesce(unlocked, excluded.unlocked))sql";
constexpr const char* kSelectProgress =
    "SELECT percent, unlocked FROM achievements WHERE achievement = ?1 AND player = ?2";
// Division that rounds down where C++ rounds toward zero, so times before 1970 get their own days.
// FloorDiv(-1, 86400): the quotient is 0, the remainder is not zero and the signs differ, so the
// result is -1. b must not be 0.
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
      // Adding 3 moves the week boundary to Monday: day 3, a Sunday, gives 6 / 7 = 0, and day 4, a
      // Monday, gives 7 / 7 = 1.
      return FloorDiv(day + 3, 7);  // day 0 (1 January 1970) was a Thursday
    case LeaderboardTimeSpan::AllTime:
      break;
  }
  return 0;
}

}  // namespace

// Opens the file, then prepares every statement the other methods use. If one cannot be prepared
// the store ends up without a database: db_ is null, reads return empty and writes log a failure
// and return false.
GamesStore::GamesStore(std::filesystem::path file, const Options& options) : path_(std::move(file)) {
  std::error_code ec;
  // A read-only run must not create directories, and a bare file name has no parent to create. The
  // error_code overload reports failure without throwing.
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

  // BEGIN IMMEDIATE takes the write lock at the start, so a competing writer is met there and not
  // halfway through the upserts.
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
    // Stored before rc is checked; on an error SQLite sets stmt to null, so the slot is simply
    // empty.
    slot->reset(stmt);
    if (rc != SQLITE_OK) {
      engine::Debug::LogError("Games store " + path_.string() + " cannot be used (" +
                              sqlite::ErrorText(db_.get()) +
                              "); scores and achievements of this run will not be kept.");
      // Statements belong to the connection and have to be finalized before it closes, so they go
      // first, then the syncer, then db_. The log line above needs db_ still open for its error
      // text.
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

GamesStore::~GamesStore() = default;

void GamesStore::WaitUntilSynced() {
  if (syncer_) syncer_->Wait();
}

// Steps a bound statement to its end, dropping any rows. Reset and clearing happen on failure too,
// so the statement can be bound afresh next time; rc is kept from the step.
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
    ReportFailure(what, "the store is not open");
    return false;
  }
  // The chain stops at the first failure: work does not run without a transaction, and nothing is
  // committed once work returns false.
  if (Exec(begin_.get()) && work() && Exec(commit_.get())) {
    return true;
  }
  // The message is taken before the rollback, which would replace it with its own.
  const std::string error = sqlite::ErrorText(db_.get());
  // Autocommit is off only while a transaction is open. When BEGIN failed, or SQLite already
  // rolled back by itself after an error, there is nothing to roll back.
  if (sqlite3_get_autocommit(db_.get()) == 0) {
    Exec(rollback_.get());
  }
  ReportFailure(what, error);
  return false;
}

void GamesStore::ReportFailure(const char* what, const std::string& error) {
  engine::Debug::LogError(std::string("Games store ") + path_.string() + ": could not " + what + " (" +
                          error + ").");
}

// One upsert per span, all or none. A value that does not beat the stored one still returns true,
// since the conflict clause then changes nothing and the step ends normally.
bool GamesStore::SubmitScore(const std::string& leaderboard, const std::string& player, std::int64_t value,
                             std::int64_t now) {
  return InTransaction("store a score", [&] {
    for (LeaderboardTimeSpan span :
         {LeaderboardTimeSpan::AllTime, LeaderboardTimeSpan::Weekly, LeaderboardTimeSpan::Daily}) {
      sqlite3_stmt* s = upsertScore_.get();
      sqlite3_bind_text(s, 1, leaderboard.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 2, player.c_str(), -1, SQLITE_TRANSIENT);
      // The enum's number is stored in the file, so renumbering LeaderboardTimeSpan would make
      // existing rows count for other spans.
      sqlite3_bind_int(s, 3, static_cast<int>(span));
      sqlite3_bind_int64(s, 4, PeriodOf(span, now));
      sqlite3_bind_int64(s, 5, value);
      sqlite3_bind_int64(s, 6, now);
      if (!Exec(s)) {
        return false;
      }
    }
    return true;
  });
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
  // One step is enough, as the primary key allows at most one row. No row is a normal empty
  // result; other codes are logged and also come back empty.
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    score = Score{sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1)};
  } else if (rc != SQLITE_DONE) {
    ReportFailure("read a score", sqlite::ErrorText(db_.get()));
  }
  // A statement left on its row would keep its read transaction open, so it is reset on every
  // outcome.
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return score;
}

bool GamesStore::ReportProgress(const std::string& achievement, const std::string& player, double percent,
                                std::int64_t now) {
  return InTransaction("store achievement progress", [&] {
    sqlite3_stmt* s = upsertProgress_.get();
    sqlite3_bind_text(s, 1, achievement.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, player.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(s, 3, percent);
    // Below 100 a NULL is bound, which the upsert's coalesce passes over, so an earlier unlock
    // time survives.
    if (percent >= 100.0) {
      sqlite3_bind_int64(s, 4, now);
    } else {
      sqlite3_bind_null(s, 4);
    }
    return Exec(s);
  });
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
    // A NULL read as an integer gives 0, which would look like an unlock at time 0, so the type is
    // checked first.
    if (sqlite3_column_type(s, 1) != SQLITE_NULL) {
      progress->unlockedAt = sqlite3_column_int64(s, 1);
    }
  } else if (rc != SQLITE_DONE) {
    ReportFailure("read achievement progress", sqlite::ErrorText(db_.get()));
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return progress;
}

}  // namespace platform
