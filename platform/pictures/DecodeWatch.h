#pragma once
// The decoders' check of DecodeLimits at each of their steps (a read, a row, a scan): a few
// nanoseconds, so a decoding stops within a step of its cancellation or of its time running out.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "platform/pictures/PictureCodec.h"

namespace platform {

class DecodeWatch {
 public:
  explicit DecodeWatch(const DecodeLimits& limits)
      : limits_(limits),
        deadline_(std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(std::clamp(limits.seconds, 0.0, 1e6)))) {
    std::snprintf(late_, sizeof late_, "picture decoding took longer than %g s", limits.seconds);
  }

  /// Why the decoding must stop now, or nullptr to go on.
  const char* Stop() const {
    if (limits_.cancelled && limits_.cancelled->load(std::memory_order_relaxed))
      return "picture decoding cancelled";
    if (std::chrono::steady_clock::now() >= deadline_) return late_;
    return nullptr;
  }

 private:
  DecodeLimits limits_;
  std::chrono::steady_clock::time_point deadline_;
  char late_[64];
};

/// Runs grow(context), which makes room for the pixels: false when memory ran out. A decoder's function
/// that calls setjmp calls this instead of catching std::bad_alloc itself: the browser build's
/// exceptions and setjmp may not meet in one function, so this one is never inlined.
bool MadeRoom(void (*grow)(void* context), void* context) noexcept;

}  // namespace platform
