// The PostgreSQL engine (PostgresStorage.h has the design). Threads: one per pooled connection, taking
// jobs from one queue; the feed thread with a connection of its own; and the callers', which answer
// reads of the held periods from memory without a job. Memory changes under state_ (readers shared):
// on a worker after its commit, and on the feed thread.
#include "server/PostgresStorage.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "server/Catalog.h"
#include "server/Clock.h"
#include "server/PgConnection.h"
#include "server/PgSchema.h"
#include "server/PgStatements.h"
#include "server/RankIndex.h"
#include "server/Standings.h"

namespace server {
namespace {

using namespace pg;

// Turns a failed statement into an operation's answer. The status is Unavailable whatever the
// database reported, so a result whose SQLSTATE means something to the caller, like the taken name
// in SetName, has to be tested before this is called.
template <class T>
Outcome<T> Failed(const std::string& what, const PgResult& r) {
  return Outcome<T>::Fail(StoreStatus::Unavailable, what + ": " + r.Error());
}

// The answer of an operation that came after the drain began.
template <class T>
std::function<void()> Stopping(Done<T> done) {
  return [done] { done(Outcome<T>::Fail(StoreStatus::Unavailable, "the server is stopping")); };
}

// Gives $1 to $3 of the statements that read one period: board, window and period key. Callers
// append the rest in the statement's order, so for kPageAfter they add score, time, player and
// limit as $4 to $7.
std::vector<PgParam> PeriodParams(int board, Period period) {
  return {board, static_cast<int>(period.window), static_cast<int>(period.key)};
}

// Routes operations three ways. Reads of a held period are answered on the caller's thread from
// standings_; other reads and SetName become a Job for a reader connection; CreatePlayer,
// SubmitScore and Unlock become a Write that a writer connection commits together with others. A
// callback may therefore run on the calling thread or on a worker, and none of this class's
// mutexes is held when it does. Keep that: a callback may take long or start another operation.
class PostgresStorage final : public Storage {
 public:
  // Zero or negative `connections` counts as one, so there is at least one writer; WorkerLoop
  // divides by writers_. The feed's connection comes on top of the readers and writers counted
  // here.
  PostgresStorage(std::string uri, int connections)
      : uri_(std::move(uri)),
        readers_(kPgConnectionsPerSlot * std::max(1, connections)),
        writers_(std::max(1, connections)) {}
  // Drain may already have been called by the owner. Threads joined then are no longer joinable,
  // so a second run skips them, and it also works after a Start that failed before any thread
  // existed.
  ~PostgresStorage() override { Drain(); }

  std::string Start();

  std::string Engine() const override { return "postgresql"; }
  int SchemaVersion() const override { return kSchemaVersion; }
  void CreatePlayer(const KeyedHash& secretHash, Micros now, Done<PlayerId> done) override;
  void SecretHash(PlayerId player, Done<KeyedHash> done) override;
  void SetName(PlayerId player, const std::string& name, const std::string& nameKey,
               Done<Nothing> done) override;
  void SubmitScore(const ScoreSubmit& submit, Done<SubmitAnswer> done) override;
  void Replay(int board, PlayerId player, Done<std::string> done) override;
  void Top(int board, Period period, std::optional<Cursor> after, int limit, Done<Page> done) override;
  void Around(int board, Period period, PlayerId player, int count, Done<Neighbourhood> done) override;
  void Me(int board, Period period, PlayerId player, Done<Standing> done) override;
  void Unlock(PlayerId player, int achievement, Micros now, Done<UnlockAnswer> done) override;
  void Achievements(PlayerId player, Done<AchievementsAnswer> done) override;
  std::uint64_t Version(int board, Period period) const override { return standings_.Version(board, period); }
  std::vector<Gauge> Gauges() const override;
  void Drain() override;

 private:
  using Job = std::function<void(PgConnection&)>;
  /// A write that joins a batch: its statement inside the batch's transaction (Ok, or the status it
  /// answers without having written), then, on the same connection, its answer once the transaction
  /// committed, or its failure.
  struct Write {
    PgConnection::Piped statement;
    /// Where it goes in its batch: every batch takes its rows' locks in this order, so that two
    /// batches (of this process or another) never wait on each other in a circle.
    std::pair<int, std::int64_t> order;
    // Called on the writer after the transaction committed, before any `committed` of the batch.
    // NotFound concerns this write alone and leaves the answers of the others as they are.
    std::function<StoreStatus(const PgResult&, std::string& why)> read;
    std::function<void(PgConnection&)> committed;
    std::function<void(StoreStatus, const std::string&)> failed;
  };
  /// Queues a job for a pooled connection; `refused` answers it when the storage is draining.
  void Enqueue(Job job, std::function<void()> refused);
  void EnqueueWrite(Write write);
  void WorkerLoop(std::unique_ptr<PgConnection> db, bool writer);
  void RunBatch(PgConnection& db, std::vector<Write>& batch);

  /// Makes sure the period (a current week or day, or newer) is in memory, asking the feed thread to
  /// load it; false when it is an older one (read from the database then) or the feed has stopped.
  bool EnsureHeld(int board, Period period);
  std::int32_t HeldPeriod(int board, Window window) const { return standings_.HeldPeriod(board, window); }

  // Past periods, from the database.
  Outcome<Page> SqlTop(PgConnection& db, int board, Period period, std::optional<Cursor> after, int limit);
  Outcome<Neighbourhood> SqlAround(PgConnection& db, int board, Period period, PlayerId player, int count);
  Outcome<Standing> SqlMe(PgConnection& db, int board, Period period, PlayerId player);

  // The feed thread.
  void FeedLoop();
  std::string LoadAll();  // at start, one snapshot
  std::string LoadPeriod(int board, Window window, std::int32_t period);
  std::string Poll();
  bool FeedHealthy(const PgResult& r);

  std::string uri_;
  int readers_;  // connections for reads and display names
  int writers_;  // connections for batches of writes

