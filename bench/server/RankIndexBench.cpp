// The games server's rank index (server/RankIndex.h) beside an order-statistics tree (libstdc++'s
// policy-based red-black tree with subtree sizes) at 1,000,000 players: a rank, an around-me slice of
// 51 entries, and a new best (erase the old key, insert the new one); the heap each holds.
// Run A B A B by Google Benchmark's repetitions; compare the medians.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <random>
#include <vector>

#include "server/RankIndex.h"

namespace {

using server::RankKey;

// The tree takes its order as a type, so this wraps server::Above. Keys() sorts by the same
// function, so position 0 is the same key in the tree and in the sorted list.
struct ByRank {
  bool operator()(const RankKey& a, const RankKey& b) const { return server::Above(a, b); }
};
using Tree = __gnu_pbds::tree<RankKey, __gnu_pbds::null_type, ByRank, __gnu_pbds::rb_tree_tag,
                              __gnu_pbds::tree_order_statistics_node_update>;

constexpr std::size_t kPlayers = 1'000'000;

// Built once, on the first call, and shared by all benchmarks. The fixed seed gives every run the
// same data, and the ids 1 to 1,000,000 keep any two keys from being equal.
const std::vector<RankKey>& Keys() {
  static const std::vector<RankKey> keys = [] {
    std::mt19937_64 random(3);
    std::vector<RankKey> k;
    k.reserve(kPlayers);
    for (std::size_t p = 1; p <= kPlayers; ++p)
      k.push_back({static_cast<std::int64_t>(random() % 2'000'000),
                   static_cast<std::int64_t>(random() % 1'000'000'000), static_cast<server::PlayerId>(p)});
    std::sort(k.begin(), k.end(), server::Above);
    return k;
  }();
  return keys;
}

std::size_t HeapBytes() {
  return mallinfo2().uordblks;
}

void RankIndexRank(benchmark::State& state) {
  server::RankIndex index;
  const std::size_t before = HeapBytes();
  index.Load(Keys());
  state.counters["heap_MiB"] = static_cast<double>(HeapBytes() - before) / (1 << 20);
  std::mt19937 random(1);
  // random(1) starts the same sequence of players here as in TreeRank, so both sides answer the
  // same queries.
  for (auto _ : state) benchmark::DoNotOptimize(index.CountAbove(Keys()[random() % kPlayers]));
}

void TreeRank(benchmark::State& state) {
  const std::size_t before = HeapBytes();
  Tree tree;
  for (const auto& k : Keys()) tree.insert(k);
  state.counters["heap_MiB"] = static_cast<double>(HeapBytes() - before) / (1 << 20);
  std::mt19937 random(1);
  for (auto _ : state) benchmark::DoNotOptimize(tree.order_of_key(Keys()[random() % kPlayers]));
}

void RankIndexAround(benchmark::State& state) {
  server::RankIndex index;
  index.Load(Keys());
  std::mt19937 random(1);
  std::vector<RankKey> out;
  for (auto _ : state) {
    out.clear();
    const auto pos = index.CountAbove(Keys()[random() % kPlayers]);
    // Centres the slice on the player: position 1000 gives 975 to 1025. Near the top it starts at
    // 0 instead of going below it.
    index.Slice(pos > 25 ? pos - 25 : 0, 51, out);
    benchmark::DoNotOptimize(out.data());
  }
}

void TreeAround(benchmark::State& state) {
  Tree tree;
  for (const auto& k : Keys()) tree.insert(k);
  std::mt19937 random(1);
  std::vector<RankKey> out;
  for (auto _ : state) {
    out.clear();
    const auto pos = tree.order_of_key(Keys()[random() % kPlayers]);
    auto it = tree.find_by_order(pos > 25 ? pos - 25 : 0);
    // Near the bottom the tree runs out first: position 999,990 starts at 999,965 and yields 35
    // entries.
    for (int i = 0; i < 51 && it != tree.end(); ++i, ++it) out.push_back(*it);
    benchmark::DoNotOptimize(out.data());
  }
}

void RankIndexNewBest(benchmark::State& state) {
  server::RankIndex index;
  index.Load(Keys());
  // A copy of the shared keys that follows each player's present key, which the next erase of that
  // player has to match.
  std::vector<RankKey> current = Keys();
  std::mt19937 random(1);
  for (auto _ : state) {
    RankKey& k = current[random() % kPlayers];
    // The erase must come before the score changes, since `k` is still the stored key only until
    // then.
    index.Erase(k);
    k.score += 1 + random() % 1000;
    index.Insert(k);
  }
}

// The same steps and random sequence as RankIndexNewBest. A key cannot be changed inside the tree,
// as its place depends on the score, so a new best is an erase and an insert.
void TreeNewBest(benchmark::State& state) {
  Tree tree;
  for (const auto& k : Keys()) tree.insert(k);
  std::vector<RankKey> current = Keys();
  std::mt19937 random(1);
  for (auto _ : state) {
    RankKey& k = current[random() % kPlayers];
    tree.erase(k);
    k.score += 1 + random() % 1000;
    tree.insert(k);
  }
}

// Each benchmark runs three times and prints only the aggregates, the median among them.
BENCHMARK(RankIndexRank)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(TreeRank)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(RankIndexAround)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(TreeAround)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(RankIndexNewBest)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(TreeNewBest)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
