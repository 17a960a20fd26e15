// Preference store on SQLite.
//
// Schema: one table prefs(key TEXT PRIMARY KEY, value INTEGER), WITHOUT ROWID. The file runs in WAL
// mode with synchronous=FULL: in WAL mode NORMAL only survives a crash of the process, while FULL
// also syncs the log at every commit, so a write that has returned survives a power loss too. The
// game writes rarely (settings, a new best score), so the sync per write costs nothing it would notice.
//
// Opening checks, in order: the file opens, passes PRAGMA integrity_check, and either holds our table
// with its two columns or holds no tables at all (then the table is created). A failure of those
// checks means the file is not ours to write: it is set aside, never overwritten.
//
// Writes: every key whose disk value may be stale sits in unsaved_; a write adds its key and then
// writes all of unsaved_ in one transaction, so a write that failed (disk full) is repeated by the
// next write that gets through.
#include "platform/PlayerPrefs.h"

#include "platform/Services.h"

#include <sqlite3.h>

#include "platform/SqliteHandles.h"

#include <ctime>
#include <string>
#include <system_error>
#include <vector>

#include "engine/Debug.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

bool Present(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

/// Result codes that mean the file is not a usable store of ours, as opposed to a passing condition.
bool IsDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

/// Runs sql to the end; appends the first column of every row to rows when given.
int Exec(sqlite3* db, const char* sql, std::vector<std::string>* rows = nullptr) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  while (rc == SQLITE_OK) {
    const int step = sqlite3_step(stmt);
    if (step == SQLITE_DONE) {
      break;
    }
    if (step != SQLITE_ROW) {
      rc = step;
      break;
    }
    if (rows != nullptr) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      rows->emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    }
  }
  sqlite3_finalize(stmt);
  return rc;
}

/// Steps a prepared statement that returns no rows, then resets it for the next use.
bool StepDone(sqlite3_stmt* stmt) {
  const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return ok;
}

bool EqualsNoCase(const char* a, const char* b) {
  return a != nullptr && b != nullptr && sqlite3_stricmp(a, b) == 0;
}

}  // namespace

PreferenceStore::PreferenceStore() = default;

PreferenceStore::PreferenceStore(const fs::path& directory) : PreferenceStore(directory, Options{}) {}

PreferenceStore::PreferenceStore(const fs::path& directory, const Options& options)
    : path_(directory / options.fileName) {
  Open(options.busyTimeoutMs);
}

PreferenceStore::~PreferenceStore() {
  Close();
}

void PreferenceStore::Close() {
  upsert_.reset();
  remove_.reset();
  removeAll_.reset();
  begin_.reset();
  commit_.reset();
  rollback_.reset();
  db_.reset();
}

void PreferenceStore::Open(int busyTimeoutMs) {
  const std::string where = "Preference store " + path_.string();
  std::string reason;
  const OpenResult result = TryOpen(busyTimeoutMs, reason);
  if (result == OpenResult::Ok) {
    return;
  }
  Close();
  values_.clear();
  if (result == OpenResult::Unavailable) {
    engine::Debug::LogError(where + " cannot be opened (" + reason +
                            "); settings changed in this run will not be kept. Check that the data "
                            "directory exists and is writable.");
    return;
  }
  std::string moveReason;
  if (!SetAside(moveReason)) {
    engine::Debug::LogError(where + " is damaged (" + reason + ") and could not be moved aside (" +
                            moveReason +
                            "); it is left as it is, and settings changed in this run will not be kept.");
    return;
  }
  engine::Debug::LogError(where + " is damaged (" + reason + "); moved it to " + setAsidePath_.string() +
                          " and started with fresh settings.");
  if (TryOpen(busyTimeoutMs, reason) == OpenResult::Ok) {
    return;
  }
  Close();
  values_.clear();
  engine::Debug::LogError(where + " cannot be created (" + reason +
                          "); settings changed in this run will not be kept.");
}