  // Guards queue_, writes_ and stopping_. No method of this class takes one of queueMutex_,
  // feedMutex_ and state_ while holding another, so the three need no order among themselves; a
  // change that nests them would have to introduce one.
  std::mutex queueMutex_;
  std::condition_variable readCv_;   // wakes a reader: a job queued, or the drain
  std::condition_variable writeCv_;  // wakes a writer: a write queued, or the drain
  std::deque<Job> queue_;
  std::deque<Write> writes_;
  std::atomic<std::uint64_t> batches_{0}, batchedWrites_{0};
  // Set once by Drain and not cleared. Both enqueue methods test it under queueMutex_, so nothing
  // enters a queue after it is set, and a worker that then finds its own queue empty can leave.
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::atomic<int> busy_{0};
  // Copies of the queue lengths, stored whenever a queue changes, so that Gauges can read them
  // without queueMutex_.
  std::atomic<std::size_t> queued_{0}, queuedWrites_{0};

  // Used by Start and, once the feed thread runs, by that thread alone, so it has no lock. Workers
  // that need a period loaded ask through wanted_ instead of touching this connection.
  std::unique_ptr<PgConnection> feedDb_;
  std::thread feed_;
  std::mutex feedMutex_;
  std::condition_variable feedCv_;    // wakes the feed: a period to load, or the stop
  std::condition_variable loadedCv_;  // wakes those waiting for a period
  struct Want {
    int board;
    Window window;
    std::int32_t period;
  };
  // Guarded by feedMutex_. The same period may be listed several times when several operations ask
  // at once; FeedLoop loads it for the first and skips the others, because by then it is held.
  std::vector<Want> wanted_;
  bool feedStop_ = false;
  // The transaction id from which the next Poll reads changes, as text because it is bound to an
  // xid8 parameter. LoadAll sets the first real value before the feed thread starts.
  std::string watermark_ = "0";
  std::atomic<std::int64_t> lastPollUs_{0};
  std::atomic<std::uint64_t> polls_{0}, fedRows_{0};

  mutable std::shared_mutex state_;
  Standings standings_;
};

// --- start, pool and drain ---

std::string PostgresStorage::Start() {
  std::string error;
  feedDb_ = PgConnection::Open(uri_, error);
  if (!feedDb_) return error;
  // Migration comes before the Prepare calls, whose statements name tables and columns that an
  // older or empty database may lack.
  if (std::string why = MigratePg(*feedDb_); !why.empty()) return why;
  if (!feedDb_->Prepare(kFeedStatements, error)) return error;
  std::vector<std::unique_ptr<PgConnection>> pool;
  // All connections are opened and prepared before any thread starts, so a failure here returns
  // with nothing to stop; the connections opened so far close with the vector.
  for (int i = 0; i < readers_ + writers_; ++i) {
    auto db = PgConnection::Open(uri_, error);
    if (!db || !db->Prepare(kPoolStatements, error)) return error;
    pool.push_back(std::move(db));
  }
  // Must come before the workers start: LoadAll fills in the names without taking state_, and the
  // reads answered from memory rely on the all-time, week and day periods being there.
  if (std::string why = LoadAll(); !why.empty()) return why;
  for (std::size_t i = 0; i < pool.size(); ++i) {
    // The first writers_ connections serve writes_ and the rest serve queue_. The role is fixed
    // for the thread's life, so a flood of writes cannot take the readers' connections.
    const bool writer = i < static_cast<std::size_t>(writers_);
    workers_.emplace_back(
        [this, writer, d = std::move(pool[i])]() mutable { WorkerLoop(std::move(d), writer); });
  }
  feed_ = std::thread([this] { FeedLoop(); });
  return {};
}

// Exactly one of `job` and `refused` gets to answer. `refused` runs after the lock is released,
// because it calls the operation's callback, which could itself enqueue something and would then
// lock queueMutex_ twice.
void PostgresStorage::Enqueue(Job job, std::function<void()> refused) {
  {
    std::lock_guard lock(queueMutex_);
    if (!stopping_) {
      queue_.push_back(std::move(job));
      queued_.store(queue_.size(), std::memory_order_relaxed);
      readCv_.notify_one();
      return;
    }
  }
  refused();
}

// Works like Enqueue for the writers' queue. A write that arrives after the drain began is
// answered through its own `failed`, again outside the lock; `write` is still intact there because
// it is moved from only when queued.
void PostgresStorage::EnqueueWrite(Write write) {
  {
    std::lock_guard lock(queueMutex_);
    if (!stopping_) {
      writes_.push_back(std::move(write));
      queued_.store(queue_.size(), std::memory_order_relaxed);
      queuedWrites_.store(writes_.size(), std::memory_order_relaxed);
      writeCv_.notify_one();
      return;
    }
  }
  write.failed(StoreStatus::Unavailable, "the server is stopping");
}

// One thread's life: wait for work of its kind, take it under the lock, run it without the lock. A
// reader takes one job at a time, a writer a batch. Writes that arrive while every writer is busy
// pile up and form the next batches, so batches grow with the load without any timer.
void PostgresStorage::WorkerLoop(std::unique_ptr<PgConnection> db, bool writer) {
  std::vector<Write> batch;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(queueMutex_);
      std::deque<Write>& writes = writes_;
      auto ready = [&] { return writer ? !writes.empty() : !queue_.empty(); };
      (writer ? writeCv_ : readCv_).wait(lock, [&] { return stopping_ || ready(); });
      // The wait ends with nothing ready only when stopping_ is set. While something is still
      // queued, the loop goes on even during the drain.
      if (!ready()) return;  // draining, and every operation taken is answered
      // The share is the queue's length divided by the writers, rounded up. With 10 writes and 4
      // writers it is (10 + 3) / 4 = 3; the next writer sees 7 and takes (7 + 3) / 4 = 2. Rounding
      // up gives at least 1 for a single waiting write; rounding down would give 0 and the writer
      // would spin.
      if (writer) {
        // A share of what waits, so that the other writers' backends work on the rest at once.
        const std::size_t share = std::min(kMaxPgBatch, (writes.size() + writers_ - 1) / writers_);
        while (!writes.empty() && batch.size() < share) {
          batch.push_back(std::move(writes.front()));
          writes.pop_front();
        }
        // Each queued write wakes one writer, but that wake-up may have gone to a thread that was
        // still busy. Passing it on gets a sleeping writer to the remainder.
        if (!writes.empty()) writeCv_.notify_one();  // the rest is another writer's
      } else {
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      queued_.store(queue_.size(), std::memory_order_relaxed);
      queuedWrites_.store(writes.size(), std::memory_order_relaxed);
    }
    busy_.fetch_add(1, std::memory_order_relaxed);
    // A connection that broke since its last use is reopened first; if the database is still away,
    // the statements fail and the operations answer Unavailable.
    std::string ignored;
    if (!db->Healthy() && db->Reset(ignored)) db->Prepare(kPoolStatements, ignored);
    if (job) job(*db);
    if (!batch.empty()) RunBatch(*db, batch);
    batch.clear();
    busy_.fetch_sub(1, std::memory_order_relaxed);
  }
}

// Runs the writes as one transaction and answers each of them. If one statement fails, the whole
// transaction is undone and every write of the batch is answered Unavailable, so a statement that
// can fail for an ordinary reason, such as a unique key, does not belong in a batch; SetName goes
// to the readers instead.
void PostgresStorage::RunBatch(PgConnection& db, std::vector<Write>& batch) {
  // The sort is stable, so writes with equal order, such as two unlocks of one player, run in the
  // order they were queued.
  std::stable_sort(batch.begin(), batch.end(),
                   [](const Write& a, const Write& b) { return a.order < b.order; });
  std::vector<PgConnection::Piped> statements;
  statements.reserve(batch.size());
  // The statements are gathered apart from the writes because a retry sends the same list again.
  for (const Write& w : batch) statements.push_back(w.statement);
  std::vector<PgResult> results;
  bool committed = false;
  // A deadlock or a serialization failure is the database asking for the transaction again.
  for (int attempt = 0; attempt < kBatchAttempts && !committed; ++attempt) {
    committed = db.Pipeline(statements, results);
    // 40P01 is PostgreSQL's deadlock_detected and 40001 its serialization_failure. Both roll the
    // transaction back, so sending it again cannot apply a write twice. Any other failure leaves
    // the loop at once, since it would probably come back.
    const bool retry = std::any_of(results.begin(), results.end(), [](const PgResult& r) {
      return r.SqlState() == "40P01" || r.SqlState() == "40001";
    });
    if (!retry) break;
  }
  std::vector<std::pair<StoreStatus, std::string>> answers(batch.size());
  for (std::size_t i = 0; committed && i < batch.size(); ++i) {
    answers[i].first = batch[i].read(results[i], answers[i].second);
    committed = answers[i].first != StoreStatus::Unavailable;
  }
  if (!committed) {
    // Nothing of the batch is there: the transaction rolled back whole.
    std::string why = "cannot write: the database is unreachable";
    // After the statement that failed, PostgreSQL answers the following ones with 25P02,
    // transaction aborted. Those are passed over so that the message tells the cause and not its
    // echo.
    for (const PgResult& r : results)
      if (!r.ok() && !r.Error().empty() && r.SqlState() != "25P02") why = "cannot write: " + r.Error();
    for (auto& w : batch) w.failed(StoreStatus::Unavailable, why);
    return;
  }
  batches_.fetch_add(1, std::memory_order_relaxed);
  batchedWrites_.fetch_add(batch.size(), std::memory_order_relaxed);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    // The answers go out one by one on this thread, with the connection still in hand: SubmitScore
    // may need it to rank a score in a period that is not in memory.
    if (answers[i].first == StoreStatus::Ok) {
      batch[i].committed(db);
    } else {
      batch[i].failed(answers[i].first, answers[i].second);
    }
  }
}

