#pragma once
/// The intro scene, first in the scene list: the surviving managers, then a short clip drawn by code
/// (sparks gathering into the ring, with the title shown at the ring's flash). When the clip ends, or at
/// a tap anywhere, the scene that follows the intro in the scene list (the game) is loaded.
#include "engine/Runtime.h"
#include "engine/video/VideoPlayer.h"

namespace rg {

void BuildIntroScene(engine::Runtime& rt);

/// The intro clip with frames of `width` x `height` pixels (each at least 1).
engine::VideoClip IntroClip(int width, int height);

}  // namespace rg
