#pragma once
/// The embedded storage engine: one SQLite file in WAL mode, opened through the project's one opener
/// (platform/SqliteFile.h) with its checks and its set-aside of a damaged file.
///
/// Writes: one writer thread takes every write waiting in its queue (up to kMaxBatch), runs them in one
/// transaction and commits it with synchronous=FULL, so one sync of the log covers the whole batch
/// (group commit); only then does it update the in-memory indexes and answer each write. A killed
/// server loses no answered write and keeps no half of one; a power loss loses none either, since FULL
/// syncs the log before the commit returns (NORMAL in WAL mode would leave the last commits to the next
/// sync, which is the game's own trade, not one for a shared server that has already answered "kept").
///
/// Reads: the top, around-me and standings of the all-time window and of the current week and day come
/// from RankIndex, one per board and window, rebuilt at start; past periods are read from the file
/// (an index on score order, so a page is a range scan; a rank there is a count). The players' bests
/// in the held periods and their display names are in memory too (Standings.h), the secret hashes
/// and past periods' rows come from a pool of read-only connections. The number of players and the
/// holders of each achievement are kept in memory.
#include <chrono>
#include <filesystem>

#include "server/OpenStorage.h"
#include "server/Storage.h"

namespace server {

inline constexpr std::size_t kMaxBatch = 4096;
/// How long the writer waits, at most, for a batch to fill up to the size of the one before it.
inline constexpr std::chrono::microseconds kGather{1000};
/// Frames of the write-ahead log (of 4 KiB pages) past which the writer finishes a checkpoint itself.
inline constexpr int kLongLog = 4096;

/// Opens (making when missing) and migrates the file; error when it cannot be used for writing, is of a
/// newer schema, or was damaged and set aside (a fresh file is then made, as the opener does, and the
/// server starts on it: the error is empty and the opener's line says where the old file went).
OpenedStorage OpenSqliteStorage(const std::filesystem::path& path, int readers);

}  // namespace server
