/*
 * Answers a capture with the backend's own frame or, failing that, a flat picture in the clear
 * colour. ReadFrame accepts the backend's frame when its byte count fits its size. A refusal or a
 * mismatch is logged and passed to ReadClearColourFrame, which needs no drawn frame.
 */
#include "platform/pictures/ScreenCapture.h"

#include <algorithm>
#include <cmath>

#include "engine/Debug.h"
#include "engine/MainLoop.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"

namespace platform {

namespace {

std::uint8_t Channel(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

engine::Image ReadClearColourFrame() {
  engine::Color clear = engine::Color::black();
  if (engine::Runtime* rt = engine::Runtime::CurrentOrNull())
    if (engine::Camera* camera = engine::Camera::main(*rt)) clear = camera->backgroundColor;
  engine::Image frame;
  frame.width = std::max(0, engine::Screen::width());
  frame.height = std::max(0, engine::Screen::height());
  // Alpha is fixed at 255 whatever the camera's colour holds, because a capture is opaque.
  const std::uint8_t pixel[4] = {Channel(clear.r), Channel(clear.g), Channel(clear.b), 255};
  frame.rgba.resize(static_cast<std::size_t>(frame.width) * frame.height * 4);
  for (std::size_t i = 0; i < frame.rgba.size(); i += 4) std::copy(pixel, pixel + 4, frame.rgba.begin() + i);
  engine::Debug::Log(
      "Screen capture: nothing is drawn in a headless run, so the picture holds only the clear colour");
  return frame;
}

engine::Image BackendScreenCapture::ReadFrame() {
  engine::Image frame;
  // This text is logged if the backend refuses without setting a reason.
  std::string error = "no frame reader";
  if (backend_.CaptureFrame(frame, error)) {
    if (frame.width >= 0 && frame.height >= 0 &&
        frame.rgba.size() == static_cast<std::size_t>(frame.width) * frame.height * 4)
      return frame;
    error = "the frame read holds " + std::to_string(frame.rgba.size()) + " bytes for " +
            std::to_string(frame.width) + "x" + std::to_string(frame.height) + " pixels";
  }
  engine::Debug::LogError("Screen capture failed: " + error + "; using the clear colour instead");
  return ReadClearColourFrame();
}

}  // namespace platform
