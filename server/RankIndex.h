#pragma once
/// An order-statistics index of one leaderboard window, kept in memory: the players' best scores in
/// rank order, with the rank of a score, the entries at a rank and the position after a cursor in
/// O(log n) (plus a block's copy on insert and erase), however many players there are.
///
/// It is a sorted sequence cut into blocks of at most kMaxBlock keys, with a Fenwick tree of the
/// blocks' sizes: a key's block is a binary search over the blocks' last keys, its rank the tree's
/// prefix before the block plus its place in the block. Measured against a balanced tree with subtree
/// sizes (bench/server/RankIndexBench.cpp, 1,000,000 keys) it holds a third of the memory (23 MiB
/// against 76 MiB) and answers a rank 3.7 times, an around-me slice 4.8 times and a new best 2.3 times
/// as fast (0.49, 1.07 and 1.57 microseconds).
///
/// The index holds keys only, not who has which: the owner looks the player's own key up where it keeps
/// the scores and passes it in. Not thread-safe: the owner guards it (readers shared, the writer alone).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/Storage.h"

namespace server {

/// One entry: ordered by score descending, then time ascending, then player ascending.
struct RankKey {
  std::int64_t score = 0;
  Micros at = 0;
  PlayerId player = 0;
  bool operator==(const RankKey&) const = default;
};

/// Whether a ranks above b.
inline bool Above(const RankKey& a, const RankKey& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.at != b.at) return a.at < b.at;
  return a.player < b.player;
}

class RankIndex {
 public:
  static constexpr std::size_t kMaxBlock = 1024;

  /// Replaces the contents with `keys`, which must be in rank order (Above) and unique.
  void Load(std::vector<RankKey> keys);
  void Insert(const RankKey& key);
  /// Removes the key; false when it is not there.
  bool Erase(const RankKey& key);

  std::uint64_t size() const { return size_; }
  /// How many keys rank above `key` (present or not): a present key's rank is this plus 1.
  std::uint64_t CountAbove(const RankKey& key) const;
  /// Up to `count` keys from position `from` (0 is the best), appended to `out`.
  void Slice(std::uint64_t from, std::size_t count, std::vector<RankKey>& out) const;
  /// Bytes held, for the memory figures.
  std::size_t Bytes() const;

 private:
  // The first block whose last key does not rank above `key`; blocks_.size() when every one does.
  std::size_t BlockOf(const RankKey& key) const;
  void Rebuild();
  void Add(std::size_t block, std::int64_t delta);
  std::uint64_t Prefix(std::size_t blocks) const;  // keys in the first `blocks` blocks

  std::vector<std::vector<RankKey>> blocks_;
  std::vector<RankKey> last_;           // last key of each block (no block is empty)
  std::vector<std::uint64_t> fenwick_;  // 1-based Fenwick tree over the blocks' sizes
  std::uint64_t size_ = 0;
};

}  // namespace server
