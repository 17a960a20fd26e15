// The SQLite engine. The writer thread owns the one read-write connection; readers borrow read-only
// connections from a pool. In-memory state (indexes, names, counts) changes only on the writer thread,
// after the commit that made it true, under state_ (readers take it shared).
//
// Schema versions: PRAGMA user_version. The version is read before the opener checks the file, because
// the opener judges a file by the tables of the schema it is given: a newer server's file must be
// refused, not taken for a damaged one, and an older one is opened with its own version's tables and
// then migrated one step at a time, each step one transaction.
#include "server/SqliteStorage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "engine/Debug.h"
#include "platform/SqliteFile.h"
#include "server/Catalog.h"
#include "server/Clock.h"
#include "server/RankIndex.h"
#include "server/Standings.h"

namespace server {

namespace {

namespace sq = platform::sqlite;

// The tables of each schema version, as CREATE ... IF NOT EXISTS statements; kSchemas[v - 1] is version v.
// Boards and achievements are stored as their index in Catalog.h, whose order is therefore fixed.
constexpr const char* kSchemaV1 =
    "CREATE TABLE IF NOT EXISTS players(id INTEGER PRIMARY KEY AUTOINCREMENT, secret_hash BLOB NOT NULL, "
    "name TEXT, name_key TEXT UNIQUE, created_us INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS scores(board INTEGER NOT NULL, window INTEGER NOT NULL, period INTEGER NOT "
    "NULL, "
    "player INTEGER NOT NULL, score INTEGER NOT NULL, achieved_us INTEGER NOT NULL, "
    "PRIMARY KEY(board, window, period, player)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS scores_order ON scores(board, window, period, score DESC, achieved_us, "
    "player);"
    "CREATE TABLE IF NOT EXISTS unlocks(player INTEGER NOT NULL, achievement INTEGER NOT NULL, "
    "unlocked_us INTEGER NOT NULL, PRIMARY KEY(player, achievement)) WITHOUT ROWID;";
// Version 2: the score-order index leaves out the all-time window, which is always held in memory and
// never read in score order from the file; its upkeep was two random pages of the index a new best
// (the delete and the insert), about half of a submit's writing. Past periods are weeks and days.
#define RG_SCORES_ORDER_V2                                                                             \
  "CREATE INDEX IF NOT EXISTS scores_order ON scores(board, window, period, score DESC, achieved_us, " \
  "player) WHERE window <> 0;"
// The tables of version 2.
#define RG_TABLES_V2                                                                                       \
  "CREATE TABLE IF NOT EXISTS players(id INTEGER PRIMARY KEY AUTOINCREMENT, secret_hash BLOB NOT NULL, "   \
  "name TEXT, name_key TEXT UNIQUE, created_us INTEGER NOT NULL);"                                         \
  "CREATE TABLE IF NOT EXISTS scores(board INTEGER NOT NULL, window INTEGER NOT NULL, period INTEGER NOT " \
  "NULL, "                                                                                                 \
  "player INTEGER NOT NULL, score INTEGER NOT NULL, achieved_us INTEGER NOT NULL, "                        \
  "PRIMARY KEY(board, window, period, player)) WITHOUT ROWID;" RG_SCORES_ORDER_V2                          \
  "CREATE TABLE IF NOT EXISTS unlocks(player INTEGER NOT NULL, achievement INTEGER NOT NULL, "             \
  "unlocked_us INTEGER NOT NULL, PRIMARY KEY(player, achievement)) WITHOUT ROWID;"
constexpr const char* kSchemaV2 = RG_TABLES_V2;
// Version 3: the replay of each all-time entry, written with the score that it made.
#define RG_REPLAYS_V3                                                                                   \
  "CREATE TABLE IF NOT EXISTS replays(board INTEGER NOT NULL, player INTEGER NOT NULL, bytes BLOB NOT " \
  "NULL, PRIMARY KEY(board, player));"
constexpr const char* kSchemaV3 = RG_TABLES_V2 RG_REPLAYS_V3;
constexpr const char* kSchemas[] = {kSchemaV1, kSchemaV2, kSchemaV3};
static_assert(std::size(kSchemas) == kSchemaVersion);
// kMigrations[v - 1] turns version v into v + 1.
constexpr const char* kMigrations[] = {"DROP INDEX scores_order; " RG_SCORES_ORDER_V2, RG_REPLAYS_V3};
#undef RG_TABLES_V2
#undef RG_SCORES_ORDER_V2
#undef RG_REPLAYS_V3

struct Stmt {
  sq::Statement stmt;
  sqlite3_stmt* get() const { return stmt.get(); }
};

Stmt Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  return {sq::Statement(raw)};
}

// Binds the values in order (integers and blobs), steps once and leaves the statement reset on return
// of the guard.
struct Bound {
  sqlite3_stmt* s;
  explicit Bound(sqlite3_stmt* stmt) : s(stmt) {}
  ~Bound() {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
  Bound& Int(int i, std::int64_t v) {
    sqlite3_bind_int64(s, i, v);
    return *this;
  }
  Bound& Text(int i, const std::string& v) {
    sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Bound& Blob(int i, const void* p, int n) {
    sqlite3_bind_blob(s, i, p, n, SQLITE_TRANSIENT);
    return *this;
  }
  int Step() { return sqlite3_step(s); }
};

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The version of an existing file, read without writing: -1 when there is no readable database (the
// opener decides about it then).
int PeekVersion(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) == 0) return 0;
  sqlite3* raw = nullptr;
  sq::Db db;
  if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    db.reset(raw);
    return -1;
  }
  db.reset(raw);
  sqlite3_busy_timeout(raw, 2000);
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(raw, "PRAGMA user_version", -1, &s, nullptr) != SQLITE_OK) return -1;
  sq::Statement guard(s);
  return sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
}

