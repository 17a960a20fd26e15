#pragma once
/// The PostgreSQL engine's schema: the same tables as the SQLite file's (players, scores, unlocks),
/// plus what several processes on one database need to agree: a `changed` transaction id on every
/// score and name write (the change feed, PostgresStorage.cpp) and sharded counters of players and of
/// each achievement's holders. The version lives in the table schema_version; MigratePg brings an older
/// database to kSchemaVersion at start, one step per transaction, under an advisory lock so that
/// processes starting together migrate once.
#include <string>

#include "server/PgConnection.h"

namespace server {

/// Migrates the database behind `db` to kSchemaVersion; the empty text on success, else one line
/// (NewerSchemaMessage for a database newer than this server).
std::string MigratePg(PgConnection& db);

/// Counter kinds in the table counters: the players, then one per achievement (kHolders + index).
inline constexpr int kPlayersCounter = 0;
inline constexpr int kHoldersCounter = 1;

}  // namespace server
