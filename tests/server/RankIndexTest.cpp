// The rank index against a sorted vector, through thousands of inserts, replacements and erases that
// split and empty its blocks: every rank, slice and size agrees.
#include "server/RankIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace server {
namespace {

TEST(RankIndexTest, AgreesWithASortedVectorThroughSplitsAndErases) {
  std::mt19937 random(7);
  RankIndex index;
  std::vector<RankKey> reference;
  std::map<PlayerId, RankKey> best;
  std::vector<RankKey> initial;
  for (PlayerId p = 1; p <= 3000; ++p)
    initial.push_back({static_cast<std::int64_t>(random() % 500), p * 10, p});
  std::sort(initial.begin(), initial.end(), Above);
  index.Load(initial);
  reference = initial;
  for (const auto& k : initial) best[k.player] = k;
  for (int step = 0; step < 20000; ++step) {
    const PlayerId p = 1 + static_cast<PlayerId>(random() % 6000);
    const RankKey fresh{static_cast<std::int64_t>(random() % 500), 100000 + step, p};
    if (auto it = best.find(p); it != best.end()) {
      ASSERT_TRUE(index.Erase(it->second));
      reference.erase(std::find(reference.begin(), reference.end(), it->second));
      best.erase(it);
      if (step % 3 == 0) continue;  // an erase alone, now and then
    }
    index.Insert(fresh);
    reference.insert(std::lower_bound(reference.begin(), reference.end(), fresh, Above), fresh);
    best[p] = fresh;
    if (step % 997 == 0) {
      ASSERT_EQ(index.size(), reference.size());
      for (std::size_t i = 0; i < reference.size(); i += 37) ASSERT_EQ(index.CountAbove(reference[i]), i);
      std::vector<RankKey> slice;
      index.Slice(reference.size() / 3, 250, slice);
      ASSERT_TRUE(std::equal(slice.begin(), slice.end(),
                             reference.begin() + static_cast<long>(reference.size() / 3)));
    }
  }
  EXPECT_FALSE(index.Erase({1, 1, 999999}));
  // A key not in the index ranks where it would go.
  const RankKey absent{250, 0, 0};
  EXPECT_EQ(index.CountAbove(absent),
            static_cast<std::uint64_t>(std::lower_bound(reference.begin(), reference.end(), absent, Above) -
                                       reference.begin()));
  std::vector<RankKey> tail;
  index.Slice(reference.size() - 2, 10, tail);
  EXPECT_EQ(tail.size(), 2u);
}

}  // namespace
}  // namespace server