// A write waiting for the writer: what it does inside the batch's transaction, and what it does once
// the batch committed (update memory, answer) or failed (answer the error).
struct Write {
  // Runs inside the transaction; Ok, or the status that the write answers without having written.
  std::function<StoreStatus(std::string& why)> apply;
  std::function<void()> committed;
  std::function<void(StoreStatus, const std::string&)> failed;
  // Runs on the writer thread before the batch's transaction begins (may be empty).
  std::function<void()> before;
};

class SqliteStorage final : public Storage {
 public:
  SqliteStorage(sq::OpenedFile file, std::filesystem::path path, int readers)
      : file_(std::move(file)), path_(std::move(path)), readers_(std::max(1, readers)) {}
  ~SqliteStorage() override { Drain(); }

  std::string Start(int version);

  std::string Engine() const override { return "sqlite"; }
  int SchemaVersion() const override { return kSchemaVersion; }
  void CreatePlayer(const KeyedHash& secretHash, Micros now, Done<PlayerId> done) override;
  void SecretHash(PlayerId player, Done<KeyedHash> done) override;
  void SetName(PlayerId player, const std::string& name, const std::string& nameKey,
               Done<Nothing> done) override;
  void SubmitScore(const ScoreSubmit& submit, Done<SubmitAnswer> done) override;
  void Top(int board, Period period, std::optional<Cursor> after, int limit, Done<Page> done) override;
  void Around(int board, Period period, PlayerId player, int count, Done<Neighbourhood> done) override;
  void Me(int board, Period period, PlayerId player, Done<Standing> done) override;
  void Replay(int board, PlayerId player, Done<std::string> done) override;
  void Unlock(PlayerId player, int achievement, Micros now, Done<UnlockAnswer> done) override;
  void Achievements(PlayerId player, Done<AchievementsAnswer> done) override;
  std::uint64_t Version(int board, Period period) const override { return standings_.Version(board, period); }
  std::vector<Gauge> Gauges() const override;
  void Drain() override;

 private:
  // A read-only connection with its statements, borrowed for one read.
  struct Reader {
    sq::Db db;
    Stmt secret, row, page, pageAfter, countAbove, countAll, unlocks, exists, replay;
  };
  class Borrowed {
   public:
    Borrowed(SqliteStorage& s, std::unique_ptr<Reader> r) : s_(s), r_(std::move(r)) {}
    ~Borrowed() {
      std::lock_guard lock(s_.poolMutex_);
      s_.pool_.push_back(std::move(r_));
      s_.poolCv_.notify_one();
    }
    Reader* operator->() { return r_.get(); }

   private:
    SqliteStorage& s_;
    std::unique_ptr<Reader> r_;
  };

  std::unique_ptr<Reader> OpenReader(std::string& error);
  Borrowed Borrow();
  void Enqueue(Write w);
  /// On the writer's thread: Ok when the player exists, else NotFound or Unavailable with `why`.
  StoreStatus PlayerExists(PlayerId player, std::string& why);
  void WriterLoop();
  void CheckpointLoop();
  void RunBatch(std::vector<Write>& batch);
  std::string LoadMemory();
  // The period's rows, read for the standings (the caller installs them under state_).
  HeldWindow LoadPeriod(int board, Window window, std::int32_t period);
  // The player's row in a period (nullopt: none).
  std::optional<RankKey> Row(Reader& r, int board, Period period, PlayerId player);
  std::uint64_t SqlCountAbove(Reader& r, int board, Period period, const RankKey& key);
  std::uint64_t SqlCount(Reader& r, int board, Period period);

  sq::OpenedFile file_;
  std::filesystem::path path_;
  int readers_;
  sqlite3* db() const { return file_.db.get(); }

  // Writer statements (writer thread only, after Start).
  Stmt insPlayer_, playerExists_, setName_, getScore_, putScore_, insUnlock_, getUnlock_, putReplay_,
      dropReplay_;

  std::mutex queueMutex_;
  std::condition_variable queueCv_, checkpointCv_;
  std::deque<Write> queue_;
  bool stopping_ = false;
  std::thread writer_, checkpointer_;
  bool committed_ = false;      // a commit since the checkpointer's last round (under queueMutex_)
  std::mutex checkpointMutex_;  // one checkpoint at a time: the checkpointer's or the writer's
  int walLog_ = 0;              // frames in the log after the last commit (writer thread only)
  std::atomic<std::uint64_t> writerCheckpoints_{0};
  sq::Db checkpointDb_;
  std::atomic<std::uint64_t> checkpoints_{0};
  std::atomic<int> walFrames_{0};
  bool checkpointFailed_ = false;
  std::atomic<std::size_t> queued_{0};
  std::atomic<std::uint64_t> batches_{0}, batchedWrites_{0}, lastBatch_{0};

  mutable std::mutex poolMutex_;
  std::condition_variable poolCv_;
  std::vector<std::unique_ptr<Reader>> pool_;
  std::atomic<int> borrowed_{0};

  mutable std::shared_mutex state_;
  Standings standings_;
  std::uint64_t players_ = 0;
  std::array<std::uint64_t, kAchievements.size()> holders_{};
};

