#pragma once
/// PcmRing: a fixed ring of PCM bytes between one writer (the thread that reads music from its file)
/// and one reader (the mixer, on SDL's audio thread). Neither side waits on the other or takes a lock:
/// the writer fills the free part ahead of the reader, and the reader takes what is there. The writer
/// marks the end of a sound that does not loop with Finish; the reader then plays what is left and
/// stops. The bytes are allocated once, at construction.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace backends::sdl {

class PcmRing {
 public:
  explicit PcmRing(std::size_t capacity) : bytes_(std::max<std::size_t>(capacity, 1)) {}
  PcmRing(const PcmRing&) = delete;
  PcmRing& operator=(const PcmRing&) = delete;

  std::size_t capacity() const { return bytes_.size(); }
  /// Bytes written and not read yet.
  std::size_t available() const {
    return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
  }

  /// Writer: the free bytes that follow the last written one without wrapping (empty when the ring is
  /// full). Fill a part of it, then Commit that part.
  std::span<std::uint8_t> Writable() {
    const std::size_t written = written_.load(std::memory_order_relaxed);
    const std::size_t free = capacity() - (written - read_.load(std::memory_order_acquire));
    const std::size_t at = written % capacity();
    return std::span<std::uint8_t>(bytes_).subspan(at, std::min(free, capacity() - at));
  }
  /// Writer: the first `n` bytes of Writable() hold samples now.
  void Commit(std::size_t n) {
    written_.store(written_.load(std::memory_order_relaxed) + n, std::memory_order_release);
  }
  /// Writer: nothing follows what was written.
  void Finish() { finished_.store(true, std::memory_order_release); }

  /// Reader: copies up to `n` bytes (a multiple of `unit`, so a frame is never split) into `out`;
  /// returns how many.
  std::size_t Read(std::uint8_t* out, std::size_t n, std::size_t unit = 1) {
    const std::size_t read = read_.load(std::memory_order_relaxed);
    std::size_t take = std::min(n, written_.load(std::memory_order_acquire) - read);
    take -= take % std::max<std::size_t>(unit, 1);
    const std::size_t at = read % capacity();
    const std::size_t first = std::min(take, capacity() - at);
    std::memcpy(out, bytes_.data() + at, first);
    std::memcpy(out + first, bytes_.data(), take - first);
    read_.store(read + take, std::memory_order_release);
    return take;
  }
  /// Reader: the writer finished and everything it wrote was read (less than `unit` bytes are left).
  bool Drained(std::size_t unit = 1) const {
    return finished_.load(std::memory_order_acquire) && available() < std::max<std::size_t>(unit, 1);
  }
  /// Reader: the mixer wanted more than there was (the writer fell behind); counted for the device.
  void NoteStarved() { starved_.fetch_add(1, std::memory_order_relaxed); }
  std::uint32_t starved() const { return starved_.load(std::memory_order_relaxed); }

 private:
  std::vector<std::uint8_t> bytes_;
  // Bytes ever written and ever read: the writer alone moves written_, the reader alone read_.
  std::atomic<std::size_t> written_{0}, read_{0};
  std::atomic<bool> finished_{false};
  std::atomic<std::uint32_t> starved_{0};
};

}  // namespace backends::sdl
