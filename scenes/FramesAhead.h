#pragma once
/// A clip's frames made ahead of the player on a worker (platform/Worker.h), so that a frame that
/// moves on to the next picture of the clip finds it made instead of drawing it. MadeAhead wraps a
/// clip's generator: its first call makes that frame itself and starts the worker on the next ones,
/// never more than `ahead` frames beyond the one asked for last (a few frames' pixels are held, not the
/// clip's). A frame asked for is taken when made, waited for while the worker makes it, and made by the
/// caller when the worker has not come to it (a skip ahead); the pixels are the generator's either way.
/// Where no worker can start, every frame is made by the caller as before. The worker ends when the
/// last copy of the returned generator goes (the clip's player is gone), after the frame it makes.
#include <functional>

#include "engine/video/VideoPlayer.h"

namespace rg {

using ClipGenerator = std::function<void(int index, engine::VideoFrame& out)>;

/// `make` must draw from the index alone (it runs on the worker): the clip's recipe, no game state.
ClipGenerator MadeAhead(int frameCount, ClipGenerator make, int ahead = 3);

}  // namespace rg
