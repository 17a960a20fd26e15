#include "engine/Routine.h"

#include <array>
#include <exception>
#include <mutex>
#include <new>
#include <string>

#include "engine/Debug.h"

namespace engine {
namespace {

// Ended routines' frames, one free list per frame size (each routine function has one), linked through
// the frames themselves, so that keeping a frame allocates nothing. A game has a few dozen routine
// functions; sizes past the table's room are freed as usual.
class FramePool {
 public:
  void* Take(std::size_t size) {
    std::lock_guard lock(mutex_);
    List* list = Find(size);
    if (list == nullptr || list->head == nullptr) return nullptr;
    void* frame = list->head;
    list->head = *static_cast<void**>(frame);
    return frame;
  }
  bool Keep(void* frame, std::size_t size) {
    std::lock_guard lock(mutex_);
    List* list = Find(size);
    if (list == nullptr) return false;
    *static_cast<void**>(frame) = list->head;
    list->head = frame;
    return true;
  }

 private:
  struct List {
    std::size_t size = 0;  // 0: unused
    void* head = nullptr;
  };
  List* Find(std::size_t size) {
    for (List& list : lists_) {
      if (list.size == size) return &list;
      if (list.size == 0) {
        list.size = size;
        return &list;
      }
    }
    return nullptr;
  }
  std::mutex mutex_;  // a runtime per thread is allowed; frames may end on another thread than began
  std::array<List, 64> lists_{};
};

// Never destroyed: a routine may end while the process's statics are being torn down.
FramePool& Frames() {
  static FramePool* const pool = new FramePool;
  return *pool;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  if (size >= sizeof(void*)) {
    if (void* frame = Frames().Take(size)) return frame;
  }
  return ::operator new(size);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  if (size >= sizeof(void*) && Frames().Keep(frame, size)) return;
  ::operator delete(frame);
}

// An exception thrown out of a routine ends that routine only; the frame goes on.
void Routine::promise_type::unhandled_exception() {
  wait = WaitKind::None;
  try {
    std::rethrow_exception(std::current_exception());
  } catch (const std::exception& e) {
    Debug::LogError(std::string("A timed routine ended with an error: ") + e.what());
  } catch (...) {
    Debug::LogError("A timed routine ended with an unknown error");
  }
}

}  // namespace engine
