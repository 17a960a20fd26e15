#pragma once
/// A map from player id to a small value, for the per-player records a server process holds for a
/// million players: open addressing with linear probing over two flat arrays (ids, values), no node
/// per entry and no deletion (the records it holds are replaced, never removed one by one). The
/// capacity is not a power of two: it grows by half when the table is four-fifths full, so a
/// million entries take about 1.25 to 1.9 million slots, not the next power of two's 2 million.
///
/// Ids are the database's player ids, which are positive; id 0 or below is never stored (Emplace
/// refuses it, Find finds nothing). Not thread-safe: the owner guards it.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "server/Storage.h"

namespace server {

template <class V>
class PlayerTable {
 public:
  std::size_t size() const { return size_; }
  std::size_t Bytes() const { return ids_.capacity() * sizeof(PlayerId) + values_.capacity() * sizeof(V); }

  /// Room for `n` entries and a fifth more without growing: a table loaded at start takes the players
  /// who join afterwards for a while before its first growth, which holds the old and the new arrays
  /// at once.
  void Reserve(std::size_t n) {
    if (n + n / 5 > Room()) Rehash(n + n / 2 + 16);
  }

  const V* Find(PlayerId id) const {
    if (id <= 0 || ids_.empty()) return nullptr;
    for (std::size_t i = Slot(id);; i = Next(i)) {
      if (ids_[i] == id) return &values_[i];
      if (ids_[i] == 0) return nullptr;
    }
  }
  V* Find(PlayerId id) { return const_cast<V*>(std::as_const(*this).Find(id)); }

  /// The entry of `id`, made with `value` when missing (second: whether it was made); null for id <= 0.
  std::pair<V*, bool> Emplace(PlayerId id, const V& value) {
    if (id <= 0) return {nullptr, false};
    if (size_ + 1 > Room()) Rehash(ids_.size() + ids_.size() / 2 + 16);
    std::size_t i = Slot(id);
    for (; ids_[i] != 0; i = Next(i))
      if (ids_[i] == id) return {&values_[i], false};
    ids_[i] = id;
    values_[i] = value;
    ++size_;
    return {&values_[i], true};
  }

  /// Calls f(id, value) for every entry, in no particular order; f may change the value.
  template <class F>
  void ForEach(F&& f) {
    for (std::size_t i = 0; i < ids_.size(); ++i)
      if (ids_[i] != 0) f(ids_[i], values_[i]);
  }

 private:
  // Fibonacci hashing spreads the database's consecutive ids; the product's high half maps the hash
  // onto [0, capacity) without a division.
  std::size_t Slot(PlayerId id) const {
    const std::uint64_t h = static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>((static_cast<unsigned __int128>(h) * ids_.size()) >> 64);
  }
  std::size_t Next(std::size_t i) const { return i + 1 == ids_.size() ? 0 : i + 1; }
  // Entries the table takes before it grows: four-fifths of its slots.
  std::size_t Room() const { return ids_.size() / 5 * 4; }

  void Rehash(std::size_t capacity) {
    std::vector<PlayerId> ids(capacity, 0);
    std::vector<V> values(capacity);
    ids.swap(ids_);
    values.swap(values_);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] == 0) continue;
      std::size_t j = Slot(ids[i]);
      while (ids_[j] != 0) j = Next(j);
      ids_[j] = ids[i];
      values_[j] = values[i];
    }
  }

  std::vector<PlayerId> ids_;  // 0: a free slot
  std::vector<V> values_;
  std::size_t size_ = 0;
};

}  // namespace server
