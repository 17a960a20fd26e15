#pragma once
/// Who calls the app's frames: the platform's way of running a main loop.
///
/// Desktop: a loop in this call runs `frame` until it returns false, then `finished`, and returns.
/// Web: the browser calls `frame` once per animation frame; this call returns at once and the page
/// keeps running; after the frame that returns false no frame runs again and `finished` is called.
/// Either way `finished` runs exactly once, after the last frame, on the main thread.
#include <functional>

namespace platform {

/// How often the web's animation frames call `frame`: once each for a game that is shown, or as many
/// times as fit in a few milliseconds for one that is not (headless: no picture to wait for).
enum class FramePace { Shown, Unshown };

void DriveFrames(std::function<bool()> frame, std::function<void()> finished,
                 FramePace pace = FramePace::Shown);

/// Whether DriveFrames returns before the last frame (the web): the caller must then keep whatever the
/// frames use alive beyond its own scope.
bool FramesOutliveTheCaller();

}  // namespace platform
