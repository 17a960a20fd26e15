#pragma once
/// ScreenCapture: how the foundation reads the pixels of the frame last drawn. A renderer backend
/// installs its capture at start-up; without one, the headless capture answers.
///
/// Headless runs draw nothing, so the headless capture gives a picture of the screen's size
/// (engine::Screen) filled with the clear colour (the main camera's background, black without a
/// camera) and logs one line saying that nothing is drawn headless.
/// Main loop only, after the frame has been drawn (the end of the frame).
#include <functional>
#include <string>

#include "foundation/Texture2D.h"

namespace engine {
struct Image;
}

namespace rg {

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  /// The last drawn frame: RGB24, the screen's width and height, rows bottom-up.
  virtual Texture2D ReadScreen() = 0;
};

class HeadlessScreenCapture final : public ScreenCapture {
 public:
  Texture2D ReadScreen() override;
};

/// A capture through a function of the renderer that reads the last frame as an engine picture
/// (RGBA, top row first) and returns false, with a reason, when it cannot. A failed read is logged as
/// an error and answered like the headless capture (the clear colour), so a screenshot always arrives:
///   rg::CallbackScreenCapture capture([&](engine::Image& out, std::string& error) {
///     return backend->CaptureFrame(out, error);
///   });
///   rg::InstallScreenCapture(&capture);
class CallbackScreenCapture final : public ScreenCapture {
 public:
  using ReadFrame = std::function<bool(engine::Image& out, std::string& error)>;
  explicit CallbackScreenCapture(ReadFrame read) : read_(std::move(read)) {}
  Texture2D ReadScreen() override;

 private:
  ReadFrame read_;
};

/// Installs the capture used from now on (not owned; it must outlive its installation); nullptr
/// returns to the headless capture.
void InstallScreenCapture(ScreenCapture* capture);
/// The installed capture, or the headless one.
ScreenCapture& CurrentScreenCapture();

}  // namespace rg
