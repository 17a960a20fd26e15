#pragma once
/// PNG files of RGBA pictures (screenshots), through the platform's PNG encoder.
#include <string>

#include "engine/render/Pictures.h"

namespace backends::sdl {

/// Writes `image` (RGBA, top row first) to `path` as PNG. False, with the reason in `error`, when the
/// picture is empty or the file cannot be written.
bool WritePng(const engine::Image& image, const std::string& path, std::string& error);

}  // namespace backends::sdl