// The workers are joined before the feed is told to stop. A job still in the queue may be waiting
// in EnsureHeld for the feed to load a period, so stopping the feed first would turn such jobs
// away from memory.
void PostgresStorage::Drain() {
  {
    std::lock_guard lock(queueMutex_);
    stopping_ = true;
    readCv_.notify_all();
    writeCv_.notify_all();
  }
  for (auto& w : workers_)
    if (w.joinable()) w.join();
  {
    std::lock_guard lock(feedMutex_);
    feedStop_ = true;
    feedCv_.notify_all();
    // For callers outside the pool, such as a SubmitScore waiting in EnsureHeld: with feedStop_
    // set they give up the wait and go on without the period.
    loadedCv_.notify_all();
  }
  if (feed_.joinable()) feed_.join();
}

std::vector<Gauge> PostgresStorage::Gauges() const {
  std::vector<Gauge> held;
  {
    std::shared_lock lock(state_);
    held = standings_.Gauges();
  }
  // lastPollUs_ is stored only when a look succeeded, so this grows while the feed cannot read the
  // database. Times are in microseconds: 2,500,000 gives 2.5 seconds.
  const double lag = static_cast<double>(Now() - lastPollUs_.load()) / 1e6;
  std::vector<Gauge> gauges{
      {"ringguard_storage_write_queue", "Writes waiting for a batch",
       static_cast<double>(queuedWrites_.load())},
      {"ringguard_storage_read_queue", "Reads (and display-name writes) waiting for a database connection",
       static_cast<double>(queued_.load())},
      {"ringguard_storage_batches_total", "Transactions of batched writes committed",
       static_cast<double>(batches_.load())},
      {"ringguard_storage_batched_writes_total", "Writes committed in those transactions",
       static_cast<double>(batchedWrites_.load())},
      {"ringguard_storage_connections", "Database connections in the pool",
       static_cast<double>(readers_ + writers_)},
      {"ringguard_storage_connections_busy", "Pooled connections running an operation",
       static_cast<double>(busy_.load())},
      {"ringguard_feed_polls_total", "Looks of the change feed at the other processes' writes",
       static_cast<double>(polls_.load())},
      {"ringguard_feed_rows_total", "Rows the change feed read", static_cast<double>(fedRows_.load())},
      {"ringguard_feed_lag_seconds", "Time since the change feed's last look", lag},
  };
  gauges.insert(gauges.end(), held.begin(), held.end());
  return gauges;
}