std::string SqliteStorage::Start(int version) {
  sqlite3* w = db();
  // The opener's syncer defers the log's sync; the server answers a write only once it is synced, so
  // every commit syncs itself (FULL) and the batch makes that one sync for many writes.
  file_.syncer.reset();
  // Checkpoints run on a thread of their own (PASSIVE: they never hold the writer up); the writer's
  // automatic one would stall every write waiting behind it while it copies the log into the file.
  // The writer only finishes one when the log has grown long (WriterLoop), and counts the log's
  // frames after each commit for that.
  sqlite3_wal_autocheckpoint(w, 0);
  sqlite3_wal_hook(
      w,
      [](void* self, sqlite3*, const char*, int frames) {
        static_cast<SqliteStorage*>(self)->walLog_ = frames;
        return SQLITE_OK;
      },
      this);
  if (!Exec(w, "PRAGMA synchronous=FULL")) return "cannot set synchronous=FULL: " + sq::ErrorText(w);
  // The file of a fresh database and its log are synced into the directory once.
  if (const int dir = ::open(path_.has_parent_path() ? path_.parent_path().c_str() : ".", O_RDONLY);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  for (int v = version; v < kSchemaVersion; ++v) {
    if (v == 0) {
      if (!Exec(w, ("BEGIN IMMEDIATE; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT")
                       .c_str()))
        return "cannot write the schema version: " + sq::ErrorText(w);
      break;
    }
    const std::string step = std::string("BEGIN IMMEDIATE;") + kMigrations[v - 1] +
                             "; PRAGMA user_version=" + std::to_string(v + 1) + "; COMMIT";
    if (!Exec(w, step.c_str())) {
      const std::string why = sq::ErrorText(w);
      Exec(w, "ROLLBACK");
      return "cannot migrate the schema from version " + std::to_string(v) + ": " + why;
    }
  }
  insPlayer_ = Prepare(w, "INSERT INTO players(secret_hash, created_us) VALUES(?1, ?2)");
  playerExists_ = Prepare(w, "SELECT 1 FROM players WHERE id = ?1");
  setName_ = Prepare(w, "UPDATE players SET name = ?2, name_key = ?3 WHERE id = ?1");
  getScore_ =
      Prepare(w,
              "SELECT score, achieved_us FROM scores WHERE board = ?1 AND window = ?2 AND period = ?3 "
              "AND player = ?4");
  putScore_ = Prepare(
      w,
      "INSERT INTO scores(board, window, period, player, score, achieved_us) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(board, window, period, player) DO UPDATE SET "
      "score = excluded.score, achieved_us = excluded.achieved_us WHERE scores.score < excluded.score");
  insUnlock_ = Prepare(w,
                       "INSERT INTO unlocks(player, achievement, unlocked_us) VALUES(?1, ?2, ?3) "
                       "ON CONFLICT(player, achievement) DO NOTHING");
  getUnlock_ = Prepare(w, "SELECT unlocked_us FROM unlocks WHERE player = ?1 AND achievement = ?2");
  putReplay_ = Prepare(w,
                       "INSERT INTO replays(board, player, bytes) VALUES(?1, ?2, ?3) "
                       "ON CONFLICT(board, player) DO UPDATE SET bytes = excluded.bytes");
  dropReplay_ = Prepare(w, "DELETE FROM replays WHERE board = ?1 AND player = ?2");
  if (!insPlayer_.get() || !playerExists_.get() || !setName_.get() || !getScore_.get() || !putScore_.get() ||
      !insUnlock_.get() || !getUnlock_.get() || !putReplay_.get() || !dropReplay_.get())
    return "cannot prepare the statements: " + sq::ErrorText(w);
  for (int i = 0; i < readers_; ++i) {
    std::string error;
    auto r = OpenReader(error);
    if (!r) return error;
    pool_.push_back(std::move(r));
  }
  if (std::string error = LoadMemory(); !error.empty()) return error;
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    sq::Db failed(raw);
    return "cannot open the checkpointer of " + path_.string();
  }
  checkpointDb_.reset(raw);
  sqlite3_busy_timeout(raw, 2000);
  // A connection finds the log at its first read; a checkpoint before one would find nothing to do.
  if (!Exec(raw, "SELECT count(*) FROM sqlite_schema"))
    return "cannot read " + path_.string() + ": " + sq::ErrorText(raw);
  // What an earlier run left in the log (a run stopped before its checkpoints came round) goes into the
  // file before the first request, and the log starts over: it never grows from run to run.
  sqlite3_wal_checkpoint_v2(raw, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  writer_ = std::thread([this] { WriterLoop(); });
  checkpointer_ = std::thread([this] { CheckpointLoop(); });
  return {};
}

std::unique_ptr<SqliteStorage::Reader> SqliteStorage::OpenReader(std::string& error) {
  auto r = std::make_unique<Reader>();
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  r->db.reset(raw);
  if (rc != SQLITE_OK) {
    error =
        "cannot open a reader of " + path_.string() + ": " + (raw ? sq::ErrorText(raw) : sqlite3_errstr(rc));
    return nullptr;
  }
  sqlite3_busy_timeout(raw, 2000);
  r->secret = Prepare(raw, "SELECT secret_hash FROM players WHERE id = ?1");
  r->exists = Prepare(raw, "SELECT 1 FROM players WHERE id = ?1");
  r->replay = Prepare(raw, "SELECT bytes FROM replays WHERE board = ?1 AND player = ?2");
  r->row =
      Prepare(raw,
              "SELECT score, achieved_us FROM scores WHERE board = ?1 AND window = ?2 AND period = ?3 AND "
              "player = ?4");
  // Past periods (weeks and days; `window <> 0` lets the score-order index serve them).
  r->page =
      Prepare(raw,
              "SELECT s.player, s.score, s.achieved_us FROM scores s WHERE board = ?1 AND window = ?2 "
              "AND window <> 0 AND period = ?3 ORDER BY score DESC, achieved_us, player LIMIT ?4 OFFSET ?5");
  r->pageAfter = Prepare(
      raw,
      "SELECT player, score, achieved_us FROM scores WHERE board = ?1 AND window = ?2 AND "
      "window <> 0 AND period = ?3 AND (score < ?4 OR (score = ?4 AND (achieved_us > ?5 OR (achieved_us = ?5 "
      "AND player > ?6)))) ORDER BY score DESC, achieved_us, player LIMIT ?7");
  r->countAbove =
      Prepare(raw,
              "SELECT COUNT(*) FROM scores WHERE board = ?1 AND window = ?2 AND window <> 0 AND period = ?3 "
              "AND (score > ?4 OR (score = ?4 AND (achieved_us < ?5 OR (achieved_us = ?5 AND player < "
              "?6))))");
  r->countAll = Prepare(raw, "SELECT COUNT(*) FROM scores WHERE board = ?1 AND window = ?2 AND period = ?3");
  r->unlocks = Prepare(raw, "SELECT achievement, unlocked_us FROM unlocks WHERE player = ?1");
  if (!r->secret.get() || !r->replay.get() || !r->exists.get() || !r->row.get() || !r->page.get() ||
      !r->pageAfter.get() || !r->countAbove.get() || !r->countAll.get() || !r->unlocks.get()) {
    error = "cannot prepare a reader's statements: " + sq::ErrorText(raw);
    return nullptr;
  }
  return r;
}

SqliteStorage::Borrowed SqliteStorage::Borrow() {
  std::unique_lock lock(poolMutex_);
  poolCv_.wait(lock, [&] { return !pool_.empty(); });
  auto r = std::move(pool_.back());
  pool_.pop_back();
  return Borrowed(*this, std::move(r));
}

std::string SqliteStorage::LoadMemory() {
  sqlite3* w = db();
  const Micros now = Now();
  for (int board = 0; board < static_cast<int>(kBoards.size()); ++board) {
    for (const Period p : {Period{Window::All, 0}, PeriodOf(Window::Week, now), PeriodOf(Window::Day, now)})
      standings_.Install(board, p.window, LoadPeriod(board, p.window, p.key));
  }
  Stmt sizes =
      Prepare(w, "SELECT COUNT(*), SUM(LENGTH(CAST(name AS BLOB))) FROM players WHERE name IS NOT NULL");
  if (sizes.get() && sqlite3_step(sizes.get()) == SQLITE_ROW)
    standings_.ReserveNames(static_cast<std::size_t>(sqlite3_column_int64(sizes.get(), 0)),
                            static_cast<std::size_t>(sqlite3_column_int64(sizes.get(), 1)));
  Stmt names = Prepare(w, "SELECT id, name FROM players WHERE name IS NOT NULL");
  while (names.get() && sqlite3_step(names.get()) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(names.get(), 1));
    standings_.Name(sqlite3_column_int64(names.get(), 0),
                    std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(names.get(), 1))));
  }
  Stmt count = Prepare(w, "SELECT COUNT(*) FROM players");
  if (count.get() && sqlite3_step(count.get()) == SQLITE_ROW) players_ = sqlite3_column_int64(count.get(), 0);
  Stmt holders = Prepare(w, "SELECT achievement, COUNT(*) FROM unlocks GROUP BY achievement");
  while (holders.get() && sqlite3_step(holders.get()) == SQLITE_ROW) {
    const auto a = sqlite3_column_int64(holders.get(), 0);
    if (a >= 0 && a < static_cast<std::int64_t>(holders_.size()))
      holders_[a] = sqlite3_column_int64(holders.get(), 1);
  }
  if (sqlite3_errcode(w) != SQLITE_OK && sqlite3_errcode(w) != SQLITE_DONE &&
      sqlite3_errcode(w) != SQLITE_ROW)
    return "cannot read " + path_.string() + ": " + sq::ErrorText(w);
  return {};
}

