#pragma once
/// The standings a server process holds in memory, the same for both storage engines: for every board
/// and window the period held (all-time, the current week, the current day), its rank index and each
/// player's best in it; and the display names of the named players. Tops, around-me and standings of a
/// held period are answered from here without the database.
///
/// Memory, for a million players: a player's best is its id and two numbers in a flat table
/// (PlayerTable.h, about 30 bytes a player), a name a few bytes of one shared text plus an offset.
///
/// Threads: not thread-safe, except HeldPeriod and Version, which read atomics. The owner changes it
/// alone (its writer, after the commit that made a change true) and reads it shared.
#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/Catalog.h"
#include "server/PlayerTable.h"
#include "server/RankIndex.h"
#include "server/Storage.h"

namespace server {

/// A player's best in a window, as its rank key holds it (the player is the table's id).
struct HeldBest {
  std::int64_t score = 0;
  Micros at = 0;
};

/// One window's period in memory: built outside the owner's lock (Build), then installed.
struct HeldWindow {
  std::int32_t period = -1;  ///< none yet
  RankIndex index;
  PlayerTable<HeldBest> bests;

  /// The period's keys, in rank order (Above) and one per player.
  static HeldWindow Build(std::int32_t period, std::vector<RankKey> keys);
};

class Standings {
 public:
  Standings();

  /// The period held of a window; -1 before the first Install. Any thread, no lock.
  std::int32_t HeldPeriod(int board, Window window) const {
    return periods_[board][static_cast<int>(window)].load(std::memory_order_acquire);
  }
  bool Holds(int board, Period period) const { return HeldPeriod(board, period.window) == period.key; }
  /// A number that changes whenever a top list of the period may change (its entries, a name); 0 when
  /// the period is not held. Any thread, no lock: read it before a read, and a copy of the read's
  /// answer is current for as long as the number stays the same.
  std::uint64_t Version(int board, Period period) const;

  /// Replaces the window's period with `held`.
  void Install(int board, Window window, HeldWindow held);
  /// Keeps `key` where the player has no best in the window's held period or a lower one (an equal or
  /// lower score changes nothing); answers the player's standing after. The window must be held.
  Standing Apply(int board, Window window, const RankKey& key);

  // Reads of a held period (nullopt or an empty answer when the period is not held; callers check
  // Holds first). NotFound is nullopt: the player has no score there.
  std::optional<Standing> Me(int board, Window window, PlayerId player) const;
  Page Top(int board, Window window, std::optional<Cursor> after, int limit) const;
  std::optional<Neighbourhood> Around(int board, Window window, PlayerId player, int count) const;

  /// The entries of `keys` with their names, ranked from `firstRank` on.
  std::vector<Entry> Entries(const std::vector<RankKey>& keys, std::uint64_t firstRank) const;
  /// Sets the player's display name when `version` is not older than the one held (0 always is not).
  void Name(PlayerId player, std::string_view name, std::int64_t version = 0);
  std::string NameOf(PlayerId player) const;
  /// Room for `count` names of `bytes` in all, before a start loads them.
  void ReserveNames(std::size_t count, std::size_t bytes);

  /// Entries in the rank indexes, and the bytes of the indexes, bests and names, for /metrics.
  std::size_t Keys() const;
  std::size_t IndexBytes() const;
  std::size_t Bytes() const;
  /// The three of them as /metrics gauges.
  std::vector<Gauge> Gauges() const;

 private:
  const HeldWindow& Held(int board, Window window) const { return held_[board][static_cast<int>(window)]; }
  void Changed(int board, Window window) {
    versions_[board][static_cast<int>(window)].fetch_add(1, std::memory_order_release);
  }

  std::array<std::array<HeldWindow, kWindowCount>, kBoards.size()> held_;
  std::array<std::array<std::atomic<std::int32_t>, kWindowCount>, kBoards.size()> periods_;
  std::array<std::array<std::atomic<std::uint64_t>, kWindowCount>, kBoards.size()> versions_{};
  std::atomic<std::uint64_t> nameVersion_{0};

  // Names: the table gives an offset into text_, where the name's version (8 bytes), its length (two
  // bytes; a name is at most 24 characters, 96 bytes) and its bytes are. A renamed player's old text
  // stays until the text is packed again, when half of it is stale.
  PlayerTable<std::uint32_t> names_;
  std::string text_;
  std::size_t staleText_ = 0;
};

}  // namespace server
