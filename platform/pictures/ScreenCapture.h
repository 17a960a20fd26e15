#pragma once
/// ScreenCapture: how the toolbox reads the pixels of the frame last drawn (platform::Services::capture).
///
/// The app installs a BackendScreenCapture over a backend that draws; without one installed (headless
/// runs, plain tests), ReadClearColourFrame answers: a picture of the screen's size (engine::Screen)
/// filled with the clear colour (the main camera's background, black without a camera), with one log
/// line saying that nothing is drawn headless.
/// Main loop only, after the frame has been drawn (the end of the frame).
#include <string>

#include "engine/render/Pictures.h"

namespace engine {
class Backend;
}

namespace platform {

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  /// The last drawn frame: RGBA, top row first, opaque. Always gives a picture of the screen's size:
  /// a read that fails is logged as an error and answered with the clear colour.
  virtual engine::Image ReadFrame() = 0;
};

/// Reads the frames that the backend draws (engine::Backend::CaptureFrame).
class BackendScreenCapture final : public ScreenCapture {
 public:
  explicit BackendScreenCapture(engine::Backend& backend) : backend_(backend) {}
  engine::Image ReadFrame() override;

 private:
  engine::Backend& backend_;
};

/// The screen's size in the clear colour of the main camera, and the headless log line.
engine::Image ReadClearColourFrame();

}  // namespace platform
