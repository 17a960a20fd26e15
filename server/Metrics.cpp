/*
 * Counts answered requests per route and renders the totals as Prometheus text. Count adds each
 * request to one status slot, one latency bucket and the route's time sum; Text reads those same
 * atomics later and turns the separate buckets into the cumulative ones the format wants. Nothing
 * is locked, so a text made while requests are being counted may show one in some figures and not
 * yet in others.
 */
#include "server/Metrics.h"

#include <cstdio>

namespace server {

void Metrics::Count(Route route, int status, double seconds) {
  PerRoute& r = routes_[static_cast<std::size_t>(route)];
  std::size_t s = 0;
  while (s + 1 < kStatuses.size() && kStatuses[s] != status) ++s;  // the last slot: any other status
  // Relaxed order is enough: each counter is a total of its own, and no other data is published
  // through it.
  r.byStatus[s].fetch_add(1, std::memory_order_relaxed);
  // Finds the first bound not below the time: 0.003 s goes to slot 3 (0.005), and a time equal to
  // a bound belongs to it, as `le` means. Above 2.5 s, b ends at 12, the extra slot.
  std::size_t b = 0;
  while (b < kBuckets.size() && seconds > kBuckets[b]) ++b;
  r.buckets[b].fetch_add(1, std::memory_order_relaxed);
  // Whole microseconds, so the sum can be an integer atomic; 0.25 s adds 250000.
  r.micros.fetch_add(static_cast<std::uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

std::string Metrics::Text(const std::vector<Gauge>& storage) const {
  std::string out;
  // Shared by all the lines below. snprintf cuts what does not fit, so route labels must stay
  // short; the sum and count lines carry the label twice in one call.
  char line[256];
  out +=
      "# HELP ringguard_requests_total Requests answered, by route and status.\n"
      "# TYPE ringguard_requests_total counter\n";
  for (int i = 0; i < kRouteCount; ++i) {
    const std::string label(RouteLabel(static_cast<Route>(i)));
    for (std::size_t s = 0; s < kStatuses.size(); ++s) {
      const auto n = routes_[i].byStatus[s].load(std::memory_order_relaxed);
      // Pairs that never occurred are left out, which keeps the text short.
      if (n == 0) continue;
      const std::string status = kStatuses[s] == 0 ? "other" : std::to_string(kStatuses[s]);
      std::snprintf(line, sizeof line, "ringguard_requests_total{route=\"%s\",status=\"%s\"} %llu\n",
                    label.c_str(), status.c_str(), static_cast<unsigned long long>(n));
      out += line;
    }
  }
  out +=
      "# HELP ringguard_request_seconds Time from a request's last byte to its answer, by route.\n"
      "# TYPE ringguard_request_seconds histogram\n";
  for (int i = 0; i < kRouteCount; ++i) {
    const std::string label(RouteLabel(static_cast<Route>(i)));
    // Count raises a single slot per request, while a Prometheus bucket includes all the faster
    // ones: slots 2, 3, 1 come out as 2, 5, 6.
    std::uint64_t cumulative = 0;
    for (std::size_t b = 0; b <= kBuckets.size(); ++b) {
      cumulative += routes_[i].buckets[b].load(std::memory_order_relaxed);
      if (b < kBuckets.size()) {
        std::snprintf(line, sizeof line, "ringguard_request_seconds_bucket{route=\"%s\",le=\"%g\"} %llu\n",
                      label.c_str(), kBuckets[b], static_cast<unsigned long long>(cumulative));
      } else {
        std::snprintf(line, sizeof line, "ringguard_request_seconds_bucket{route=\"%s\",le=\"+Inf\"} %llu\n",
                      label.c_str(), static_cast<unsigned long long>(cumulative));
      }
      out += line;
    }
    // The count is the running total, not another read, so it equals the +Inf bucket even while
    // requests are being counted.
    std::snprintf(line, sizeof line,
                  "ringguard_request_seconds_sum{route=\"%s\"} "
                  "%.6f\nringguard_request_seconds_count{route=\"%s\"} %llu\n",
                  label.c_str(), static_cast<double>(routes_[i].micros.load()) / 1e6, label.c_str(),
                  static_cast<unsigned long long>(cumulative));
    out += line;
  }
  // Writes one figure without labels, adding the full stop to the help text itself.
  auto gauge = [&](const std::string& name, const std::string& help, double value, const char* type) {
    out += "# HELP " + name + " " + help + ".\n# TYPE " + name + " " + type + "\n";
    std::snprintf(line, sizeof line, "%s %.17g\n", name.c_str(), value);
    out += line;
  };
  gauge("ringguard_open_connections", "Connections open now", static_cast<double>(connections.load()),
        "gauge");
  gauge("ringguard_refused_connections_total", "Connections refused at the limit",
        static_cast<double>(refusedConnections.load()), "counter");
  gauge("ringguard_requests_in_flight", "Requests read and not yet answered",
        static_cast<double>(inFlight.load()), "gauge");
  // The storage's figures carry no type, so the name decides: the suffix "_total" marks a counter.
  for (const Gauge& g : storage)
    gauge(g.name, g.help, g.value, g.name.ends_with("_total") ? "counter" : "gauge");
  return out;
}

}  // namespace server
