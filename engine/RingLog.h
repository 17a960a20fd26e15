#pragma once
/// RingLog: the last N entries of a record that a long run keeps in memory (what was played, what was
/// asked), so that a run of any length holds at most N of them. Pushing past N drops the oldest entry and
/// reuses its slot (a slot's strings keep their buffers), so a full log allocates nothing more. With
/// `reserve`, the room for all N is made at the first entry, so the log never allocates after it; without,
/// it grows as a vector does until it is full (for large N that a short run never fills).
/// Indexing and iteration go oldest first.
#include <cstddef>
#include <iterator>
#include <vector>

namespace engine {

template <class T>
class RingLog {
 public:
  explicit RingLog(std::size_t capacity, bool reserve = true)
      : capacity_(capacity > 0 ? capacity : 1), reserve_(reserve) {}

  void push_back(T value) {
    if (items_.size() < capacity_) {
      if (items_.empty() && reserve_) items_.reserve(capacity_);  // once, on the first entry
      items_.push_back(std::move(value));
      return;
    }
    items_[head_] = std::move(value);
    head_ = (head_ + 1) % capacity_;
    ++dropped_;
  }
  void clear() {
    items_.clear();
    head_ = 0;
  }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  std::size_t capacity() const { return capacity_; }
  /// Entries dropped so far to make room.
  std::size_t dropped() const { return dropped_; }
  /// The i-th entry, oldest first.
  const T& operator[](std::size_t i) const { return items_[(head_ + i) % items_.size()]; }
  const T& back() const { return (*this)[items_.size() - 1]; }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;
    const_iterator(const RingLog* log, std::size_t i) : log_(log), i_(i) {}
    reference operator*() const { return (*log_)[i_]; }
    pointer operator->() const { return &(*log_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }

   private:
    const RingLog* log_;
    std::size_t i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, items_.size()}; }

 private:
  std::size_t capacity_;
  bool reserve_;
  std::vector<T> items_;
  std::size_t head_ = 0;  // the oldest entry once the log is full
  std::size_t dropped_ = 0;
};

}  // namespace engine
