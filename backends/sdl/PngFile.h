#pragma once
/// PNG files of RGBA pictures: screenshots written, and the game's own generated pictures read back
/// (the window icon), through the platform's PNG encoder and decoder.
#include <string>

#include "engine/render/Pictures.h"

namespace backends::sdl {

/// Writes `image` (RGBA, top row first) to `path` as PNG. False, with the reason in `error`, when the
/// picture is empty or the file cannot be written.
bool WritePng(const engine::Image& image, const std::string& path, std::string& error);

/// The largest side ReadPng accepts, in pixels.
inline constexpr int kMaxReadPngSide = 1024;

/// Reads a PNG into RGBA pixels, top row first. False, with the reason (naming the file) in `error`,
/// when it cannot be read, is not a picture, or is larger than kMaxReadPngSide on a side.
bool ReadPng(const std::string& path, engine::Image& out, std::string& error);

}  // namespace backends::sdl
