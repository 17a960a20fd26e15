#pragma once
// The latencies of one phase of the load: every answer's time in microseconds, kept per thread without
// locks and merged at the phase's end into throughput and percentiles.
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace loadgen {

struct Latency {
  std::vector<std::uint32_t> micros;      ///< one per answer with a 2xx status
  std::map<int, std::uint64_t> failures;  ///< status (0: a broken connection) -> count

  void Merge(const Latency& other) {
    micros.insert(micros.end(), other.micros.begin(), other.micros.end());
    for (const auto& [status, n] : other.failures) failures[status] += n;
  }
  /// The p-th percentile (0..100) in milliseconds; sorts in place. 0 with no samples.
  double PercentileMs(double p) {
    if (micros.empty()) return 0.0;
    std::sort(micros.begin(), micros.end());
    const std::size_t i = std::min(micros.size() - 1, static_cast<std::size_t>(p / 100.0 * micros.size()));
    return micros[i] / 1000.0;
  }
};

}  // namespace loadgen
