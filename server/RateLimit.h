#pragma once
/// Token buckets: each key (an address, a player) may make `rate` requests a second on average and
/// 2 x `rate` at once. Sharded by key so that io threads rarely meet on a lock; a bucket that has filled
/// up again is forgotten when its shard grows, so a flood of new keys cannot grow memory for long.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimit {
 public:
  /// rate 0: no limit.
  explicit RateLimit(double rate) : rate_(rate), burst_(rate * 2) {}
  /// Takes one token at `nowSeconds`. 0 when it was there; else how many whole seconds until one is
  /// (at least 1), for Retry-After.
  int Take(const std::string& key, double nowSeconds);

 private:
  struct Bucket {
    double tokens = 0;
    double at = 0;
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
  };
  static constexpr std::size_t kShards = 16, kShardKeys = 1 << 14;
  double rate_, burst_;
  std::array<Shard, kShards> shards_;
};

}  // namespace server
