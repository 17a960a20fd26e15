// Blocks are split in two when they pass kMaxBlock and dropped when they empty; both change the
// blocks' positions, so the Fenwick tree is rebuilt then (O(blocks), once in kMaxBlock/2 inserts).
#include "server/RankIndex.h"

#include <algorithm>

namespace server {

// Cuts the sorted keys into half-full blocks, the last one shorter: 1200 keys become blocks of
// 512, 512 and 176. The order is not checked, yet every binary search here depends on it. With no
// keys there are no blocks, which Insert handles on its own.
void RankIndex::Load(std::vector<RankKey> keys) {
  blocks_.clear();
  constexpr std::size_t kFill = kMaxBlock / 2;  // room to grow before the first split
  for (std::size_t i = 0; i < keys.size(); i += kFill) {
    const std::size_t end = std::min(keys.size(), i + kFill);
    blocks_.emplace_back(keys.begin() + static_cast<std::ptrdiff_t>(i),
                         keys.begin() + static_cast<std::ptrdiff_t>(end));
  }
  size_ = keys.size();
  Rebuild();
}

// Must run whenever the blocks' positions change, and with no block empty, since it reads each
// one's back().
void RankIndex::Rebuild() {
  last_.clear();
  fenwick_.assign(blocks_.size() + 1, 0);
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    last_.push_back(blocks_[b].back());
    fenwick_[b + 1] += blocks_[b].size();
    // Adding the lowest set bit gives the parent, so node 6 passes its sum to node 8. Children
    // have lower numbers than their parent, so each sum is complete when it is passed on and one
    // pass is enough.
    const std::size_t parent = (b + 1) + ((b + 1) & (~(b + 1) + 1));
    if (parent <= blocks_.size()) fenwick_[parent] += fenwick_[b + 1];
  }
}

void RankIndex::Add(std::size_t block, std::int64_t delta) {
  for (std::size_t i = block + 1; i < fenwick_.size(); i += i & (~i + 1))
    fenwick_[i] = static_cast<std::uint64_t>(static_cast<std::int64_t>(fenwick_[i]) + delta);
}

std::uint64_t RankIndex::Prefix(std::size_t blocks) const {
  std::uint64_t sum = 0;
  // Clearing the lowest set bit each time, 7 blocks are summed from nodes 7, 6 and 4.
  for (std::size_t i = blocks; i > 0; i -= i & (~i + 1)) sum += fenwick_[i];
  return sum;
}

std::size_t RankIndex::BlockOf(const RankKey& key) const {
  return static_cast<std::size_t>(
      std::partition_point(last_.begin(), last_.end(),
                           [&](const RankKey& last) { return Above(last, key); }) -
      last_.begin());
}

void RankIndex::Insert(const RankKey& key) {
  if (blocks_.empty()) {
    blocks_.push_back({key});
    size_ = 1;
    Rebuild();
    return;
  }
  // A key below all the others gets blocks_.size() from BlockOf, so it is clamped to the last
  // block and appended there.
  std::size_t b = std::min(BlockOf(key), blocks_.size() - 1);
  auto& block = blocks_[b];
  block.insert(std::lower_bound(block.begin(), block.end(), key, Above), key);
  ++size_;
  if (block.size() > kMaxBlock) {
    // 1025 keys split into 512 that stay and 513 that move to the next position. The insertion
    // into blocks_ may move the blocks, so `block` must not be used after it.
    std::vector<RankKey> upper(block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2), block.end());
    block.resize(block.size() / 2);
    block.shrink_to_fit();
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
    Rebuild();
    return;
  }
  // The new key may be the block's last, and BlockOf searches last_, so it has to follow at once.
  last_[b] = block.back();
  Add(b, 1);
}

bool RankIndex::Erase(const RankKey& key) {
  const std::size_t b = BlockOf(key);
  if (b == blocks_.size()) return false;
  auto& block = blocks_[b];
  auto it = std::lower_bound(block.begin(), block.end(), key, Above);
  if (it == block.end() || !(*it == key)) return false;
  block.erase(it);
  --size_;
  // An emptied block has no last key to search by, so it is removed before the tree is rebuilt.
  if (block.empty()) {
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    Rebuild();
    return true;
  }
  last_[b] = block.back();
  Add(b, -1);
  return true;
}

std::uint64_t RankIndex::CountAbove(const RankKey& key) const {
  const std::size_t b = BlockOf(key);
  if (b == blocks_.size()) return size_;
  const auto& block = blocks_[b];
  // Every key in the earlier blocks ranks above `key`, so only its own block needs searching.
  return Prefix(b) +
         static_cast<std::uint64_t>(std::lower_bound(block.begin(), block.end(), key, Above) - block.begin());
}

void RankIndex::Slice(std::uint64_t from, std::size_t count, std::vector<RankKey>& out) const {
  if (from >= size_ || count == 0) return;
  // The Fenwick descent: the last block whose prefix is at most `from`.
  std::size_t pos = 0;
  std::uint64_t before = 0;
  std::size_t step = 1;
  while (step * 2 < fenwick_.size()) step *= 2;
  // With block sizes 3, 4 and 2 and `from` 5, step 2 is refused (7 keys are more than 5) and step
  // 1 is taken (3 keys), which leaves block 1, place 2.
  for (; step > 0; step /= 2) {
    if (pos + step < fenwick_.size() && before + fenwick_[pos + step] <= from) {
      pos += step;
      before += fenwick_[pos];
    }
  }
  std::size_t b = pos;  // blocks before it hold `before` keys
  std::size_t i = static_cast<std::size_t>(from - before);
  while (count > 0 && b < blocks_.size()) {
    const auto& block = blocks_[b];
    for (; i < block.size() && count > 0; ++i, --count) out.push_back(block[i]);
    ++b;
    i = 0;
  }
}

std::size_t RankIndex::Bytes() const {
  std::size_t bytes = blocks_.capacity() * sizeof(std::vector<RankKey>) + last_.capacity() * sizeof(RankKey) +
                      fenwick_.capacity() * sizeof(std::uint64_t);
  for (const auto& block : blocks_) bytes += block.capacity() * sizeof(RankKey);
  return bytes;
}

}  // namespace server
