#pragma once
/// Work the main thread hands off so that no frame waits for it: pictures and clip frames made from
/// their recipe ahead of their first draw. Where the platform can start a thread (the desktop) the task
/// runs on one of its own, which ends with the task; the browser page starts none, and the caller does
/// the work itself when it needs it.
///
/// A task outlives its caller (the thread is not joined): it holds, by shared ownership, everything it
/// touches, and reaches no game state and no service.
#include <functional>

namespace platform {

/// Starts `task` on a thread of its own; false, and nothing run, where no thread can start.
bool RunOnWorker(std::function<void()> task);

}  // namespace platform
