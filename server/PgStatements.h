#pragma once
/// The SQL of the PostgreSQL engine (PostgresStorage.cpp), prepared on every connection: every value
/// is a bound parameter with its type named, so nothing from a request is ever part of SQL text. Boards,
/// windows and achievements are their index in Catalog.h; the counters' kinds are PgSchema.h's.
#include <vector>

#include "server/PgConnection.h"

namespace server::pg {

// The statements of a pooled connection. Every value is a bound parameter with its type named.
// The counters' shard is the connection's backend, so that concurrent writers rarely wait on one row.
inline constexpr PgStatement kCreatePlayer{
    "create_player",
    "WITH p AS (INSERT INTO players (secret_hash, created_us) VALUES ($1::bytea, $2::bigint) RETURNING id),"
    " c AS (INSERT INTO counters (kind, shard, value) VALUES (0, pg_backend_pid() % 256, 1)"
    "       ON CONFLICT (kind, shard) DO UPDATE SET value = counters.value + 1)"
    " SELECT id FROM p"};
inline constexpr PgStatement kSecret{"secret", "SELECT secret_hash FROM players WHERE id = $1::bigint"};
inline constexpr PgStatement kSetName{
    "set_name",
    "UPDATE players SET name = $2::text, name_key = $3::text, name_version = name_version + 1,"
    " changed = pg_current_xact_id() WHERE id = $1::bigint RETURNING name_version"};
// One statement for the three windows: the player's existence (a row with window -1), each window where
// the score became the best (improved true) and each other window's stored best (as it was).
inline constexpr PgStatement kSubmit{
    "submit",
    "WITH p AS (SELECT id FROM players WHERE id = $2::bigint),"
    " v (w, period) AS (VALUES (0, 0), (1, $5::integer), (2, $6::integer)),"
    " old AS (SELECT s.\"window\" AS w, s.score, s.achieved_us FROM scores s JOIN v"
    "         ON s.\"window\" = v.w AND s.period = v.period WHERE s.board = $1::integer AND s.player = "
    "$2::bigint),"
    " up AS (INSERT INTO scores (board, \"window\", period, player, score, achieved_us)"
    "        SELECT $1::integer, v.w, v.period, p.id, $3::bigint, $4::bigint FROM p CROSS JOIN v"
    "        ON CONFLICT (board, \"window\", period, player) DO UPDATE"
    "        SET score = EXCLUDED.score, achieved_us = EXCLUDED.achieved_us, changed = pg_current_xact_id()"
    "        WHERE scores.score < EXCLUDED.score RETURNING \"window\" AS w, score, achieved_us),"
    // The all-time entry's replay is the game that made it: a new best without one ($7 empty) drops it.
    " keep AS (INSERT INTO replays (board, player, bytes) SELECT $1::integer, $2::bigint, $7::bytea"
    "          FROM up WHERE up.w = 0 AND octet_length($7::bytea) > 0"
    "          ON CONFLICT (board, player) DO UPDATE SET bytes = EXCLUDED.bytes),"
    " dropped AS (DELETE FROM replays WHERE board = $1::integer AND player = $2::bigint"
    "             AND octet_length($7::bytea) = 0 AND EXISTS (SELECT 1 FROM up WHERE up.w = 0))"
    " SELECT -1, 0, 0, false FROM p"
    " UNION ALL SELECT w, score, achieved_us, true FROM up"
    " UNION ALL SELECT w, score, achieved_us, false FROM old WHERE w NOT IN (SELECT w FROM up)"};
inline constexpr PgStatement kRow{
    "row",
    "SELECT score, achieved_us FROM scores WHERE board = $1::integer AND"
    " \"window\" = $2::integer AND period = $3::integer AND player = $4::bigint"};
inline constexpr PgStatement kPage{
    "page",
    "SELECT player, score, achieved_us FROM scores WHERE board = $1::integer AND"
    " \"window\" = $2::integer AND period = $3::integer"
    " ORDER BY score DESC, achieved_us, player LIMIT $4::bigint OFFSET $5::bigint"};
inline constexpr PgStatement kPageAfter{
    "page_after",
    "SELECT player, score, achieved_us FROM scores WHERE board = $1::integer AND \"window\" = $2::integer"
    " AND period = $3::integer AND (score < $4::bigint OR (score = $4::bigint AND (achieved_us > $5::bigint"
    " OR (achieved_us = $5::bigint AND player > $6::bigint))))"
    " ORDER BY score DESC, achieved_us, player LIMIT $7::bigint"};
inline constexpr PgStatement kCountAbove{
    "count_above",
    "SELECT count(*) FROM scores WHERE board = $1::integer AND \"window\" = $2::integer AND"
    " period = $3::integer AND (score > $4::bigint OR (score = $4::bigint AND (achieved_us < $5::bigint"
    " OR (achieved_us = $5::bigint AND player < $6::bigint))))"};
inline constexpr PgStatement kCountAll{"count_all",
                                       "SELECT count(*) FROM scores WHERE board = $1::integer AND"
                                       " \"window\" = $2::integer AND period = $3::integer"};
// The unlock and whether it was new: a repeated one "updates" the row to itself, so that the row comes
// back either way (xmax is 0 only on a freshly inserted row); no row means no such player.
inline constexpr PgStatement kUnlock{
    "unlock",
    "WITH ins AS (INSERT INTO unlocks (player, achievement, unlocked_us)"
    "  SELECT id, $2::integer, $3::bigint FROM players WHERE id = $1::bigint"
    "  ON CONFLICT (player, achievement) DO UPDATE SET unlocked_us = unlocks.unlocked_us"
    "  RETURNING unlocked_us, xmax = 0 AS fresh),"
    " c AS (INSERT INTO counters (kind, shard, value) SELECT 1 + $2::integer, pg_backend_pid() % 256, 1"
    "       FROM ins WHERE fresh ON CONFLICT (kind, shard) DO UPDATE SET value = counters.value + 1)"
    " SELECT unlocked_us, fresh FROM ins"};
inline constexpr PgStatement kUnlocks{
    "unlocks", "SELECT achievement, unlocked_us FROM unlocks WHERE player = $1::bigint"};
inline constexpr PgStatement kReplay{
    "replay", "SELECT bytes FROM replays WHERE board = $1::integer AND player = $2::bigint"};
inline constexpr PgStatement kExists{"exists", "SELECT 1 FROM players WHERE id = $1::bigint"};
inline constexpr PgStatement kCounters{"counters",
                                       "SELECT kind, sum(value)::bigint FROM counters GROUP BY kind"};

inline const std::vector<PgStatement> kPoolStatements = {
    kCreatePlayer, kSecret,   kSetName, kSubmit,  kRow,    kPage,     kPageAfter,
    kCountAbove,   kCountAll, kUnlock,  kUnlocks, kExists, kCounters, kReplay};

// The feed's statements. The oldest transaction still running when the snapshot was taken: every
// transaction older than it has ended, so rows stamped below it are all in the snapshot.
inline constexpr PgStatement kWatermark{"watermark", "SELECT pg_snapshot_xmin(pg_current_snapshot())::text"};
inline constexpr PgStatement kChangedScores{
    "changed_scores",
    "SELECT board, \"window\", period, player, score, achieved_us FROM scores WHERE changed >= $1::xid8"};
inline constexpr PgStatement kChangedNames{
    "changed_names", "SELECT id, name, name_version FROM players WHERE changed >= $1::xid8"};
inline constexpr PgStatement kPeriod{
    "period",
    "SELECT player, score, achieved_us FROM scores WHERE board = $1::integer AND"
    " \"window\" = $2::integer AND period = $3::integer"
    " ORDER BY score DESC, achieved_us, player"};
inline constexpr PgStatement kNames{"names",
                                    "SELECT id, name, name_version FROM players WHERE name IS NOT NULL"};

inline constexpr PgStatement kNameSizes{
    "name_sizes",
    "SELECT count(*), coalesce(sum(octet_length(name)), 0) FROM players WHERE name IS NOT NULL"};

inline const std::vector<PgStatement> kFeedStatements = {kWatermark, kChangedScores, kChangedNames,
                                                         kPeriod,    kNames,         kNameSizes};

}  // namespace server::pg
