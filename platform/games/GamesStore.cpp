// The games service's SQLite file. Two tables, one row per (leaderboard, player, span) and per
// (achievement, player); the upserts carry the "never goes down" rules in their conflict clauses, so
// a submission is one statement per span inside one transaction.
//
// Opening sorts failures into two kinds: damage (not a database, corrupt pages, foreign or
// mismatched tables), where the file is set aside and a fresh one started, and unavailability
// (locked, unwritable, I/O errors), where the file is left alone and the store runs in memory.
#include "platform/games/GamesStore.h"

#include <sqlite3.h>

#include "platform/SqliteHandles.h"

#include <cmath>
#include <ctime>
#include <system_error>

#include "engine/Debug.h"

namespace platform {
namespace {

constexpr int kBusyTimeoutMs = 2000;
constexpr std::int64_t kSecondsPerDay = 86400;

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
constexpr const char* kSelectScore =
    "SELECT value, submitted FROM scores WHERE leaderboard = ?1 AND player = ?2 AND span = ?3 AND period = "
    "?4";
constexpr const char* kUpsertProgress = R"sql(
INSERT INTO achievements (achievement, player, percent, unlocked) VALUES (?1, ?2, ?3, ?4)
ON CONFLICT (achievement, player) DO UPDATE
  SET percent = max(percent, excluded.percent), unlocked = coalesce(unlocked, excluded.unlocked))sql";
constexpr const char* kSelectProgress =
    "SELECT percent, unlocked FROM achievements WHERE achievement = ?1 AND player = ?2";
constexpr const char* kForeignTables =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT IN ('scores', 'achievements') "
    "AND name NOT LIKE 'sqlite_%'";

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
      return FloorDiv(day + 3, 7);  // day 0 (1 January 1970) was a Thursday
    case LeaderboardTimeSpan::AllTime:
      break;
  }
  return 0;
}

bool IsDamage(int code) {
  switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:  // our tables exist with other columns, or a statement does not fit the file
    case SQLITE_MISMATCH:
    case SQLITE_CONSTRAINT:
      return true;
    default:
      return false;
  }
}

}  // namespace

GamesStore::GamesStore(std::filesystem::path file) : path_(std::move(file)) {
  std::error_code ec;
  if (path_.has_parent_path()) {
    std::filesystem::create_directories(path_.parent_path(), ec);
  }

  std::string reason;
  OpenResult result = TryOpen(path_.string(), reason);
  if (result == OpenResult::Damaged) {
    const std::string damage = reason;
    if (SetAside(reason)) {
      engine::Debug::LogError("The games service's file " + path_.string() + " is damaged (" + damage +
                              "); it was moved to " + setAsidePath_.string() +
                              " and a fresh one was started.");
      result = TryOpen(path_.string(), reason);
    } else {
      result = OpenResult::Unavailable;
    }
  }
  persistent_ = result == OpenResult::Ok;
  if (!persistent_) {
    engine::Debug::LogError("The games service's file " + path_.string() + " cannot be used (" + reason +
                            "); scores and achievements are kept in memory for this run only.");
    std::string memoryReason;
    if (TryOpen(":memory:", memoryReason) != OpenResult::Ok) {
      engine::Debug::LogError("The games service cannot keep scores at all (" + memoryReason + ").");
    }
  }
}

GamesStore::~GamesStore() = default;

