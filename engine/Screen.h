#pragma once
/// The screen of the current runtime: its size in pixels, the safe area, its density and the
/// sleep setting. The app (or a backend, or a test) sets them; game code reads them.
///
/// The values live in a ScreenModule of the runtime, so each Runtime has its own screen. Reading
/// without one (or without a runtime) gives the defaults: 1080x1920 pixels, the whole screen as
/// safe area, dpi 0 (unknown), sleepTimeout SleepTimeout::SystemSetting. Writing through `Screen::`
/// installs the module in the current runtime when it has none.
///
/// The safe area follows the screen (the whole screen) until one is set explicitly; a set area is
/// kept, clipped to the screen, across resizes. Pixels: origin at the lower-left corner, y up.
#include <cstdint>

#include "engine/Math.h"
#include "engine/Runtime.h"

namespace engine {

namespace SleepTimeout {
inline constexpr int NeverSleep = -1;     ///< keep the display on
inline constexpr int SystemSetting = -2;  ///< the device's own setting
}  // namespace SleepTimeout

class ScreenModule : public Module {
 public:
  static constexpr int kDefaultWidth = 1080;
  static constexpr int kDefaultHeight = 1920;
  ScreenModule();
  ~ScreenModule() override;

  int width() const { return width_; }
  int height() const { return height_; }
  /// Resizes; sizes below 1 pixel are refused with an error line.
  void SetSize(int width, int height);
  Rect safeArea() const { return safeArea_; }
  /// Sets the safe area (clipped to the screen); it is then kept across resizes.
  void SetSafeArea(Rect area);
  /// Forgets an explicit safe area: it follows the whole screen again.
  void ResetSafeArea();
  float dpi() const { return dpi_; }
  void SetDpi(float dpi) { dpi_ = dpi > 0 ? dpi : 0; }
  int sleepTimeout() const { return sleepTimeout_; }
  /// Seconds before the display dims, or SleepTimeout::NeverSleep / SystemSetting.
  void sleepTimeout(int value) { sleepTimeout_ = value; }
  /// Bumped by every change of size or safe area, so that layouts can tell they are stale.
  std::uint64_t version() const { return version_; }

  /// The screen of that runtime: its module, or the defaults when it has none (or runtime is null).
  static const ScreenModule& Of(const Runtime* runtime);

 private:
  static Rect Clip(Rect area, int width, int height);
  int width_ = kDefaultWidth;
  int height_ = kDefaultHeight;
  Rect safeArea_{0, 0, kDefaultWidth, kDefaultHeight};
  bool safeAreaSet_ = false;
  float dpi_ = 0;
  int sleepTimeout_ = SleepTimeout::SystemSetting;
  std::uint64_t version_ = 0;
};

/// Adds the screen module to the runtime, or returns the one it has.
ScreenModule& InstallScreen(Runtime& runtime);

/// The current runtime's screen (see the top of this file).
namespace Screen {
int width();
int height();
Rect safeArea();
float dpi();
int sleepTimeout();
void sleepTimeout(int value);
void SetSize(int width, int height);
void SetSafeArea(Rect area);
void SetDpi(float dpi);
/// 0 without a runtime or module; otherwise the module's version().
std::uint64_t version();
}  // namespace Screen

}  // namespace engine