// --- memory ---

bool PostgresStorage::EnsureHeld(int board, Period period) {
  // The all-time period has one key, 0, and LoadAll installs it before anything is served, so
  // there is nothing to wait for.
  if (period.window == Window::All) return true;
  const std::int32_t held = HeldPeriod(board, period.window);
  if (period.key == held) return true;
  // Period keys grow with time, so a smaller one is a past week or day. Loading it would push out
  // the current one that most requests want.
  if (period.key < held) return false;
  std::unique_lock lock(feedMutex_);
  wanted_.push_back({board, period.window, period.key});
  feedCv_.notify_one();
  // Blocks the calling thread until the feed has installed this period or a newer one. Do not call
  // it from the feed thread, which would wait for itself, or while holding state_, which the load
  // needs.
  loadedCv_.wait(lock, [&] { return feedStop_ || HeldPeriod(board, period.window) >= period.key; });
  // A newer period may have been installed during the wait, so reaching the key is not enough: the
  // answer is true only for the very period asked for.
  return HeldPeriod(board, period.window) == period.key;
}

// --- the feed ---

bool PostgresStorage::FeedHealthy(const PgResult& r) {
  if (r.ok()) return true;
  std::string ignored;
  // A reset connection has lost its prepared statements, so they are prepared again. The failed
  // look itself is not repeated here; the caller gives up, and the next Poll starts from the
  // unchanged watermark.
  if (!feedDb_->Healthy() && feedDb_->Reset(ignored)) feedDb_->Prepare(kFeedStatements, ignored);
  return false;
}