HeldWindow SqliteStorage::LoadPeriod(int board, Window window, std::int32_t period) {
  // In primary-key order, sorted here: the all-time window has no score-order index.
  Stmt s = Prepare(db(),
                   "SELECT player, score, achieved_us FROM scores WHERE board = ?1 AND window = ?2 AND "
                   "period = ?3");
  std::vector<RankKey> keys;
  if (s.get()) {
    Bound b(s.get());
    b.Int(1, board).Int(2, static_cast<int>(window)).Int(3, period);
    while (b.Step() == SQLITE_ROW)
      keys.push_back({sqlite3_column_int64(s.get(), 1), sqlite3_column_int64(s.get(), 2),
                      sqlite3_column_int64(s.get(), 0)});
  }
  std::sort(keys.begin(), keys.end(), Above);
  return HeldWindow::Build(period, std::move(keys));
}

void SqliteStorage::Enqueue(Write w) {
  {
    std::lock_guard lock(queueMutex_);
    if (!stopping_) {
      queue_.push_back(std::move(w));
      queued_.store(queue_.size(), std::memory_order_relaxed);
      queueCv_.notify_one();
      return;
    }
  }
  w.failed(StoreStatus::Unavailable, "the server is stopping");
}

void SqliteStorage::CheckpointLoop() {
  std::unique_lock lock(queueMutex_);
  while (!stopping_) {
    // After every commit (and every 200 ms): the log is copied into the file while the writer fills
    // its next batch, so that little is left when the writer finishes a checkpoint itself.
    checkpointCv_.wait_for(lock, std::chrono::milliseconds(200), [&] { return stopping_ || committed_; });
    if (stopping_) break;
    committed_ = false;
    lock.unlock();
    int frames = 0, copied = 0;
    std::unique_lock copying(checkpointMutex_);
    const int rc =
        sqlite3_wal_checkpoint_v2(checkpointDb_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
    copying.unlock();
    if (rc != SQLITE_OK && !checkpointFailed_) {
      checkpointFailed_ = true;  // once: it is tried again every round
      engine::Debug::LogWarning("Games database " + path_.string() +
                                ": a checkpoint failed: " + sq::ErrorText(checkpointDb_.get()));
    }
    checkpoints_.fetch_add(1, std::memory_order_relaxed);
    walFrames_.store(frames, std::memory_order_relaxed);
    lock.lock();
  }
}

void SqliteStorage::WriterLoop() {
  std::vector<Write> batch;
  std::size_t answered = 0;  // by the last batch
  while (true) {
    {
      std::unique_lock lock(queueMutex_);
      queueCv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and every write taken has been answered
      // The clients a commit answered come back over the next few hundred microseconds; a batch taken
      // at the first of them would leave the rest for one more sync of the log. So the writer waits a
      // little for as many as it answered last (never when it answered one: a lone client goes at once).
      const std::size_t expected = std::min(answered, kMaxBatch);
      if (queue_.size() < expected)
        queueCv_.wait_for(lock, kGather, [&] { return stopping_ || queue_.size() >= expected; });
      while (!queue_.empty() && batch.size() < kMaxBatch) {
        batch.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
      queued_.store(queue_.size(), std::memory_order_relaxed);
    }
    // A log whose every frame is in the file starts over at the next write, and only then: under a
    // steady load the checkpointer, copying beside the writer, never finds it whole, and a log that
    // keeps growing makes every commit dearer. So once it is long the writer finishes the copy
    // itself (what the checkpointer has not copied yet: about one commit) before its next batch.
    if (walLog_ >= kLongLog) {
      std::lock_guard copying(checkpointMutex_);
      int frames = 0, copied = 0;
      if (sqlite3_wal_checkpoint_v2(db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied) ==
              SQLITE_OK &&
          frames == copied)
        walLog_ = 0;
      writerCheckpoints_.fetch_add(1, std::memory_order_relaxed);
    }
    RunBatch(batch);
    answered = batch.size();
    batch.clear();
  }
}

void SqliteStorage::RunBatch(std::vector<Write>& batch) {
  sqlite3* w = db();
  auto failAll = [&](const std::string& why) {
    for (auto& op : batch) op.failed(StoreStatus::Unavailable, why);
  };
  for (auto& op : batch)
    if (op.before) op.before();
  if (!Exec(w, "BEGIN IMMEDIATE")) return failAll("cannot begin a transaction: " + sq::ErrorText(w));
  std::vector<std::pair<StoreStatus, std::string>> results(batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    results[i].first = batch[i].apply(results[i].second);
    if (results[i].first == StoreStatus::Unavailable) {
      // A write that failed inside the database (full disk, I/O): the whole batch goes back, so that
      // nothing of it is half there.
      const std::string why = results[i].second;
      Exec(w, "ROLLBACK");
      return failAll(why);
    }
  }
  if (!Exec(w, "COMMIT")) {
    const std::string why = "cannot commit: " + sq::ErrorText(w);
    Exec(w, "ROLLBACK");
    return failAll(why);
  }
  batches_.fetch_add(1, std::memory_order_relaxed);
  batchedWrites_.fetch_add(batch.size(), std::memory_order_relaxed);
  lastBatch_.store(batch.size(), std::memory_order_relaxed);
  {
    std::lock_guard lock(queueMutex_);
    committed_ = true;
    checkpointCv_.notify_one();
  }
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (results[i].first == StoreStatus::Ok) {
      batch[i].committed();
    } else {
      batch[i].failed(results[i].first, results[i].second);
    }
  }
}

// Failure text of a statement on the writer's connection.
std::string Why(sqlite3* db, const char* what) {
  return std::string(what) + ": " + sq::ErrorText(db);
}

void SqliteStorage::CreatePlayer(const KeyedHash& secretHash, Micros now, Done<PlayerId> done) {
  auto id = std::make_shared<PlayerId>(0);
  Enqueue({[this, secretHash, now, id](std::string& why) {
             Bound b(insPlayer_.get());
             b.Blob(1, secretHash.data(), static_cast<int>(secretHash.size())).Int(2, now);
             if (b.Step() != SQLITE_DONE) {
               why = Why(db(), "cannot add the player");
               return StoreStatus::Unavailable;
             }
             *id = sqlite3_last_insert_rowid(db());
             return StoreStatus::Ok;
           },
           [this, id, done] {
             {
               std::unique_lock lock(state_);
               ++players_;
             }
             done({StoreStatus::Ok, *id, {}});
           },
           [done](StoreStatus s, const std::string& why) { done(Outcome<PlayerId>::Fail(s, why)); }});
}

void SqliteStorage::SecretHash(PlayerId player, Done<KeyedHash> done) {
  auto r = Borrow();
  Bound b(r->secret.get());
  b.Int(1, player);
  const int rc = b.Step();
  if (rc == SQLITE_ROW && sqlite3_column_bytes(r->secret.get(), 0) == static_cast<int>(sizeof(KeyedHash))) {
    KeyedHash hash{};
    std::memcpy(hash.data(), sqlite3_column_blob(r->secret.get(), 0), hash.size());
    return done({StoreStatus::Ok, hash, {}});
  }
  if (rc == SQLITE_DONE) return done(Outcome<KeyedHash>::Fail(StoreStatus::NotFound, "no such player"));
  done(Outcome<KeyedHash>::Fail(StoreStatus::Unavailable,
                                "cannot read the player: " + sq::ErrorText(r->db.get())));
}

void SqliteStorage::SetName(PlayerId player, const std::string& name, const std::string& nameKey,
                            Done<Nothing> done) {
  Enqueue({[this, player, name, nameKey](std::string& why) {
             Bound b(setName_.get());
             b.Int(1, player).Text(2, name).Text(3, nameKey);
             const int rc = b.Step();
             if (rc == SQLITE_DONE) {
               if (sqlite3_changes(db()) == 0) {
                 why = "no such player";
                 return StoreStatus::NotFound;
               }
               return StoreStatus::Ok;
             }
             if ((sqlite3_extended_errcode(db()) & 0xff) == SQLITE_CONSTRAINT) {
               why = "the name is another player's";
               return StoreStatus::Conflict;
             }
             why = Why(db(), "cannot set the name");
             return StoreStatus::Unavailable;
           },
           [this, player, name, done] {
             {
               std::unique_lock lock(state_);
               standings_.Name(player, name);
             }
             done({StoreStatus::Ok, {}, {}});
           },
           [done](StoreStatus s, const std::string& why) { done(Outcome<Nothing>::Fail(s, why)); }});
}

StoreStatus SqliteStorage::PlayerExists(PlayerId player, std::string& why) {
  Bound e(playerExists_.get());
  e.Int(1, player);
  const int rc = e.Step();
  if (rc == SQLITE_ROW) return StoreStatus::Ok;
  why = rc == SQLITE_DONE ? "no such player" : Why(db(), "cannot read the player");
  return rc == SQLITE_DONE ? StoreStatus::NotFound : StoreStatus::Unavailable;
}

void SqliteStorage::SubmitScore(const ScoreSubmit& submit, Done<SubmitAnswer> done) {
  struct State {
    std::array<std::optional<RankKey>, kWindowCount> unheld;  // the stored best of a window not held
    std::array<bool, kWindowCount> improved{};
  };
  auto st = std::make_shared<State>();
  const std::array<std::int32_t, kWindowCount> periods = {0, submit.week, submit.day};
  // One statement a window: the upsert keeps the score only where it is higher, and says whether it
  // did. The best it left in a held window is in memory; only a window not held (a clock behind the
  // held period) reads its row back. Held periods change on this thread only, so they stay put
  // between the statement and the answer.
  Enqueue({[this, submit, st, periods](std::string& why) {
             if (const StoreStatus known = PlayerExists(submit.player, why); known != StoreStatus::Ok)
               return known;
             for (int w = 0; w < kWindowCount; ++w) {
               {
                 Bound p(putScore_.get());
                 p.Int(1, submit.board).Int(2, w).Int(3, periods[w]).Int(4, submit.player);
                 p.Int(5, submit.score).Int(6, submit.achievedAt);
                 if (p.Step() != SQLITE_DONE) {
                   why = Why(db(), "cannot store the score");
                   return StoreStatus::Unavailable;
                 }
               }
               st->improved[w] = sqlite3_changes(db()) > 0;
               if (st->improved[w] || standings_.Holds(submit.board, {static_cast<Window>(w), periods[w]}))
                 continue;
               Bound g(getScore_.get());
               g.Int(1, submit.board).Int(2, w).Int(3, periods[w]).Int(4, submit.player);
               if (g.Step() != SQLITE_ROW) {
                 why = Why(db(), "cannot read the score");
                 return StoreStatus::Unavailable;
               }
               st->unheld[w] = RankKey{sqlite3_column_int64(getScore_.get(), 0),
                                       sqlite3_column_int64(getScore_.get(), 1), submit.player};
             }
             // The all-time entry's replay is the game that made it: a new best without one leaves none.
             if (st->improved[static_cast<int>(Window::All)]) {
               const bool keep = !submit.replay.empty();
               Bound r(keep ? putReplay_.get() : dropReplay_.get());
               r.Int(1, submit.board).Int(2, submit.player);
               if (keep) r.Blob(3, submit.replay.data(), static_cast<int>(submit.replay.size()));
               if (r.Step() != SQLITE_DONE) {
                 why = Why(db(), "cannot store the replay");
                 return StoreStatus::Unavailable;
               }
             }
             return StoreStatus::Ok;
           },
           [this, submit, st, periods, done] {
             SubmitAnswer answer;
             answer.improved = st->improved;
             std::vector<int> uncounted;
             {
               std::unique_lock lock(state_);
               for (int w = 0; w < kWindowCount; ++w) {
                 const auto window = static_cast<Window>(w);
                 const RankKey fresh{submit.score, submit.achievedAt, submit.player};
                 if (!standings_.Holds(submit.board, {window, periods[w]})) {
                   const RankKey key = st->improved[w] ? fresh : *st->unheld[w];
                   uncounted.push_back(w);
                   answer.standings[w] = {key.score, key.at, 0, 0};
                   continue;
                 }
                 if (st->improved[w]) {
                   answer.standings[w] = standings_.Apply(submit.board, window, fresh);
                 } else if (const auto kept = standings_.Me(submit.board, window, submit.player)) {
                   answer.standings[w] = *kept;
                 }
               }
             }
             if (!uncounted.empty()) {
               auto r = Borrow();
               for (int w : uncounted) {
                 const Period p{static_cast<Window>(w), periods[w]};
                 Standing& s = answer.standings[w];
                 s.rank =
                     SqlCountAbove(*r.operator->(), submit.board, p, {s.score, s.achievedAt, submit.player}) +
                     1;
                 s.players = SqlCount(*r.operator->(), submit.board, p);
               }
             }
             done({StoreStatus::Ok, answer, {}});
           },
           [done](StoreStatus s, const std::string& why) { done(Outcome<SubmitAnswer>::Fail(s, why)); },
           // A new week or day starts empty: its index is loaded (empty, or what an earlier run left)
           // before this batch writes into it; the past one stays in the file.
           [this, submit, periods] {
             for (int w = 1; w < kWindowCount; ++w) {
               const auto window = static_cast<Window>(w);
               if (periods[w] <= standings_.HeldPeriod(submit.board, window)) continue;
               HeldWindow loaded = LoadPeriod(submit.board, window, periods[w]);
               std::unique_lock lock(state_);
               standings_.Install(submit.board, window, std::move(loaded));
             }
           }});
}

std::optional<RankKey> SqliteStorage::Row(Reader& r, int board, Period period, PlayerId player) {
  Bound b(r.row.get());
  b.Int(1, board).Int(2, static_cast<int>(period.window)).Int(3, period.key).Int(4, player);
  if (b.Step() != SQLITE_ROW) return std::nullopt;
  return RankKey{sqlite3_column_int64(r.row.get(), 0), sqlite3_column_int64(r.row.get(), 1), player};
}

std::uint64_t SqliteStorage::SqlCountAbove(Reader& r, int board, Period period, const RankKey& key) {
  Bound b(r.countAbove.get());
  b.Int(1, board).Int(2, static_cast<int>(period.window)).Int(3, period.key);
  b.Int(4, key.score).Int(5, key.at).Int(6, key.player);
  return b.Step() == SQLITE_ROW ? static_cast<std::uint64_t>(sqlite3_column_int64(r.countAbove.get(), 0)) : 0;
}

std::uint64_t SqliteStorage::SqlCount(Reader& r, int board, Period period) {
  Bound b(r.countAll.get());
  b.Int(1, board).Int(2, static_cast<int>(period.window)).Int(3, period.key);
  return b.Step() == SQLITE_ROW ? static_cast<std::uint64_t>(sqlite3_column_int64(r.countAll.get(), 0)) : 0;
}

void SqliteStorage::Top(int board, Period period, std::optional<Cursor> after, int limit, Done<Page> done) {
  Page page;
  {
    std::shared_lock lock(state_);
    if (standings_.Holds(board, period)) {
      page = standings_.Top(board, period.window, after, limit);
      lock.unlock();
      return done({StoreStatus::Ok, std::move(page), {}});
    }
  }
  auto r = Borrow();
  std::vector<RankKey> keys;
  std::uint64_t first = 1;
  {
    sqlite3_stmt* s = after ? r->pageAfter.get() : r->page.get();
    Bound b(s);
    b.Int(1, board).Int(2, static_cast<int>(period.window)).Int(3, period.key);
    if (after) {
      b.Int(4, after->score).Int(5, after->achievedAt).Int(6, after->player).Int(7, limit + 1);
    } else {
      b.Int(4, limit + 1).Int(5, 0);
    }
    int rc;
    while ((rc = b.Step()) == SQLITE_ROW)
      keys.push_back({sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2), sqlite3_column_int64(s, 0)});
    if (rc != SQLITE_DONE)
      return done(Outcome<Page>::Fail(StoreStatus::Unavailable,
                                      "cannot read the board: " + sq::ErrorText(r->db.get())));
  }
  if (after)
    first =
        SqlCountAbove(*r.operator->(), board, period, {after->score, after->achievedAt, after->player}) + 2;
  page.more = keys.size() > static_cast<std::size_t>(limit);
  if (page.more) keys.resize(static_cast<std::size_t>(limit));
  page.players = SqlCount(*r.operator->(), board, period);
  std::shared_lock lock(state_);
  page.entries = standings_.Entries(keys, first);
  done({StoreStatus::Ok, std::move(page), {}});
}