PreferenceStore::OpenResult PreferenceStore::TryOpen(int busyTimeoutMs, std::string& reason) {
  const bool existed = Present(path_);
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  db_.reset(raw);
  // An existing path that SQLite cannot open at all (a directory, say) is no store of ours either.
  auto fail = [&](int code) {
    reason = db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(code);
    const bool damaged = IsDamage(code) || (existed && (code & 0xff) == SQLITE_CANTOPEN);
    return damaged ? OpenResult::Damaged : OpenResult::Unavailable;
  };
  if (rc != SQLITE_OK) {
    return fail(rc);
  }
  sqlite3* db = db_.get();
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, busyTimeoutMs);
  // Until the file has passed the checks below, closing must not merge its -wal into it (nor delete
  // the -wal): a damaged store is set aside exactly as it was found.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  std::vector<std::string> rows;
  if ((rc = Exec(db, "PRAGMA integrity_check", &rows)) != SQLITE_OK) {
    return fail(rc);
  }
  if (rows.empty() || rows.front() != "ok") {
    reason = "integrity check failed: " + (rows.empty() ? std::string("no result") : rows.front());
    return OpenResult::Damaged;
  }
  if (sqlite3_db_readonly(db, "main") == 1) {
    reason = "the file is read-only";
    return OpenResult::Unavailable;
  }

  // Shape: our table with exactly its two columns, or an empty database that becomes ours.
  sqlite3_stmt* info = nullptr;
  if ((rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &info, nullptr)) != SQLITE_OK) {
    return fail(rc);
  }
  Statement infoGuard(info);
  int columns = 0;
  bool shapeOk = true;
  while ((rc = sqlite3_step(info)) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info, 2));
    const int pk = sqlite3_column_int(info, 5);
    const bool isKey = EqualsNoCase(name, "key") && EqualsNoCase(type, "TEXT") && pk == 1;
    const bool isValue = EqualsNoCase(name, "value") && EqualsNoCase(type, "INTEGER") && pk == 0;
    shapeOk = shapeOk && (columns == 0 ? isKey : columns == 1 ? isValue : false);
    ++columns;
  }
  if (rc != SQLITE_DONE) {
    return fail(rc);
  }
  infoGuard.reset();
  if (columns == 0) {
    rows.clear();
    if ((rc = Exec(db, "SELECT name FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%'", &rows)) !=
        SQLITE_OK) {
      return fail(rc);
    }
    if (!rows.empty()) {
      reason = "it holds other data, no preference table";
      return OpenResult::Damaged;
    }
  } else if (!shapeOk || columns != 2) {
    reason = "its preference table has unexpected columns";
    return OpenResult::Damaged;
  }

  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  rows.clear();
  if ((rc = Exec(db, "PRAGMA journal_mode=WAL", &rows)) != SQLITE_OK) {
    return fail(rc);
  }
  if (rows.empty() || sqlite3_stricmp(rows.front().c_str(), "wal") != 0) {
    engine::Debug::LogWarning("Preference store " + path_.string() +
                              ": write-ahead logging is not available here; using a rollback journal.");
  }
  if ((rc = Exec(db, "PRAGMA synchronous=FULL")) != SQLITE_OK) {
    return fail(rc);
  }
  if (columns == 0 &&
      (rc = Exec(
           db, "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID")) !=
          SQLITE_OK) {
    return fail(rc);
  }

  const std::pair<Statement*, const char*> statements[] = {
      {&upsert_, "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = ?2"},
      {&remove_, "DELETE FROM prefs WHERE key = ?1"},
      {&removeAll_, "DELETE FROM prefs"},
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
  };
  for (const auto& [target, sql] : statements) {
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    target->reset(stmt);
    if (rc != SQLITE_OK) {
      return fail(rc);
    }
  }

  sqlite3_stmt* select = nullptr;
  if ((rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &select, nullptr)) != SQLITE_OK) {
    return fail(rc);
  }
  Statement selectGuard(select);
  int skipped = 0;
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    const sqlite3_int64 value = sqlite3_column_int64(select, 1);
    if (sqlite3_column_type(select, 1) != SQLITE_INTEGER || value < INT32_MIN || value > INT32_MAX) {
      ++skipped;
      continue;
    }
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
    values_.insert_or_assign(std::string(key, static_cast<size_t>(sqlite3_column_bytes(select, 0))),
                             static_cast<std::int32_t>(value));
  }
  if (rc != SQLITE_DONE) {
    return fail(rc);
  }
  if (skipped > 0) {
    engine::Debug::LogWarning("Preference store " + path_.string() + ": ignored " + std::to_string(skipped) +
                              " entries that are not 32-bit integers; their keys read as missing.");
  }
  return OpenResult::Ok;
}