GamesStore::OpenResult GamesStore::TryOpen(const std::string& target, std::string& reason) {
  upsertScore_.reset();
  selectScore_.reset();
  upsertProgress_.reset();
  selectProgress_.reset();
  begin_.reset();
  commit_.reset();
  rollback_.reset();
  db_.reset();

  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(target.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  db_.reset(raw);
  if (rc != SQLITE_OK) {
    reason = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    db_.reset();
    return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Unavailable;
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);

  auto fail = [&](int code) {
    reason = sqlite3_errmsg(raw);
    const OpenResult kind = IsDamage(code) ? OpenResult::Damaged : OpenResult::Unavailable;
    db_.reset();
    return kind;
  };

  // The integrity check reads every page, so damage anywhere in the file shows here.
  {
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(raw, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) {
      return fail(rc);
    }
    Statement guard(check);
    rc = sqlite3_step(check);
    if (rc != SQLITE_ROW) {
      return fail(rc);
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    if (!text || std::string(text) != "ok") {
      reason = std::string("integrity check: ") + (text ? text : "no answer");
      db_.reset();
      return OpenResult::Damaged;
    }
  }
  {
    sqlite3_stmt* foreign = nullptr;
    rc = sqlite3_prepare_v2(raw, kForeignTables, -1, &foreign, nullptr);
    if (rc != SQLITE_OK) {
      return fail(rc);
    }
    Statement guard(foreign);
    rc = sqlite3_step(foreign);
    if (rc != SQLITE_ROW) {
      return fail(rc);
    }
    if (sqlite3_column_int64(foreign, 0) != 0) {
      reason = "it holds tables of another program";
      db_.reset();
      return OpenResult::Damaged;
    }
  }
  // The tables are made and the statements checked against them in one transaction: a file whose
  // tables do not fit is rolled back untouched before it is set aside.
  rc = sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    return fail(rc);
  }
  rc = sqlite3_exec(raw, kSchema, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    reason = sqlite3_errmsg(raw);
    sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
    db_.reset();
    return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Unavailable;
  }

  struct Prepared {
    Statement* slot;
    const char* sql;
  };
  const Prepared statements[] = {{&upsertScore_, kUpsertScore},
                                 {&selectScore_, kSelectScore},
                                 {&upsertProgress_, kUpsertProgress},
                                 {&selectProgress_, kSelectProgress},
                                 {&begin_, "BEGIN IMMEDIATE"},
                                 {&commit_, "COMMIT"},
                                 {&rollback_, "ROLLBACK"}};
  for (const Prepared& p : statements) {
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v3(raw, p.sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
      reason = sqlite3_errmsg(raw);
      sqlite3_finalize(stmt);
      for (const Prepared& q : statements) {
        q.slot->reset();
      }
      sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
      db_.reset();
      return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Unavailable;
    }
    p.slot->reset(stmt);
  }
  rc = sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    for (const Prepared& q : statements) {
      q.slot->reset();
    }
    return fail(rc);
  }
  return OpenResult::Ok;
}

bool GamesStore::SetAside(std::string& reason) {
  db_.reset();
  std::filesystem::path aside = path_.string() + ".corrupt-" + sqlite::SetAsideTimestamp();
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
    aside = path_.string() + ".corrupt-" + sqlite::SetAsideTimestamp() + "-" + std::to_string(n);
  }
  std::filesystem::rename(path_, aside, ec);
  if (ec) {
    reason = "it is damaged and could not be moved aside to " + aside.string() + ": " + ec.message();
    return false;
  }
  setAsidePath_ = aside;
  // A journal left beside the damaged file belongs to it; it must not be played into the fresh file.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const std::filesystem::path side = path_.string() + suffix;
    if (std::filesystem::exists(side, ec)) {
      std::filesystem::rename(side, aside.string() + suffix, ec);
      if (ec) {
        std::filesystem::remove(side, ec);
      }
    }
  }
  return true;
}

bool GamesStore::Exec(sqlite3_stmt* stmt) {
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc == SQLITE_DONE;
}

bool GamesStore::InTransaction(const std::function<bool()>& work) {
  if (!db_) {
    return false;
  }
  if (!Exec(begin_.get())) {
    return false;
  }
  if (work() && Exec(commit_.get())) {
    return true;
  }
  Exec(rollback_.get());
  return false;
}

void GamesStore::ReportFailure(const char* what) {
  engine::Debug::LogError(std::string("The games service could not ") + what + " in " + path_.string() +
                          ": " + (db_ ? sqlite3_errmsg(db_.get()) : "the store is not open") + ".");
}

bool GamesStore::SubmitScore(const std::string& leaderboard, const std::string& player, std::int64_t value,
                             std::int64_t now) {
  const bool ok = InTransaction([&] {
    for (LeaderboardTimeSpan span :
         {LeaderboardTimeSpan::AllTime, LeaderboardTimeSpan::Weekly, LeaderboardTimeSpan::Daily}) {
      sqlite3_stmt* s = upsertScore_.get();
      sqlite3_bind_text(s, 1, leaderboard.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 2, player.c_str(), -1, SQLITE_TRANSIENT);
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
  if (!ok) {
    ReportFailure("store a score");
  }
  return ok;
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
    ReportFailure("read a score");
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return score;
}

bool GamesStore::ReportProgress(const std::string& achievement, const std::string& player, double percent,
                                std::int64_t now) {
  const bool ok = InTransaction([&] {
    sqlite3_stmt* s = upsertProgress_.get();
    sqlite3_bind_text(s, 1, achievement.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, player.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(s, 3, percent);
    if (percent >= 100.0) {
      sqlite3_bind_int64(s, 4, now);
    } else {
      sqlite3_bind_null(s, 4);
    }
    return Exec(s);
  });
  if (!ok) {
    ReportFailure("store achievement progress");
  }
  return ok;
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
    if (sqlite3_column_type(s, 1) != SQLITE_NULL) {
      progress->unlockedAt = sqlite3_column_int64(s, 1);
    }
  } else if (rc != SQLITE_DONE) {
    ReportFailure("read achievement progress");
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return progress;
}

}  // namespace platform
