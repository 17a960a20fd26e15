/*
 * Refills a key's bucket from the time passed since its last request, under its shard's lock, then
 * spends a token or returns the wait.
 */
#include "server/RateLimit.h"

#include <cmath>
#include <functional>

namespace server {

int RateLimit::Take(const std::string& key, double now) {
  if (rate_ <= 0) return 0;
  Shard& shard = shards_[std::hash<std::string>{}(key) % kShards];
  std::lock_guard lock(shard.mutex);
  if (shard.buckets.size() >= kShardKeys) {
    // A bucket that would be full by now equals a fresh one, so dropping it changes no answer.
    std::erase_if(shard.buckets,
                  [&](const auto& kv) { return kv.second.tokens + (now - kv.second.at) * rate_ >= burst_; });
  }
  auto [it, fresh] = shard.buckets.try_emplace(key, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!fresh) {
    b.tokens = std::min(burst_, b.tokens + std::max(0.0, now - b.at) * rate_);
    b.at = now;
  }
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return 0;
  }
  return std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / rate_)));
}

}  // namespace server
