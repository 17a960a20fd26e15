/*
 * Supplies the screen's pixels through whichever capture is installed. CurrentScreenCapture picks
 * the installed one or a static headless one, and the callback capture itself falls back to a
 * headless picture when its reader fails, so callers get a texture either way.
 */
#include "foundation/ScreenCapture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/Debug.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Pictures.h"

namespace rg {

namespace {

// Does not own the capture; null means that none is installed.
std::atomic<ScreenCapture*> gCapture{nullptr};

std::uint8_t Channel(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

Texture2D HeadlessScreenCapture::ReadScreen() {
  engine::Color clear = engine::Color::black();
  if (engine::Runtime* rt = engine::Runtime::CurrentOrNull())
    if (engine::Camera* camera = engine::Camera::main(*rt)) clear = camera->backgroundColor;
  Texture2D screen(engine::Screen::width(), engine::Screen::height(), TextureFormat::RGB24);
  screen.Fill({Channel(clear.r), Channel(clear.g), Channel(clear.b), 255});
  engine::Debug::Log(
      "Screen capture: nothing is drawn in a headless run, so the picture holds only the clear colour");
  return screen;
}

Texture2D CallbackScreenCapture::ReadScreen() {
  engine::Image frame;
  // This reason is logged when read_ is empty; a reader that fails can replace it.
  std::string error = "no frame reader";
  if (read_ && read_(frame, error)) return Texture2D::FromImage(frame, TextureFormat::RGB24);
  engine::Debug::LogError("Screen capture failed: " + error + "; using the clear colour instead");
  HeadlessScreenCapture headless;
  return headless.ReadScreen();
}

void InstallScreenCapture(ScreenCapture* capture) {
  gCapture.store(capture);
}

ScreenCapture& CurrentScreenCapture() {
  static HeadlessScreenCapture headless;
  ScreenCapture* installed = gCapture.load();
  return installed ? *installed : headless;
}

}  // namespace rg
