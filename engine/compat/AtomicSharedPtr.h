#pragma once
/// A shared_ptr that threads read and replace safely: what std::atomic<std::shared_ptr<T>> offers,
/// for standard libraries that lack that specialisation (libc++ 14, the web build's).
///
/// load, store and compare_exchange behave as the standard's; a short lock guards the pointer, and a
/// replaced value is released after the lock, so its destructor never runs under it.
#include <memory>
#include <mutex>
#include <utility>

namespace engine::compat {

template <class T>
class AtomicSharedPtr {
 public:
  AtomicSharedPtr() = default;
  AtomicSharedPtr(std::shared_ptr<T> value) : value_(std::move(value)) {}  // NOLINT: as std::atomic's
  AtomicSharedPtr(const AtomicSharedPtr&) = delete;
  AtomicSharedPtr& operator=(const AtomicSharedPtr&) = delete;

  std::shared_ptr<T> load() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

  void store(std::shared_ptr<T> desired) {
    {
      std::lock_guard lock(mutex_);
      value_.swap(desired);
    }
    // `desired` now holds the old value and is released here, outside the lock.
  }

  /// Replaces the value with `desired` if it still is `expected` (the same pointer and owner); otherwise
  /// copies the current value into `expected`. True when replaced.
  bool compare_exchange_strong(std::shared_ptr<T>& expected, std::shared_ptr<T> desired) {
    std::shared_ptr<T> old;
    std::lock_guard lock(mutex_);
    if (value_ == expected && !value_.owner_before(expected) && !expected.owner_before(value_)) {
      old = std::exchange(value_, std::move(desired));
      return true;
    }
    expected = value_;
    return false;
  }
  bool compare_exchange_weak(std::shared_ptr<T>& expected, std::shared_ptr<T> desired) {
    return compare_exchange_strong(expected, std::move(desired));
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<T> value_;
};

}  // namespace engine::compat