// Reads everything within one REPEATABLE READ transaction, so that the watermark, the scores and
// the names all describe the same snapshot. A watermark from a later snapshot could pass over a
// transaction that committed between the two, and its rows would be missing from memory.
std::string PostgresStorage::LoadAll() {
  PgResult r = feedDb_->Command("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  if (r.ok()) r = feedDb_->Run(kWatermark, {});
  if (!r.ok() || r.Rows() != 1) return "cannot read the database's snapshot: " + r.Error();
  const std::string watermark(r.Text(0, 0));
  const Micros now = Now();
  for (int board = 0; board < static_cast<int>(kBoards.size()); ++board) {
    for (const Period p : {Period{Window::All, 0}, PeriodOf(Window::Week, now), PeriodOf(Window::Day, now)}) {
      if (std::string why = LoadPeriod(board, p.window, p.key); !why.empty()) {
        feedDb_->Command("ROLLBACK");
        return why;
      }
    }
  }
  // Nothing serves yet: the names go straight into the standings, without a second copy.
  r = feedDb_->Run(kNameSizes, {});
  if (r.ok() && r.Rows() == 1)
    standings_.ReserveNames(static_cast<std::size_t>(r.Int(0, 0)), static_cast<std::size_t>(r.Int(0, 1)));
  if (r.ok())
    r = feedDb_->Stream(kNames, {}, [&](const PgResult& row) {
      standings_.Name(row.Int(0, 0), row.Text(0, 1), row.Int(0, 2));
    });
  if (r.ok()) r = feedDb_->Command("COMMIT");
  if (!r.ok()) return "cannot read the players' names: " + r.Error();
  std::unique_lock lock(state_);
  // Stored last, when all that it vouches for has been read. The first Poll continues from here.
  watermark_ = watermark;
  lastPollUs_.store(Now());
  return {};
}

// Reads one period and installs it in place of the window's present one. LoadAll calls it inside
// its transaction; Poll and FeedLoop call it outside one. A score committed after the read began
// is stamped at or above watermark_, so a later Poll brings it in.
std::string PostgresStorage::LoadPeriod(int board, Window window, std::int32_t period) {
  std::vector<RankKey> keys;
  // The statement returns player, score, time, while a RankKey is score, time, player, hence the
  // column order 1, 2, 0. The rows arrive already in rank order.
  PgResult r = feedDb_->Stream(kPeriod, PeriodParams(board, {window, period}), [&](const PgResult& row) {
    keys.push_back({row.Int(0, 1), row.Int(0, 2), row.Int(0, 0)});
  });
  if (!r.ok()) {
    FeedHealthy(r);
    return "cannot load " + std::string(kBoards[board]) + ": " + r.Error();
  }
  // Built before the lock is taken, so that readers are held up only for the installation and not
  // for the reading and building of a whole period.
  HeldWindow held = HeldWindow::Build(period, std::move(keys));
  std::unique_lock lock(state_);
  standings_.Install(board, window, std::move(held));
  return {};
}

// One look at what changed since watermark_, by other processes and by this one. All is read in a
// single snapshot first and applied to memory afterwards under one lock. A failure on the way
// returns before watermark_ moves, so the next look reads the same range again.
std::string PostgresStorage::Poll() {
  PgResult r = feedDb_->Command("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  if (r.ok()) r = feedDb_->Run(kWatermark, {});
  if (!FeedHealthy(r) || r.Rows() != 1) {
    feedDb_->Command("ROLLBACK");
    return "cannot read the snapshot: " + r.Error();
  }
  // The watermark is the oldest transaction still running, not the newest finished. Say 105 is
  // running while 107 has committed: next is 105, so this look reads the rows of 107 and the next
  // one reads them again, together with those of 105 if it has committed by then. Starting at 108
  // would lose 105.
  const std::string next(r.Text(0, 0));
  struct Row {
    int board, window;
    std::int32_t period;
    RankKey key;
  };
  std::vector<Row> rows;
  r = feedDb_->Run(kChangedScores, {PgParam(watermark_)});
  if (r.ok()) {
    for (int i = 0; i < r.Rows(); ++i) {
      // Board and window become indexes into memory, so rows outside this server's catalog are
      // skipped. They could come from a process with more boards on the same database.
      const auto board = r.Int(i, 0), window = r.Int(i, 1);
      if (board < 0 || board >= static_cast<std::int64_t>(kBoards.size()) || window < 0 ||
          window >= kWindowCount)
        continue;
      rows.push_back({static_cast<int>(board),
                      static_cast<int>(window),
                      static_cast<std::int32_t>(r.Int(i, 2)),
                      {r.Int(i, 4), r.Int(i, 5), r.Int(i, 3)}});
    }
  }
  // A failed result is handed along instead of running the next statement, so the single check
  // below covers the scores, the names and the COMMIT.
  PgResult names = r.ok() ? feedDb_->Run(kChangedNames, {PgParam(watermark_)}) : r;
  const PgResult end = names.ok() ? feedDb_->Command("COMMIT") : names;
  if (!FeedHealthy(end)) {
    feedDb_->Command("ROLLBACK");
    return "cannot read the changes: " + end.Error();
  }
  std::vector<Want> newer;
  {
    std::unique_lock lock(state_);
    for (const Row& row : rows) {
      const auto window = static_cast<Window>(row.window);
      const std::int32_t held = standings_.HeldPeriod(row.board, window);
      // Rows of an older period than the held one fall through both branches: nothing in memory
      // shows them, and reads of them go to the database.
      if (row.period == held) {
        // The database keeps a new score only when it is higher; a row read twice, or late, changes
        // nothing.
        standings_.Apply(row.board, window, row.key);
      } else if (row.period > held) {
        newer.push_back({row.board, window, row.period});
      }
    }
    for (int i = 0; i < names.Rows(); ++i)
      standings_.Name(names.Int(i, 0), names.Text(i, 1), names.Int(i, 2));
    watermark_ = next;
  }
  // Another process has moved on to a new week or day: load it (after this look, so that the next one
  // reads whatever the load missed).
  for (const Want& w : newer) {
    // Several rows of one new period put it in the list several times; the comparison makes the
    // first load it and the others pass.
    if (w.period > HeldPeriod(w.board, w.window)) LoadPeriod(w.board, w.window, w.period);
  }
  polls_.fetch_add(1, std::memory_order_relaxed);
  fedRows_.fetch_add(rows.size() + static_cast<std::size_t>(names.Rows()), std::memory_order_relaxed);
  lastPollUs_.store(Now());
  return {};
}

// Serves two needs on one connection: periods that operations are waiting for, at once, and a Poll
// whenever `due` has passed. The wait ends at whichever comes first.
void PostgresStorage::FeedLoop() {
  auto due = std::chrono::steady_clock::now();
  for (;;) {
    std::vector<Want> wanted;
    {
      std::unique_lock lock(feedMutex_);
      feedCv_.wait_until(lock, due, [&] { return feedStop_ || !wanted_.empty(); });
      if (feedStop_) return;
      // The requests are taken out under the lock and loaded without it, so that others can add
      // theirs during a slow load.
      wanted.swap(wanted_);
    }
    for (const Want& w : wanted) {
      if (w.period > HeldPeriod(w.board, w.window)) LoadPeriod(w.board, w.window, w.period);
    }
    if (!wanted.empty()) {
      // The lock is needed although nothing is written under it. A waiter checks HeldPeriod while
      // holding feedMutex_; without the lock, this wake-up could fall between its check and its
      // sleep and be lost.
      std::lock_guard lock(feedMutex_);
      loadedCv_.notify_all();
    }
    if (std::chrono::steady_clock::now() >= due) {
      Poll();
      // Counted from the end of the look, so a slow Poll is followed by a full interval and not by
      // several looks in a row.
      due = std::chrono::steady_clock::now() + kFeedInterval;
    }
  }
}

// --- players ---

// The answer of a write that failed, or came after the drain began.
template <class T>
std::function<void(StoreStatus, const std::string&)> Failing(Done<T> done) {
  return [done](StoreStatus s, const std::string& why) { done(Outcome<T>::Fail(s, why)); };
}

void PostgresStorage::CreatePlayer(const KeyedHash& secretHash, Micros now, Done<PlayerId> done) {
  // Shared between the two callbacks below: the first takes the id out of the result, the second
  // hands it to the caller. SubmitScore and Unlock pass their answers on the same way.
  auto id = std::make_shared<PlayerId>(0);
  EnqueueWrite({{&kCreatePlayer, {PgParam::Bytes(secretHash.data(), secretHash.size()), now}},
                {2, 0},  // after the scores: its counter row is the last lock a batch takes
                [id](const PgResult& r, std::string& why) {
                  if (r.Rows() != 1) {
                    why = "cannot add the player";
                    return StoreStatus::Unavailable;
                  }
                  *id = r.Int(0, 0);
                  return StoreStatus::Ok;
                },
                [id, done](PgConnection&) {
                  done({StoreStatus::Ok, *id, {}});
                },
                Failing(done)});
}

void PostgresStorage::SecretHash(PlayerId player, Done<KeyedHash> done) {
  Enqueue(
      [player, done](PgConnection& db) {
        PgResult r = db.Run(kSecret, {player});
        if (!r.ok()) return done(Failed<KeyedHash>("cannot read the player", r));
        if (r.Rows() == 0) return done(Outcome<KeyedHash>::Fail(StoreStatus::NotFound, "no such player"));
        const std::vector<std::uint8_t> bytes = r.Bytes(0, 0);
        KeyedHash hash{};
        // The stored value has whatever length the column holds, while KeyedHash is a fixed array.
        // Without the check a short value would be read past its end and a long one would overrun
        // the array.
        if (bytes.size() != hash.size())
          return done(
              Outcome<KeyedHash>::Fail(StoreStatus::Unavailable, "the player's secret hash is damaged"));
        std::memcpy(hash.data(), bytes.data(), hash.size());
        done({StoreStatus::Ok, hash, {}});
      },
      Stopping(done));
}

void PostgresStorage::SetName(PlayerId player, const std::string& name, const std::string& nameKey,
                              Done<Nothing> done) {
  Enqueue(
      [this, player, name, nameKey, done](PgConnection& db) {
        PgResult r = db.Run(kSetName, {player, PgParam(name), PgParam(nameKey)});
        // 23505 is PostgreSQL's unique_violation: another player has the name. The database
        // decides this, so two players asking for one name at the same moment cannot both get it.
        if (!r.ok() && r.SqlState() == "23505")
          return done(Outcome<Nothing>::Fail(StoreStatus::Conflict, "the name is another player's"));
        if (!r.ok()) return done(Failed<Nothing>("cannot set the name", r));
        if (r.Rows() == 0) return done(Outcome<Nothing>::Fail(StoreStatus::NotFound, "no such player"));
        {
          std::unique_lock lock(state_);
          // The name enters memory with the version that this UPDATE returned, the same number the
          // feed will read for the row later.
          standings_.Name(player, name, r.Int(0, 0));
        }
        done({StoreStatus::Ok, {}, {}});
      },
      Stopping(done));
}

// --- scores ---

void PostgresStorage::SubmitScore(const ScoreSubmit& submit, Done<SubmitAnswer> done) {
  struct Written {
    std::array<std::optional<RankKey>, kWindowCount> keys;  // the best in each window after the write
    std::array<bool, kWindowCount> improved{};
  };
  auto written = std::make_shared<Written>();
  // Indexed by window: all-time with key 0, then week, then day. EnsureHeld below may block the
  // calling thread when a week or day has just begun. Its result is not used, because the
  // committed step checks again what is held.
  const std::array<std::int32_t, kWindowCount> periods = {0, submit.week, submit.day};
  // A new week or day is in memory before the write, which then enters it like any other.
  for (int w = 1; w < kWindowCount; ++w) EnsureHeld(submit.board, {static_cast<Window>(w), periods[w]});
  // Scores sort before unlocks (1) and new players (2), then by board and player: board 1, player
  // 5 gives 2^56 + 5, which is above every id of board 0 as long as ids stay below 2^56.
  EnqueueWrite(
      {{&kSubmit,
        {submit.board, submit.player, submit.score, submit.achievedAt, static_cast<int>(submit.week),
         static_cast<int>(submit.day),
         PgParam::Bytes(reinterpret_cast<const std::uint8_t*>(submit.replay.data()), submit.replay.size())}},
       {0, submit.board * (std::int64_t{1} << 56) + submit.player},
       [submit, written](const PgResult& r, std::string& why) {
         // kSubmit returns a row with window -1 when the player exists and, for each window,
         // either the new best or the stored one. No rows at all therefore means an unknown
         // player, for whom nothing was inserted.
         bool found = false;
         for (int i = 0; i < r.Rows(); ++i) {
           const auto w = r.Int(i, 0);
           if (w < 0) {
             found = true;
           } else if (w < kWindowCount) {
             written->keys[w] = RankKey{r.Int(i, 1), r.Int(i, 2), submit.player};
             // The result is read as text, in which PostgreSQL writes a true boolean as "t".
             written->improved[w] = r.Text(i, 3) == "t";
           }
         }
         if (found) return StoreStatus::Ok;
         why = "no such player";
         return StoreStatus::NotFound;
       },
       [this, submit, written, periods, done](PgConnection& db) {
         SubmitAnswer answer;
         answer.improved = written->improved;
         std::vector<int> unheld;
         {
           std::unique_lock lock(state_);
           for (int w = 0; w < kWindowCount; ++w) {
             if (!written->keys[w]) continue;  // cannot happen: the write or the stored row is there
             const RankKey& key = *written->keys[w];
             const auto window = static_cast<Window>(w);
             // Score and time are known already; the zeros stand for rank and player count until
             // Apply here or SqlMe below replaces the whole entry.
             answer.standings[w] = {key.score, key.at, 0, 0};
             // Tested again under state_, because the feed may have installed a newer period since
             // EnsureHeld ran. Applying the key regardless would put last week's score on this
             // week's board.
             if (!standings_.Holds(submit.board, {window, periods[w]})) {
               unheld.push_back(w);
               continue;
             }
             answer.standings[w] = standings_.Apply(submit.board, window, key);
           }
         }
         // A window this process no longer holds (its clock is behind another's): ranked in
         // the database.
         for (int w : unheld) {
           auto s = SqlMe(db, submit.board, {static_cast<Window>(w), periods[w]}, submit.player);
           if (!s.ok()) return done(Outcome<SubmitAnswer>::Fail(s.status, s.message));
           answer.standings[w] = s.value;
         }
         done({StoreStatus::Ok, answer, {}});
       },
       Failing(done)});
}

void PostgresStorage::Replay(int board, PlayerId player, Done<std::string> done) {
  Enqueue(
      [board, player, done](PgConnection& db) {
        PgResult r = db.Run(kReplay, {board, player});
        if (!r.ok()) return done(Failed<std::string>("cannot read the replay", r));
        if (r.Rows() == 0) return done(Outcome<std::string>::Fail(StoreStatus::NotFound, "no replay kept"));
        const std::vector<std::uint8_t> bytes = r.Bytes(0, 0);
        done({StoreStatus::Ok, std::string(bytes.begin(), bytes.end()), {}});
      },
      Stopping(done));
}

void PostgresStorage::Top(int board, Period period, std::optional<Cursor> after, int limit, Done<Page> done) {
  // Answers and returns true, or returns false without having called `done`, so that the caller
  // can still answer another way. Around and Me are built alike.
  auto fromMemory = [this, board, period, after, limit, done]() {
    std::shared_lock lock(state_);
    if (!standings_.Holds(board, period)) return false;
    Page page = standings_.Top(board, period.window, after, limit);
    // Released before the callback runs, since a slow one would otherwise keep the feed and the
    // writers from changing memory.
    lock.unlock();
    done({StoreStatus::Ok, std::move(page), {}});
    return true;
  };
  if (fromMemory()) return;
  Enqueue(
      [this, board, period, after, limit, done, fromMemory](PgConnection& db) {
        // A period that has just begun is loaded and then read from memory. If it is an older one,
        // or was replaced between the two calls, the database answers instead.
        if (EnsureHeld(board, period) && fromMemory()) return;
        done(SqlTop(db, board, period, after, limit));
      },
      Stopping(done));
}

void PostgresStorage::Around(int board, Period period, PlayerId player, int count, Done<Neighbourhood> done) {
  auto fromMemory = [this, board, period, player, count, done]() {
    std::shared_lock lock(state_);
    if (!standings_.Holds(board, period)) return false;
    auto around = standings_.Around(board, period.window, player, count);
    lock.unlock();
    // The period is in memory, so a missing player is a final answer: there is no need to ask the
    // database as well.
    if (!around) {
      done(Outcome<Neighbourhood>::Fail(StoreStatus::NotFound, "no score there"));
    } else {
      done({StoreStatus::Ok, std::move(*around), {}});
    }
    return true;
  };
  if (fromMemory()) return;
  Enqueue(
      [this, board, period, player, count, done, fromMemory](PgConnection& db) {
        if (EnsureHeld(board, period) && fromMemory()) return;
        done(SqlAround(db, board, period, player, count));
      },
      Stopping(done));
}

void PostgresStorage::Me(int board, Period period, PlayerId player, Done<Standing> done) {
  auto fromMemory = [this, board, period, player, done]() {
    std::shared_lock lock(state_);
    if (!standings_.Holds(board, period)) return false;
    const auto me = standings_.Me(board, period.window, player);
    lock.unlock();
    if (!me) {
      done(Outcome<Standing>::Fail(StoreStatus::NotFound, "no score there"));
    } else {
      done({StoreStatus::Ok, *me, {}});
    }
    return true;
  };
  if (fromMemory()) return;
  Enqueue(
      [this, board, period, player, done, fromMemory](PgConnection& db) {
        if (EnsureHeld(board, period) && fromMemory()) return;
        done(SqlMe(db, board, period, player));
      },
      Stopping(done));
}

// Past periods: a page is a range scan of the score-order index, a rank a count over it.

Outcome<Standing> PostgresStorage::SqlMe(PgConnection& db, int board, Period period, PlayerId player) {
  std::vector<PgParam> params = PeriodParams(board, period);
  params.emplace_back(player);
  PgResult row = db.Run(kRow, params);
  if (!row.ok()) return Failed<Standing>("cannot read the score", row);
  if (row.Rows() == 0) return Outcome<Standing>::Fail(StoreStatus::NotFound, "no score there");
  // The full key of the row, so that kCountAbove breaks ties as the board does: the higher score
  // first, then the earlier time, then the smaller player id.
  const RankKey key{row.Int(0, 0), row.Int(0, 1), player};
  std::vector<PgParam> above = PeriodParams(board, period);
  above.insert(above.end(), {key.score, key.at, key.player});
  PgResult count = db.Run(kCountAbove, above);
  PgResult all = count.ok() ? db.Run(kCountAll, PeriodParams(board, period)) : count;
  if (!all.ok()) return Failed<Standing>("cannot rank the score", all);
  // The rank is the number of keys above plus one: with none above it is 1.
  return {StoreStatus::Ok,
          {key.score, key.at, static_cast<std::uint64_t>(count.Int(0, 0)) + 1,
           static_cast<std::uint64_t>(all.Int(0, 0))},
          {}};
}

// Reads a page of a past period, from the start or after a cursor. The cursor is a key, not an
// offset, so lines added above it between two pages neither repeat nor skip entries.
Outcome<Page> PostgresStorage::SqlTop(PgConnection& db, int board, Period period, std::optional<Cursor> after,
                                      int limit) {
  std::vector<PgParam> params = PeriodParams(board, period);
  std::uint64_t first = 1;
  PgResult r;
  if (after) {
    // These six parameters serve kCountAbove as they are; with the limit added as $7 they become
    // those of kPageAfter.
    params.insert(params.end(), {after->score, after->achievedAt, after->player});
    PgResult count = db.Run(kCountAbove, params);
    if (!count.ok()) return Failed<Page>("cannot read the board", count);
    // Keys above the cursor, and the cursor's own line when it is still there.
    first = static_cast<std::uint64_t>(count.Int(0, 0)) + 1;
    // One line more than asked for shows whether another page follows. With a limit of 20, 21 rows
    // mean there is more, and the last is cut off below.
    params.emplace_back(static_cast<std::int64_t>(limit) + 1);
    r = db.Run(kPageAfter, params);
    std::vector<PgParam> row = PeriodParams(board, period);
    row.emplace_back(after->player);
    PgResult own = db.Run(kRow, row);
    // `first` is the rank of the page's first line. With 20 keys above the cursor it is 21, the
    // cursor's own rank; if that line is still there the page starts at 22. If the player has
    // improved since, the old key is gone and 21 stands.
    if (own.ok() && own.Rows() == 1 && own.Int(0, 0) == after->score && own.Int(0, 1) == after->achievedAt)
      ++first;
  } else {
    params.insert(params.end(), {static_cast<std::int64_t>(limit) + 1, std::int64_t{0}});
    r = db.Run(kPage, params);
  }
  if (!r.ok()) return Failed<Page>("cannot read the board", r);
  PgResult all = db.Run(kCountAll, PeriodParams(board, period));
  if (!all.ok()) return Failed<Page>("cannot read the board", all);
  std::vector<RankKey> keys;
  for (int i = 0; i < r.Rows(); ++i) keys.push_back({r.Int(i, 1), r.Int(i, 2), r.Int(i, 0)});
  Page page;
  page.more = keys.size() > static_cast<std::size_t>(limit);
  if (page.more) keys.resize(static_cast<std::size_t>(limit));
  page.players = static_cast<std::uint64_t>(all.Int(0, 0));
  // The entries carry the players' names, which live in memory even for past periods, hence the
  // lock after the queries are done.
  std::shared_lock lock(state_);
  page.entries = standings_.Entries(keys, first);
  return {StoreStatus::Ok, std::move(page), {}};
}

Outcome<Neighbourhood> PostgresStorage::SqlAround(PgConnection& db, int board, Period period, PlayerId player,
                                                  int count) {
  Outcome<Standing> me = SqlMe(db, board, period, player);
  if (!me.ok()) return Outcome<Neighbourhood>::Fail(me.status, me.message);
  const std::uint64_t rank = me.value.rank;
  // Skips the lines above the neighbourhood. Rank 10 with a count of 3 skips 6 and reads 3, ranks
  // 7 to 9; rank 2 skips none and reads 1. The comparison comes first because the numbers are
  // unsigned and 1 - 3 would wrap around.
  const std::uint64_t skip = rank - 1 > static_cast<std::uint64_t>(count) ? rank - 1 - count : 0;
  std::vector<PgParam> params = PeriodParams(board, period);
  params.insert(params.end(), {static_cast<std::int64_t>(rank - 1 - skip), static_cast<std::int64_t>(skip)});
  PgResult above = db.Run(kPage, params);
  std::vector<PgParam> after = PeriodParams(board, period);
  after.insert(after.end(), {me.value.score, me.value.achievedAt, player, static_cast<std::int64_t>(count)});
  PgResult below = above.ok() ? db.Run(kPageAfter, after) : above;
  if (!below.ok()) return Failed<Neighbourhood>("cannot read the board", below);
  std::vector<RankKey> keys;
  for (int i = 0; i < above.Rows(); ++i) keys.push_back({above.Int(i, 1), above.Int(i, 2), above.Int(i, 0)});
  Neighbourhood out;
  // The player's index is taken from the rows actually read, so it points at the right line even
  // when fewer came back than the rank suggested.
  out.self = keys.size();
  keys.push_back({me.value.score, me.value.achievedAt, player});
  for (int i = 0; i < below.Rows(); ++i) keys.push_back({below.Int(i, 1), below.Int(i, 2), below.Int(i, 0)});
  out.players = me.value.players;
  std::shared_lock lock(state_);
  out.entries = standings_.Entries(keys, skip + 1);
  return {StoreStatus::Ok, std::move(out), {}};
}

// --- achievements ---

void PostgresStorage::Unlock(PlayerId player, int achievement, Micros now, Done<UnlockAnswer> done) {
  auto answer = std::make_shared<UnlockAnswer>();
  EnqueueWrite({{&kUnlock, {player, achievement, now}},
                {1, player},
                [answer](const PgResult& r, std::string& why) {
                  // kUnlock returns a row for a repeated unlock too, with the first unlock's time
                  // and `fresh` false, so no row can only mean that the player is missing.
                  if (r.Rows() == 0) {
                    why = "no such player";
                    return StoreStatus::NotFound;
                  }
                  *answer = {r.Int(0, 0), r.Text(0, 1) == "t"};
                  return StoreStatus::Ok;
                },
                [answer, done](PgConnection&) {
                  done({StoreStatus::Ok, *answer, {}});
                },
                Failing(done)});
}

void PostgresStorage::Achievements(PlayerId player, Done<AchievementsAnswer> done) {
  Enqueue(
      [player, done](PgConnection& db) {
        // Asked first because a player without unlocks and an unknown player both give no rows in
        // kUnlocks.
        PgResult exists = db.Run(kExists, {player});
        if (!exists.ok()) return done(Failed<AchievementsAnswer>("cannot read the player", exists));
        if (exists.Rows() == 0)
          return done(Outcome<AchievementsAnswer>::Fail(StoreStatus::NotFound, "no such player"));
        PgResult unlocks = db.Run(kUnlocks, {player});
        PgResult counters = unlocks.ok() ? db.Run(kCounters, {}) : unlocks;
        if (!counters.ok()) return done(Failed<AchievementsAnswer>("cannot read the achievements", counters));
        AchievementsAnswer answer;
        answer.achievements.resize(kAchievements.size());
        for (int i = 0; i < unlocks.Rows(); ++i) {
          const auto a = unlocks.Int(i, 0);
          // The index comes from the database, which may hold achievements this server's catalog
          // lacks; those are passed over instead of written outside the vector.
          if (a >= 0 && a < static_cast<std::int64_t>(kAchievements.size()))
            answer.achievements[a].unlockedAt = unlocks.Int(i, 1);
        }
        for (int i = 0; i < counters.Rows(); ++i) {
          const auto kind = counters.Int(i, 0);
          // The sum is signed; a negative one would become a huge number in the unsigned count, so
          // it is raised to 0.
          const auto value = static_cast<std::uint64_t>(std::max<std::int64_t>(0, counters.Int(i, 1)));
          if (kind == kPlayersCounter) {
            answer.players = value;
          } else if (kind >= kHoldersCounter &&
                     kind < kHoldersCounter + static_cast<std::int64_t>(kAchievements.size())) {
            // kUnlock counts achievement i under kind 1 + i, so kind 3 is the achievement with
            // index 2. An achievement without a counter row keeps the value the answer was made
            // with.
            answer.achievements[kind - kHoldersCounter].holders = value;
          }
        }
        done({StoreStatus::Ok, std::move(answer), {}});
      },
      Stopping(done));
}

}  // namespace

OpenedStorage OpenPostgresStorage(const std::string& uri, int connections) {
  auto storage = std::make_unique<PostgresStorage>(uri, connections);
  // On failure the half-started storage is destroyed on return, and its destructor's Drain finds
  // no threads to join. The caller gets either a storage that has loaded its boards or the error
  // text, not both.
  if (std::string error = storage->Start(); !error.empty()) return {nullptr, error};
  return {std::move(storage), {}};
}

}  // namespace server