void SqliteStorage::Around(int board, Period period, PlayerId player, int count, Done<Neighbourhood> done) {
  {
    std::shared_lock lock(state_);
    if (standings_.Holds(board, period)) {
      auto around = standings_.Around(board, period.window, player, count);
      lock.unlock();
      if (!around) return done(Outcome<Neighbourhood>::Fail(StoreStatus::NotFound, "no score there"));
      return done({StoreStatus::Ok, std::move(*around), {}});
    }
  }
  auto r = Borrow();
  const auto key = Row(*r.operator->(), board, period, player);
  if (!key) return done(Outcome<Neighbourhood>::Fail(StoreStatus::NotFound, "no score there"));
  Neighbourhood out;
  std::vector<RankKey> above, below;
  std::uint64_t rank = 0;
  // A past period: the neighbours from the file.
  rank = SqlCountAbove(*r.operator->(), board, period, *key) + 1;
  out.players = SqlCount(*r.operator->(), board, period);
  {
    const std::uint64_t skip = rank - 1 > static_cast<std::uint64_t>(count) ? rank - 1 - count : 0;
    Bound b(r->page.get());
    b.Int(1, board).Int(2, static_cast<int>(period.window)).Int(3, period.key);
    b.Int(4, static_cast<std::int64_t>(rank - 1 - skip)).Int(5, static_cast<std::int64_t>(skip));
    while (b.Step() == SQLITE_ROW)
      above.push_back({sqlite3_column_int64(r->page.get(), 1), sqlite3_column_int64(r->page.get(), 2),
                       sqlite3_column_int64(r->page.get(), 0)});
    std::shared_lock lock(state_);
    out.entries = standings_.Entries(above, skip + 1);
  }
  {
    Bound b(r->pageAfter.get());
    b.Int(1, board).Int(2, static_cast<int>(period.window)).Int(3, period.key);
    b.Int(4, key->score).Int(5, key->at).Int(6, key->player).Int(7, count);
    while (b.Step() == SQLITE_ROW)
      below.push_back({sqlite3_column_int64(r->pageAfter.get(), 1),
                       sqlite3_column_int64(r->pageAfter.get(), 2),
                       sqlite3_column_int64(r->pageAfter.get(), 0)});
  }
  std::shared_lock lock(state_);
  out.self = out.entries.size();
  out.entries.push_back({player, standings_.NameOf(player), key->score, key->at, rank});
  auto rest = standings_.Entries(below, rank + 1);
  out.entries.insert(out.entries.end(), rest.begin(), rest.end());
  done({StoreStatus::Ok, std::move(out), {}});
}