bool PreferenceStore::SetAside(std::string& reason) {
  const std::string base = path_.string() + ".corrupt-" + sqlite::SetAsideTimestamp();
  std::string target = base;
  for (int n = 2; Present(target) || Present(target + "-wal") || Present(target + "-shm"); ++n) {
    target = base + "-" + std::to_string(n);
  }
  std::error_code ec;
  fs::rename(path_, target, ec);
  if (ec) {
    reason = ec.message();
    return false;
  }
  setAsidePath_ = target;
  // The log and shared-memory files belong to the damaged file; a fresh store must not replay them.
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path companion = path_.string() + suffix;
    if (!Present(companion)) {
      continue;
    }
    fs::rename(companion, target + suffix, ec);
    if (ec) {
      reason = "moved the file to " + target + ", but not its " + suffix + " file: " + ec.message();
      return false;
    }
  }
  return true;
}

std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
  const auto it = values_.find(key);
  return it != values_.end() ? it->second : defaultValue;
}

bool PreferenceStore::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

std::map<std::string, std::int32_t> PreferenceStore::Keys() const {
  return {values_.begin(), values_.end()};
}

void PreferenceStore::SetInt(std::string_view key, std::int32_t value) {
  const auto it = values_.find(key);
  if (it != values_.end()) {
    // Rewriting the value the disk already holds is skipped: the game rewrites some keys every scene.
    if (it->second == value && unsaved_.find(key) == unsaved_.end()) {
      return;
    }
    it->second = value;
  } else {
    values_.emplace(std::string(key), value);
  }
  if (!db_) {
    return;
  }
  unsaved_.emplace(key);
  ReportWrite(Persist(false));
}

void PreferenceStore::DeleteKey(std::string_view key) {
  const auto it = values_.find(key);
  const bool onDisk = it != values_.end() || unsaved_.find(key) != unsaved_.end();
  if (it != values_.end()) {
    values_.erase(it);
  }
  if (!db_ || !onDisk) {
    return;
  }
  unsaved_.emplace(key);
  ReportWrite(Persist(false));
}

void PreferenceStore::DeleteAll() {
  // Should the write fail, every key the disk may still hold must be retried as a delete.
  for (const auto& [key, value] : values_) {
    unsaved_.insert(key);
  }
  values_.clear();
  if (!db_) {
    unsaved_.clear();
    return;
  }
  ReportWrite(Persist(true));
}

bool PreferenceStore::Persist(bool deleteAll) {
  bool ok = StepDone(begin_.get());
  if (ok && deleteAll) {
    ok = StepDone(removeAll_.get());
  }
  for (auto key = unsaved_.begin(); ok && key != unsaved_.end(); ++key) {
    const auto value = values_.find(*key);
    sqlite3_stmt* stmt = value != values_.end() ? upsert_.get() : remove_.get();
    if (value == values_.end() && deleteAll) {
      continue;
    }
    sqlite3_bind_text(stmt, 1, key->data(), static_cast<int>(key->size()), SQLITE_TRANSIENT);
    if (value != values_.end()) {
      sqlite3_bind_int(stmt, 2, value->second);
    }
    ok = StepDone(stmt);
  }
  if (ok) {
    ok = StepDone(commit_.get());
  }
  if (!ok) {
    lastError_ = sqlite3_errmsg(db_.get());
    if (sqlite3_get_autocommit(db_.get()) == 0) {
      StepDone(rollback_.get());
    }
    return false;
  }
  unsaved_.clear();
  return true;
}

void PreferenceStore::ReportWrite(bool ok) {
  if (ok == !writeFailing_) {
    return;
  }
  writeFailing_ = !ok;
  if (!ok) {
    engine::Debug::LogError("Preference store " + path_.string() + ": could not save settings (" +
                            lastError_ +
                            "); they are kept for this run and saved with the next write that succeeds.");
  } else {
    engine::Debug::Log("Preference store " + path_.string() + ": settings are saved again.");
  }
}

// ---- PlayerPrefs ----

PreferenceStore& PlayerPrefs::Current() {
  static PreferenceStore memory;
  PreferenceStore* installed = CurrentServices().store;
  return installed != nullptr ? *installed : memory;
}

}  // namespace platform
