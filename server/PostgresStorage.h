#pragma once
/// The PostgreSQL engine, for one or several server processes on one database (libpq; PgConnection.h).
///
/// Connections: each has a thread of its own. `StorageOptions::connections` of them write batches, and
/// kPgConnectionsPerSlot times as many read: a read here holds its connection for a round trip to the
/// database, where the SQLite engine's reader holds its own for microseconds.
///
/// Writes: a writer takes its share of the writes waiting (up to kMaxPgBatch) into one transaction, one
/// statement each, sent at once in
/// libpq's pipeline mode (one round trip), and commits it with synchronous commit before any of them
/// is answered (group commit, as the SQLite engine does; the pool's concurrent transactions also share
/// the log's flushes). A statement the database refuses rolls the whole batch back, so no write is ever
/// half there; a deadlock is tried again (kBatchAttempts), and batches lock rows in one order. A display
/// name, whose uniqueness can refuse it, is written alone. Nothing a process keeps is needed by another:
/// every write is in the database before it is answered.
///
/// Reads: like the SQLite engine, the top, around-me and standings of the all-time window and of the
/// current week and day come from RankIndex, one per board and window, with each player's key beside
/// it; past periods are read from the database. The memory is loaded at start and kept current by a
/// change feed: every score and name write stamps its row with its transaction id (xid8), and the feed
/// thread reads, every kFeedInterval, the rows stamped since the oldest transaction that was still
/// running at its last look (pg_snapshot_xmin), so a write committed out of order is never skipped and
/// one read twice changes nothing (a best only rises). A process's own writes enter its memory before
/// they are answered; the others' within kFeedInterval plus one query. A new week or day is loaded by
/// the feed thread too, so that a load and the feed's watermark always agree.
#include <chrono>

#include "server/OpenStorage.h"
#include "server/Storage.h"

namespace server {

/// How often every process reads the others' writes (well within kVisibleWithin).
inline constexpr std::chrono::milliseconds kFeedInterval{100};
static_assert(kFeedInterval * 5 <= kVisibleWithin);
/// The most writes one transaction takes.
inline constexpr std::size_t kMaxPgBatch = 256;
/// Read connections for each connection the server asks for.
inline constexpr int kPgConnectionsPerSlot = 4;
/// How often a batch the database broke off (a deadlock, a serialization failure) is sent.
inline constexpr int kBatchAttempts = 3;

/// Connects (every connection of the pool and the feed's), migrates the schema and loads the memory;
/// error when the database cannot be reached, is of a newer schema, or refuses a statement.
OpenedStorage OpenPostgresStorage(const std::string& uri, int connections);

}  // namespace server