void SqliteStorage::Me(int board, Period period, PlayerId player, Done<Standing> done) {
  {
    std::shared_lock lock(state_);
    if (standings_.Holds(board, period)) {
      const auto me = standings_.Me(board, period.window, player);
      lock.unlock();
      if (!me) return done(Outcome<Standing>::Fail(StoreStatus::NotFound, "no score there"));
      return done({StoreStatus::Ok, *me, {}});
    }
  }
  auto r = Borrow();
  const auto key = Row(*r.operator->(), board, period, player);
  if (!key) return done(Outcome<Standing>::Fail(StoreStatus::NotFound, "no score there"));
  done({StoreStatus::Ok,
        {key->score, key->at, SqlCountAbove(*r.operator->(), board, period, *key) + 1,
         SqlCount(*r.operator->(), board, period)},
        {}});
}

void SqliteStorage::Replay(int board, PlayerId player, Done<std::string> done) {
  auto r = Borrow();
  Bound b(r->replay.get());
  b.Int(1, board).Int(2, player);
  const int rc = b.Step();
  if (rc == SQLITE_ROW) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(r->replay.get(), 0));
    const int n = sqlite3_column_bytes(r->replay.get(), 0);
    return done({StoreStatus::Ok, std::string(bytes ? bytes : "", static_cast<std::size_t>(n)), {}});
  }
  if (rc == SQLITE_DONE) return done(Outcome<std::string>::Fail(StoreStatus::NotFound, "no replay kept"));
  done(Outcome<std::string>::Fail(StoreStatus::Unavailable,
                                  "cannot read the replay: " + sq::ErrorText(r->db.get())));
}

