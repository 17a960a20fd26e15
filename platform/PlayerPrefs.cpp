// Preference store on SQLite.
//
// Schema: one table prefs(key TEXT PRIMARY KEY, value INTEGER), WITHOUT ROWID. The file runs in WAL
// mode. A commit writes the log without syncing it, which a killed process already survives; the
// opener's syncer then syncs it on its worker, so that a power loss keeps the write too. A new best
// score is written at every point it grows, several times a second while a record falls, and a sync
// per commit on the main thread (a quarter of a millisecond or more each) would stall those frames.
//
// The file's life (checks, WAL, set-aside of a damaged file, read-only and in-memory runs) is the
// shared opener's; this file loads the values and writes them.
//
// Writes: every key whose disk value may be stale sits in unsaved_; a write writes its own key and
// all of unsaved_ in one transaction, so a write that failed (disk full) is repeated by the next
// write that gets through, and once more as the store closes, which names in one line whatever is
// still unsaved then. Only a failed write adds its key to unsaved_: a write that succeeds allocates
// nothing, so a best score can be stored at every point in play. A write that found the disk full
// is tried again at once after the syncer checkpointed the log (SqliteSyncer.h), which the log then
// reuses from its start: while the disk takes any write, the store keeps what the player saw.
#include "platform/PlayerPrefs.h"

#include "platform/Services.h"

#include <sqlite3.h>

#include <string>
#include <utility>

#include "engine/Debug.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID";

/// Steps a prepared statement that returns no rows, then resets it for the next use.
bool StepDone(sqlite3_stmt* stmt) {
  const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return ok;
}

}  // namespace

PreferenceStore::PreferenceStore() = default;

PreferenceStore::PreferenceStore(const fs::path& directory) : PreferenceStore(directory, Options{}) {}

PreferenceStore::PreferenceStore(const fs::path& directory, const Options& options)
    : path_(directory / options.fileName) {
  Open(options);
}

PreferenceStore::~PreferenceStore() {
  KeepUnsaved();
  Close();
}

void PreferenceStore::KeepUnsaved() {
  if (!db_ || unsaved_.empty() || Persist(false)) {
    return;
  }
  // One line at exit for what the disk never took, keys and values, so that nothing goes unsaid.
  constexpr std::size_t kNamed = 12;
  std::string lost;
  std::size_t named = 0;
  for (const std::string& key : unsaved_) {
    if (named++ == kNamed) {
      lost += ", and " + std::to_string(unsaved_.size() - kNamed) + " more";
      break;
    }
    const auto value = values_.find(key);
    lost += (lost.empty() ? "" : ", ") + key +
            (value != values_.end() ? " = " + std::to_string(value->second) : std::string(" (deleted)"));
  }
  engine::Debug::LogError("Preference store " + path_.string() + ": could not save " + lost + " (" +
                          lastError_ + "); these changes are lost.");
}

void PreferenceStore::Close() {
  upsert_.reset();
  remove_.reset();
  removeAll_.reset();
  begin_.reset();
  commit_.reset();
  rollback_.reset();
  syncer_.reset();
  db_.reset();
}

void PreferenceStore::WaitUntilSynced() {
  if (syncer_) syncer_->Wait();
}

void PreferenceStore::Open(const Options& options) {
  sqlite::OpenedFile file = sqlite::OpenFile({.path = path_,
                                              .what = "Preference store",
                                              .lost = "settings and best scores changed in this run",
                                              .schema = kSchema,
                                              .busyTimeoutMs = options.busyTimeoutMs,
                                              .readOnlyReason = options.readOnlyReason});
  setAsidePath_ = std::move(file.setAside);
  access_ = file.access;
  db_ = std::move(file.db);
  syncer_ = std::move(file.syncer);
  if (!Load() || (access_ == sqlite::Access::File && !Prepare())) {
    engine::Debug::LogError("Preference store " + path_.string() + " cannot be read (" +
                            sqlite::ErrorText(db_.get()) +
                            "); settings changed in this run will not be kept.");
    values_.clear();
    access_ = sqlite::Access::Memory;
  }
  // Only a store on its file keeps a connection: the others live in values_ alone.
  if (access_ != sqlite::Access::File) {
    Close();
  }
}

bool PreferenceStore::Prepare() {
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
    const int rc = sqlite3_prepare_v2(db_.get(), sql, -1, &stmt, nullptr);
    target->reset(stmt);
    if (rc != SQLITE_OK) {
      return false;
    }
  }
  return true;
}

bool PreferenceStore::Load() {
  sqlite3_stmt* select = nullptr;
  int rc = sqlite3_prepare_v2(db_.get(), "SELECT key, value FROM prefs", -1, &select, nullptr);
  Statement selectGuard(select);
  if (rc != SQLITE_OK) {
    return false;
  }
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
    return false;
  }
  if (skipped > 0) {
    engine::Debug::LogWarning("Preference store " + path_.string() + ": ignored " + std::to_string(skipped) +
                              " entries that are not 32-bit integers; their keys read as missing.");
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
  ReportWrite(Persist(false, key));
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
  ReportWrite(Persist(false, key));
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

bool PreferenceStore::Persist(bool deleteAll, std::optional<std::string_view> written) {
  // A full disk: the log, checkpointed whole, takes the write again in the room it already has.
  const int rc = sqlite::WriteMakingRoom(syncer_.get(), [&] { return Write(deleteAll, written); });
  if (rc != SQLITE_OK) {
    if (written) {
      unsaved_.emplace(*written);
    }
    return false;
  }
  unsaved_.clear();
  return true;
}

int PreferenceStore::Write(bool deleteAll, std::optional<std::string_view> written) {
  // Binds key to the upsert with its value, or to the delete when it has none.
  const auto write = [&](std::string_view key) {
    const auto value = values_.find(key);
    if (value == values_.end() && deleteAll) {
      return true;
    }
    sqlite3_stmt* stmt = value != values_.end() ? upsert_.get() : remove_.get();
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value != values_.end()) {
      sqlite3_bind_int(stmt, 2, value->second);
    }
    return StepDone(stmt);
  };
  bool ok = StepDone(begin_.get());
  if (ok && deleteAll) {
    ok = StepDone(removeAll_.get());
  }
  for (auto key = unsaved_.begin(); ok && key != unsaved_.end(); ++key) {
    ok = write(*key);
  }
  if (ok && written && unsaved_.find(*written) == unsaved_.end()) {
    ok = write(*written);
  }
  if (ok) {
    ok = StepDone(commit_.get());
  }
  return ok ? SQLITE_OK : sqlite::AbandonWrite(db_.get(), rollback_.get(), lastError_);
}

void PreferenceStore::ReportWrite(bool ok) {
  // One line when writes start failing or fail for another cause, one when they work again.
  if (ok == !writeFailing_ && (ok || lastError_ == reportedError_)) {
    return;
  }
  writeFailing_ = !ok;
  reportedError_ = ok ? std::string() : lastError_;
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
