#pragma once
/// The games server's storage: players and the keyed hashes of their secrets, display names, the best
/// score of every player per board and window, achievements, and the schema's version. One interface,
/// two engines: SQLite (server/SqliteStorage.h, the embedded default) and PostgreSQL. OpenStorage
/// (server/OpenStorage.h) picks the engine from the --database text.
///
/// Calls and answers
///  - Every operation takes its arguments and a completion, `Done<T>`, which the engine calls exactly
///    once with the answer or an error: on a thread of its own, or on the caller's before the call
///    returns. A completion never blocks and never calls back into the storage; the HTTP layer moves
///    the answer onto the connection's own thread. Operations may be called from any thread at once.
///  - A write is one transaction. Its completion is called only after that transaction committed
///    durably, or failed and left nothing behind. An engine may commit several writes in one
///    transaction (group commit) as long as each write is whole inside it and no write is answered
///    before the commit: a killed server never leaves half a record, and every answered write is there
///    after a restart.
///  - A read sees every write this process has answered. With several processes on one database, a
///    write answered by one is seen (and ranked) by every other within kVisibleWithin.
///
/// Scores
///  - A board is one of the game's three leaderboards (Catalog.h: an index 0..2), a window one of all,
///    week, day. A submitted score is kept in its all-time window and in the week and the day of its
///    time; in each it replaces the stored best only when it is higher, so a lower or equal score never
///    changes the stored one (nor its time).
///  - Order: score descending, then the time it was achieved ascending (the earlier one first), then
///    the player id ascending. Rank 1 is the best; `players` is the number of players in the window.
///  - Periods: `all` has the one period 0; a `day` is its UTC date as yyyymmdd (20270103); a `week` is
///    its ISO week (UTC) as yyyyww of the ISO week-year (202701). A new period starts empty; rows of past
///    periods are never deleted or rewritten, and stay readable.
///  - Replays: the all-time window keeps, beside each entry, the replay of the game that made it.
///  - Rank queries must not cost O(players): an engine keeps an order-statistics index (RankIndex.h) of
///    the periods it serves often (all-time, and the current week and day), rebuilt at start, or ranks
///    in its database with an index that does the same; a past period may be read from the database.
///
/// Errors: a completion's Outcome carries StoreStatus::Ok and the value, or another status with a one-line
/// message for the log (never a secret). Unavailable means "try again later" (503): the database is busy,
/// full, gone, or the storage is draining.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace server {

using PlayerId = std::int64_t;
/// Microseconds since the Unix epoch, UTC.
using Micros = std::int64_t;
/// HMAC-SHA256 of a player's secret under the server's key (Crypto.h); the secret itself is never stored.
using KeyedHash = std::array<std::uint8_t, 32>;

/// The schema this server writes. Every engine migrates an older database to it at start, one version
/// at a time, each step in one transaction; a newer one is refused (NewerSchemaMessage).
inline constexpr int kSchemaVersion = 3;
/// How soon a write answered by one process is ranked by every other process on the same database.
inline constexpr std::chrono::milliseconds kVisibleWithin{1000};

/// "the database has schema version 3, newer than version 1 of this ringguard-server: run a newer
/// server"; the one line a start on a newer database ends with.
std::string NewerSchemaMessage(int found, int known = kSchemaVersion);

enum class Window : std::uint8_t { All, Week, Day };
inline constexpr int kWindowCount = 3;

/// One window's period: All with key 0, Week with yyyyww, Day with yyyymmdd (see above).
struct Period {
  Window window = Window::All;
  std::int32_t key = 0;
  bool operator==(const Period&) const = default;
};

enum class StoreStatus {
  Ok,
  NotFound,     ///< no such player (or no score of the player in that window)
  Conflict,     ///< the display name is another player's
  Unavailable,  ///< busy, full, unreachable or draining: try again later
};

template <class T>
struct Outcome {
  StoreStatus status = StoreStatus::Ok;
  T value{};
  std::string message;  ///< why, when status is not Ok (for the log)

  bool ok() const { return status == StoreStatus::Ok; }
  static Outcome Fail(StoreStatus s, std::string why) { return {s, T{}, std::move(why)}; }
};

struct Nothing {};

template <class T>
using Done = std::function<void(Outcome<T>)>;

/// A player's place in one window.
struct Standing {
  std::int64_t score = 0;
  Micros achievedAt = 0;
  std::uint64_t rank = 0;     ///< 1 is the best
  std::uint64_t players = 0;  ///< players in the window
};

/// One line of a leaderboard.
struct Entry {
  PlayerId player = 0;
  std::string name;  ///< the display name, empty when the player set none
  std::int64_t score = 0;
  Micros achievedAt = 0;
  std::uint64_t rank = 0;
};

/// Where a page of the top list continues: the last entry of the page before (keyset paging, so that
/// scores arriving between two pages neither repeat nor skip a line).
struct Cursor {
  std::int64_t score = 0;
  Micros achievedAt = 0;
  PlayerId player = 0;
  bool operator==(const Cursor&) const = default;
};