void SqliteStorage::Unlock(PlayerId player, int achievement, Micros now, Done<UnlockAnswer> done) {
  auto answer = std::make_shared<UnlockAnswer>();
  Enqueue({[this, player, achievement, now, answer](std::string& why) {
             if (const StoreStatus known = PlayerExists(player, why); known != StoreStatus::Ok) return known;
             {
               Bound i(insUnlock_.get());
               i.Int(1, player).Int(2, achievement).Int(3, now);
               if (i.Step() != SQLITE_DONE) {
                 why = Why(db(), "cannot store the unlock");
                 return StoreStatus::Unavailable;
               }
               answer->newlyUnlocked = sqlite3_changes(db()) > 0;
             }
             Bound g(getUnlock_.get());
             g.Int(1, player).Int(2, achievement);
             if (g.Step() != SQLITE_ROW) {
               why = Why(db(), "cannot read the unlock");
               return StoreStatus::Unavailable;
             }
             answer->firstUnlockedAt = sqlite3_column_int64(getUnlock_.get(), 0);
             return StoreStatus::Ok;
           },
           [this, achievement, answer, done] {
             if (answer->newlyUnlocked) {
               std::unique_lock lock(state_);
               ++holders_[achievement];
             }
             done({StoreStatus::Ok, *answer, {}});
           },
           [done](StoreStatus s, const std::string& why) { done(Outcome<UnlockAnswer>::Fail(s, why)); }});
}

