#pragma once
/// Timed routines: C++20 coroutines that a component runs over several frames.
///
///   engine::Routine GameManager::MoveBullet() {
///     while (true) {
///       co_await engine::WaitForSeconds(0.2f);   // game seconds
///       ...
///     }
///   }
///
/// A routine is started through its component (Component::StartCoroutine), usually by the name under
/// which it was registered. Its first step runs inside the starting call, up to its first co_await.
/// Afterwards the engine resumes it in the frame's routine phase (WaitForSeconds, NextFrame) or at the
/// end of the frame (WaitForEndOfFrame). A routine ends when it returns, when it is stopped by name,
/// or when its object is deactivated or destroyed. It never resumes in the frame in which it waited.
///
/// A routine's frame comes from the heap the first time only: an ended routine leaves its frame for
/// the next routine of the same frame size, so a message or a power-up's countdown started in play
/// allocates nothing.
#include <cstddef>
#include <utility>
#include "engine/compat/Coroutine.h"

namespace engine {

enum class WaitKind { None, Seconds, NextFrame, EndOfFrame };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    float seconds = 0;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    /// A frame an ended routine of that size left, or a new one.
    static void* operator new(std::size_t size);
    /// Keeps the frame for the next routine of its size.
    static void operator delete(void* frame, std::size_t size) noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  /// Hands the coroutine over to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_{};
};

/// Suspends the routine for `seconds` of game time.
struct WaitForSeconds {
  float seconds;
  explicit WaitForSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = WaitKind::Seconds;
    h.promise().seconds = seconds;
  }
  void await_resume() const noexcept {}
};

/// Suspends the routine until the next frame's routine phase.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = WaitKind::NextFrame; }
  void await_resume() const noexcept {}
};

/// Suspends the routine until the end of the current frame (after drawing).
struct WaitForEndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = WaitKind::EndOfFrame; }
  void await_resume() const noexcept {}
};

}  // namespace engine