struct Page {
  std::vector<Entry> entries;
  bool more = false;  ///< entries follow the last one
  std::uint64_t players = 0;
};

/// The entries around a player: up to `count` above, the player, up to `count` below, best first.
struct Neighbourhood {
  std::vector<Entry> entries;
  std::size_t self = 0;  ///< the player's position in entries
  std::uint64_t players = 0;
};

struct ScoreSubmit {
  PlayerId player = 0;
  int board = 0;           ///< Catalog.h index
  std::int64_t score = 0;  ///< 0 .. kMaxScore (checked by the caller)
  Micros achievedAt = 0;   ///< the server's clock when the request arrived
  std::int32_t week = 0;   ///< the periods of achievedAt, from Clock.h
  std::int32_t day = 0;
  /// The game's replay bytes. When the all-time best improves they become the board entry's replay,
  /// in the same transaction; an improvement without them drops the older game's replay.
  std::string replay;
};

/// The answer to a submit: per window (indexed by Window) the standing after the write, and whether
/// this score became the window's best of the player.
struct SubmitAnswer {
  std::array<Standing, kWindowCount> standings{};
  std::array<bool, kWindowCount> improved{};
};

struct UnlockAnswer {
  Micros firstUnlockedAt = 0;  ///< the first unlock's time, kept by every later unlock
  bool newlyUnlocked = false;
};

struct AchievementState {
  std::optional<Micros> unlockedAt;  ///< the player's unlock, if any
  std::uint64_t holders = 0;         ///< players who have it
};

struct AchievementsAnswer {
  std::vector<AchievementState> achievements;  ///< one per achievement, in Catalog.h order
  std::uint64_t players = 0;                   ///< every player the server knows
};

/// A figure the engine shows on /metrics ("ringguard_storage_write_queue", "Writes waiting", 3).
struct Gauge {
  std::string name;
  std::string help;
  double value = 0;
};

class Storage {
 public:
  virtual ~Storage() = default;

  /// The engine's name for logs and /metrics ("sqlite", "postgresql").
  virtual std::string Engine() const = 0;

  /// Makes a player with the keyed hash of its secret; answers its id.
  virtual void CreatePlayer(const KeyedHash& secretHash, Micros now, Done<PlayerId> done) = 0;
  /// The keyed hash stored for the player (NotFound when there is no such player), for sign-in.
  virtual void SecretHash(PlayerId player, Done<KeyedHash> done) = 0;
  /// Sets the display name (already checked and normalised); `nameKey` is its case-folded form, unique
  /// among players: Conflict when another player's name has the same key. NotFound: no such player.
  virtual void SetName(PlayerId player, const std::string& name, const std::string& nameKey,
                       Done<Nothing> done) = 0;

  /// Keeps the score where it is a new best (see above) and answers the standings in all three windows.
  /// NotFound: no such player.
  virtual void SubmitScore(const ScoreSubmit& submit, Done<SubmitAnswer> done) = 0;
  /// The best `limit` entries of the period after `after` (from the top when empty).
  virtual void Top(int board, Period period, std::optional<Cursor> after, int limit, Done<Page> done) = 0;
  /// Up to `count` entries above and below the player. NotFound: the player has no score there.
  virtual void Around(int board, Period period, PlayerId player, int count, Done<Neighbourhood> done) = 0;
  /// The player's standing. NotFound: the player has no score there.
  virtual void Me(int board, Period period, PlayerId player, Done<Standing> done) = 0;
  /// The replay of the player's all-time best on the board. NotFound: none is kept.
  virtual void Replay(int board, PlayerId player, Done<std::string> done) = 0;

  /// Unlocks the achievement (Catalog.h index) once: later unlocks keep the first time. NotFound: no
  /// such player.
  virtual void Unlock(PlayerId player, int achievement, Micros now, Done<UnlockAnswer> done) = 0;
  /// The player's unlocks and every achievement's number of holders. NotFound: no such player.
  virtual void Achievements(PlayerId player, Done<AchievementsAnswer> done) = 0;

  /// A number that changes whenever the top list of the period may change (a score, a name, a new
  /// period); 0 when the engine cannot tell. Cheap, any thread: read before a Top, it lets the caller
  /// keep the answer and reuse it for as long as the number stays the same.
  virtual std::uint64_t Version(int board, Period period) const = 0;
  /// The schema version of the open database (kSchemaVersion once open).
  virtual int SchemaVersion() const = 0;
  /// Pool, queue and batch figures for /metrics; cheap, callable from any thread.
  virtual std::vector<Gauge> Gauges() const = 0;
  /// Stops taking operations (later ones answer Unavailable), finishes and answers every one taken,
  /// and returns when none is left. The destructor drains too.
  virtual void Drain() = 0;
};

}  // namespace server