void SqliteStorage::Achievements(PlayerId player, Done<AchievementsAnswer> done) {
  auto r = Borrow();
  AchievementsAnswer answer;
  answer.achievements.resize(kAchievements.size());
  {
    Bound e(r->exists.get());
    e.Int(1, player);
    if (e.Step() != SQLITE_ROW)
      return done(Outcome<AchievementsAnswer>::Fail(StoreStatus::NotFound, "no such player"));
  }
  {
    Bound b(r->unlocks.get());
    b.Int(1, player);
    while (b.Step() == SQLITE_ROW) {
      const auto a = sqlite3_column_int64(r->unlocks.get(), 0);
      if (a >= 0 && a < static_cast<std::int64_t>(answer.achievements.size()))
        answer.achievements[a].unlockedAt = sqlite3_column_int64(r->unlocks.get(), 1);
    }
  }
  std::shared_lock lock(state_);
  for (std::size_t a = 0; a < answer.achievements.size(); ++a) answer.achievements[a].holders = holders_[a];
  answer.players = players_;
  lock.unlock();
  done({StoreStatus::Ok, std::move(answer), {}});
}

std::vector<Gauge> SqliteStorage::Gauges() const {
  std::size_t idle = 0;
  {
    std::lock_guard lock(poolMutex_);
    idle = pool_.size();
  }
  std::vector<Gauge> held;
  {
    std::shared_lock lock(state_);
    held = standings_.Gauges();
  }
  std::vector<Gauge> gauges{
      {"ringguard_storage_write_queue", "Writes waiting for the writer thread",
       static_cast<double>(queued_.load())},
      {"ringguard_storage_batches_total", "Transactions the writer committed",
       static_cast<double>(batches_.load())},
      {"ringguard_storage_batched_writes_total", "Writes committed in those transactions",
       static_cast<double>(batchedWrites_.load())},
      {"ringguard_storage_last_batch", "Writes in the last committed transaction",
       static_cast<double>(lastBatch_.load())},
      {"ringguard_storage_readers", "Read-only connections in the pool", static_cast<double>(readers_)},
      {"ringguard_storage_checkpoints_total", "Checkpoints of the write-ahead log",
       static_cast<double>(checkpoints_.load())},
      {"ringguard_storage_writer_checkpoints_total",
       "Checkpoints the writer finished itself, the log being long",
       static_cast<double>(writerCheckpoints_.load())},
      {"ringguard_storage_wal_frames", "Frames in the write-ahead log at the last checkpoint",
       static_cast<double>(walFrames_.load())},
      {"ringguard_storage_readers_idle", "Read-only connections not in use", static_cast<double>(idle)},
  };
  gauges.insert(gauges.end(), held.begin(), held.end());
  return gauges;
}

void SqliteStorage::Drain() {
  {
    std::lock_guard lock(queueMutex_);
    stopping_ = true;
    queueCv_.notify_all();
    checkpointCv_.notify_all();
  }
  if (writer_.joinable()) writer_.join();
  if (checkpointer_.joinable()) checkpointer_.join();
  checkpointDb_.reset();
}

}  // namespace

OpenedStorage OpenSqliteStorage(const std::filesystem::path& path, int readers) {
  const int version = PeekVersion(path);
  if (version > kSchemaVersion) return {nullptr, path.string() + ": " + NewerSchemaMessage(version)};
  const int opened = std::max(version, 0);
  sq::FileDef def{.path = path,
                  .what = "Games database",
                  .lost = "the players and scores of this run",
                  .schema = opened == 0 ? kSchemas[kSchemaVersion - 1] : kSchemas[opened - 1]};
  sq::OpenedFile file = sq::OpenFile(def);
  if (file.access != sq::Access::File)
    return {nullptr, "the games database " + path.string() + " cannot be written (" + file.reason + ")"};
  // A damaged file was set aside and a fresh one started: its version is the current one.
  const int start = file.setAside.empty() ? opened : 0;
  auto storage = std::make_unique<SqliteStorage>(std::move(file), path, readers);
  if (std::string error = storage->Start(start); !error.empty())
    return {nullptr, path.string() + ": " + error};
  return {std::move(storage), {}};
}

}  // namespace server
