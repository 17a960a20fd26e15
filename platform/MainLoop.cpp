// The queue is an ordered map keyed by (due time, sequence). Pump takes the due entries out under the
// lock, then runs them without it, so a callback may post again (from this or any thread) freely.
// Entries queued while the callbacks run are not in the batch taken out, so they wait for the next Pump.
#include "platform/MainLoop.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "engine/Debug.h"

namespace platform {

void MainLoop::Post(Callback fn) {
  if (!fn) {
    return;
  }
  std::lock_guard lock(mutex_);
  // Due "now": never later than the next Pump, since Pump's time never goes below now_.
  queue_.emplace(Key{now_, nextSeq_++}, std::move(fn));
}

void MainLoop::PostAt(double gameTime, Callback fn) {
  if (!fn) {
    return;
  }
  std::lock_guard lock(mutex_);
  // A NaN key would break the map's ordering; such a timer is simply due now.
  if (std::isnan(gameTime)) {
    gameTime = now_;
  }
  queue_.emplace(Key{gameTime, nextSeq_++}, std::move(fn));
}

void MainLoop::Pump(double gameTime) {
  std::vector<Callback> due;
  {
    std::lock_guard lock(mutex_);
    now_ = std::max(now_, gameTime);
    auto it = queue_.begin();
    for (; it != queue_.end() && it->first.first <= now_; ++it) {
      due.push_back(std::move(it->second));
    }
    queue_.erase(queue_.begin(), it);
    ran_ += due.size();
  }
  for (Callback& fn : due) {
    try {
      fn();
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("A main-loop callback failed: ") + e.what());
    } catch (...) {
      engine::Debug::LogError("A main-loop callback failed with an unknown exception.");
    }
  }
}

double MainLoop::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::uint64_t MainLoop::Ran() const {
  std::lock_guard lock(mutex_);
  return ran_;
}

std::size_t MainLoop::Pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace platform
