#pragma once
/// The intro clip's frames, drawn by code: sparks stream in from the dark and gather into the neon ring,
/// which flashes and settles. The title text is laid over it by the text renderer.
#include "engine/render/Pictures.h"

namespace rg {

inline constexpr int kIntroFps = 30;
inline constexpr int kIntroFrameCount = 75;  ///< 2.5 s at kIntroFps

/// Frame `frame` (0 .. kIntroFrameCount-1; clamped) at `width` x `height` pixels (each at least 1).
/// Deterministic: the same arguments give the same pixels.
engine::Image MakeIntroFrame(int frame, int width, int height);

}  // namespace rg
