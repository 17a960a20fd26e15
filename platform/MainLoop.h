#pragma once
/// The main loop's queue of callbacks: how the platform clients answer on the main thread.
///
/// Every answer of a platform client (games service, adverts) is a callback handed to this queue and
/// run by Pump, never inside the request that asked for it. The app calls Pump once per frame with the
/// frame's game time, before the frame's own work, so answers arrive where game code may act on them.
///
/// Order: entries run by due time, and entries with the same due time in the order they were queued.
/// Post queues for the next Pump; PostAt queues for the first Pump whose game time has reached the
/// given time. An entry queued while a Pump runs waits for the next Pump, even when it is already due:
/// a callback that posts again cannot keep one Pump busy for ever.
///
/// Threads: Post and PostAt may be called from any thread; Pump and the callbacks run on the thread
/// that pumps (the main loop). A callback that throws is logged as an error and the rest still run.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace platform {

class MainLoop {
 public:
  using Callback = std::function<void()>;

  /// Runs fn at the next Pump. Thread-safe.
  void Post(Callback fn);
  /// Runs fn at the first Pump whose game time is at or after gameTime (seconds). Thread-safe.
  void PostAt(double gameTime, Callback fn);
  /// Runs every entry that is due at gameTime and was queued before this call, in order.
  /// Game time never goes back: a smaller value than the last one counts as the last one.
  void Pump(double gameTime);

  /// The game time of the latest Pump (0 before the first): the clock that timers are set against.
  double Now() const;
  /// The number of queued entries, due or not.
  std::size_t Pending() const;
  /// The number of entries run so far (a frame that answered nothing leaves it as it was).
  std::uint64_t Ran() const;

 private:
  // Key: due time, then a sequence number that keeps same-time entries first in, first out.
  using Key = std::pair<double, std::uint64_t>;

  mutable std::mutex mutex_;
  std::map<Key, Callback> queue_;
  std::uint64_t nextSeq_ = 0;
  std::uint64_t ran_ = 0;
  double now_ = 0.0;
};

}  // namespace platform
