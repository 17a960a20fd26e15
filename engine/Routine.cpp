#include "engine/Routine.h"

#include <exception>
#include <string>

#include "engine/Debug.h"

namespace engine {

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
