#pragma once
/// The figures of /metrics: requests by route and status, a latency histogram per route, open
/// connections. Counting is lock-free; the text is made on request in Prometheus' text format.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "server/Api.h"
#include "server/Storage.h"

namespace server {

class Metrics {
 public:
  void Count(Route route, int status, double seconds);
  std::atomic<std::int64_t> connections{0};
  std::atomic<std::uint64_t> refusedConnections{0};
  std::atomic<std::int64_t> inFlight{0};

  /// The text, with the storage's gauges appended.
  std::string Text(const std::vector<Gauge>& storage) const;

 private:
  static constexpr std::array<int, 17> kStatuses = {200, 201, 400, 401, 404, 405, 408, 409, 413,
                                                    414, 422, 429, 431, 500, 503, 505, 0};
  static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.002, 0.005, 0.01, 0.02,
                                                      0.05,   0.1,   0.25,  0.5,   1,    2.5};
  struct PerRoute {
    std::array<std::atomic<std::uint64_t>, kStatuses.size()> byStatus{};
    std::array<std::atomic<std::uint64_t>, kBuckets.size() + 1> buckets{};
    std::atomic<std::uint64_t> micros{0};
  };
  std::array<PerRoute, kRouteCount> routes_{};
};

}  // namespace server
