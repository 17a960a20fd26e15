// The window as a desktop app: its remembered placement fitted to the displays, the screen saver held
// off only on request and never while suspended, the window icon's file, and the refusal of a window
// that no display would show.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "backends/sdl/PngFile.h"
#include "backends/sdl/SdlBackend.h"
#include "backends/sdl/WindowPlacement.h"
#include "engine/Input.h"
#include "engine/Runtime.h"
#include "support/TempDirectory.h"

namespace sdltest {
namespace {

using backends::sdl::DisplayArea;
using backends::sdl::FitPlacement;
using backends::sdl::SdlBackend;
using backends::sdl::SdlMode;
using backends::sdl::WindowPlacement;

// Covers where a desktop window opens and what it does to the rest of the desktop. The fitting
// rule is a plain function tested with a table of placements and displays, while the fixture opens
// real windows on SDL's offscreen driver, chosen through environment variables that must be set
// before the backend is created. The tests then move, suspend or close the window and compare
// SDL's own view with the backend's. The refusal test takes the variables away again, and the icon
// test only writes and reads PNG files.
TEST(WindowPlacementTest, ARememberedPlacementIsKeptOnlyWhereThePlayerCanReachIt) {
  const std::vector<DisplayArea> one{{0, 0, 1920, 1040}};
  // A second monitor to the right of the first.
  const std::vector<DisplayArea> two{{0, 0, 1920, 1040}, {1920, 0, 1280, 1000}};
  // The size is expected in every case; positioned says whether x and y should survive or be left
  // empty for the window system to choose.
  struct Case {
    const char* what;
    WindowPlacement placement;
    std::vector<DisplayArea> displays;
    bool positioned;
    int width, height;
  };
  // At x = -470 a 540 wide window still shows 70 pixels, enough to grab; at -500 it shows 40 and
  // loses its position. At y = -200 most of the window is visible, but the title bar is not, so it
  // could not be dragged back. 4000x3000 shrinks to the 1920x1040 display it starts on, and 20x30
  // grows to the minimum of 135x240.
  const Case cases[] = {
      {"on the display", {100, 80, 540, 960}, one, true, 540, 960},
      {"on the second display", {2200, 40, 540, 960}, two, true, 540, 960},
      {"on a monitor since unplugged", {2200, 40, 540, 960}, one, false, 540, 960},
      {"title bar above the top edge", {100, -200, 540, 960}, one, false, 540, 960},
      {"mostly off the left edge, a grip left", {-470, 100, 540, 960}, one, true, 540, 960},
      {"off the left edge", {-500, 100, 540, 960}, one, false, 540, 960},
      {"larger than any display", {0, 0, 4000, 3000}, two, true, 1920, 1040},
      {"below the minimum", {10, 10, 20, 30}, one, true, 135, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fitted = FitPlacement(c.placement, c.displays, 135, 240);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->width, c.width);
    EXPECT_EQ(fitted->height, c.height);
    EXPECT_EQ(fitted->x.has_value(), c.positioned);
    EXPECT_EQ(fitted->y.has_value(), c.positioned);
    // A kept position comes back unchanged; it is not nudged further onto the display.
    if (c.positioned) {
      EXPECT_EQ(*fitted->x, c.placement.x);
      EXPECT_EQ(*fitted->y, c.placement.y);
    }
  }
  // A zero width or an empty display list gives no placement at all, which differs from a
  // placement without a position.
  EXPECT_FALSE(FitPlacement({0, 0, 0, 960}, one, 135, 240));
  EXPECT_FALSE(FitPlacement({0, 0, 540, 960}, {}, 135, 240));
}

/// Window mode on SDL's offscreen video driver, asked for by hand as a user would.
class DesktopWindowTest : public ::testing::Test {
 protected:
  engine::Runtime rt;
  engine::InputModule& input = engine::InstallInput(rt);

  void SetUp() override {
    // SDL looks at these when the window is opened, so they are set here and not in Open's
    // callers.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  }
  // Takes back the driver choice so that it ends with the test. Unsetting it twice does no harm,
  // which matters to the refusal test.
  void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }

  // Overrides mode and audio in its own copy of the config and leaves size and placement to the
  // caller. It returns a value, so it cannot use ASSERT_TRUE; callers must check the pointer
  // before using it.
  std::unique_ptr<SdlBackend> Open(backends::sdl::SdlBackendConfig config) {
    config.mode = SdlMode::Window;
    config.audio = false;
    std::string error;
    auto backend = backends::sdl::CreateSdlBackend(rt, config, error);
    EXPECT_TRUE(backend) << error;
    return backend;
  }

  // Delivers the event and pumps, so that the suspension and all that depends on it are settled on
  // return.
  static void Window(SdlBackend& backend, Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    backend.HandleEvent(e);
    backend.PumpEvents();
  }
};

TEST_F(DesktopWindowTest, TheWindowOpensWhereItWasAndReportsWhereItWent) {
  // No size is given, so the placement supplies the size as well as the position.
  auto backend = Open({.placement = WindowPlacement{40, 50, 270, 480}});
  ASSERT_TRUE(backend);
  int x = 0, y = 0;
  SDL_GetWindowPosition(backend->window(), &x, &y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(backend->width(), 270);
  EXPECT_EQ(backend->height(), 480);
  EXPECT_EQ(backend->placement(), (WindowPlacement{40, 50, 270, 480}));

  SDL_SetWindowPosition(backend->window(), 60, 70);
  SDL_SetWindowSize(backend->window(), 180, 320);
  // The backend learns of the move and the resize from SDL's queued events, so placement() is
  // compared only after a pump.
  backend->PumpEvents();
  EXPECT_EQ(backend->placement(), (WindowPlacement{60, 70, 180, 320}));
  // Full screen is not a placement to come back to: the last window is.
  backend->SetFullscreen(true);
  // A video driver may refuse full screen; the check counts only where it was granted.
  if (backend->fullscreen()) {
    EXPECT_EQ(backend->placement(), (WindowPlacement{60, 70, 180, 320}));
  }
}

TEST_F(DesktopWindowTest, AGivenSizeWinsOverTheRememberedOneAndAnUnreachablePlaceIsCentred) {
  // The two halves are judged apart: the size comes from width and height, while the position, far
  // off every display, is dropped.
  auto backend = Open({.width = 180, .height = 320, .placement = WindowPlacement{-5000, -5000, 270, 480}});
  ASSERT_TRUE(backend);
  EXPECT_EQ(backend->width(), 180);
  EXPECT_EQ(backend->height(), 320);
  SDL_Rect display;
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
  int x = 0, y = 0;
  SDL_GetWindowPosition(backend->window(), &x, &y);
  // Centred with the size in use, not the remembered one. On a display 1920 wide starting at 0, x
  // is (1920 - 180) / 2 = 870.
  EXPECT_EQ(x, display.x + (display.w - 180) / 2);
  EXPECT_EQ(y, display.y + (display.h - 320) / 2);
}

TEST_F(DesktopWindowTest, TheScreenSaverIsHeldOffOnlyWhenAskedAndNeverWhileSuspended) {
  auto backend = Open({});
  ASSERT_TRUE(backend);
  ASSERT_TRUE(backend->PumpEvents());
  EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "a window alone must not keep the display awake";
  backend->KeepDisplayAwake(true);
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
  EXPECT_TRUE(backend->screenSaverHeld());
  Window(*backend, SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "a player who went away may get the screen saver";
  // The request outlives the suspension: returning holds the saver off again without another
  // KeepDisplayAwake call.
  Window(*backend, SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
  backend->KeepDisplayAwake(false);
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
  // Asked for once more so that the window is closed while it holds the saver off.
  backend->KeepDisplayAwake(true);
  backend.reset();
  // Closing may also shut SDL's video down, and then there is no saver setting left to check.
  EXPECT_TRUE(SDL_IsScreenSaverEnabled() || SDL_WasInit(SDL_INIT_VIDEO) == 0)
      << "a closed window leaves the screen saver as it found it";
}

TEST_F(DesktopWindowTest, AWindowThatNoDisplayWouldShowIsRefused) {
  // Nothing asked for by hand and no display: SDL would settle for a driver that shows nothing.
  unsetenv("SDL_VIDEODRIVER");
  const char* display = std::getenv("DISPLAY");
  // Copied because the pointer from getenv need not stay valid once the variable is unset;
  // afterwards the pointer only tells whether there was a value.
  const std::string savedDisplay = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::string error;
  auto backend = backends::sdl::CreateSdlBackend(rt, {.mode = SdlMode::Window, .audio = false}, error);
  // Restored before the skip and the checks, so that each way out of the test has it back.
  if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
  // Some drivers, such as KMSDRM on a console, need neither variable. A window is then legitimate
  // and there is no refusal to test.
  if (backend) {
    const char* driver = SDL_GetCurrentVideoDriver();
    GTEST_SKIP() << "SDL found a real display driver here: " << (driver ? driver : "?");
  }
  EXPECT_NE(error.find("no display"), std::string::npos) << error;
  EXPECT_NE(error.find("--headless"), std::string::npos) << error;
}

TEST(PngFileTest, TheWindowIconIsReadBackAndOversizedOrBrokenFilesAreRefused) {
  testsupport::TempDirectory dir;
  // 4 * 2 * 4 = 32 bytes of 200, with the very first changed to 10, so that swapped channels or
  // flipped rows would show in the comparison.
  engine::Image icon{4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 200)};
  icon.rgba[0] = 10;
  std::string error;
  const std::string good = (dir.Path() / "icon.png").string();
  ASSERT_TRUE(backends::sdl::WritePng(icon, good, error)) << error;
  engine::Image read;
  ASSERT_TRUE(backends::sdl::ReadPng(good, read, error)) << error;
  EXPECT_EQ(read.width, 4);
  EXPECT_EQ(read.height, 2);
  EXPECT_EQ(read.rgba, icon.rgba);

  // One pixel over the limit in width and only one row high: the side is too long although the
  // picture holds little data.
  const int big = backends::sdl::kMaxReadPngSide + 1;
  const std::string huge = (dir.Path() / "huge.png").string();
  ASSERT_TRUE(backends::sdl::WritePng({big, 1, std::vector<std::uint8_t>(big * 4, 0)}, huge, error));
  EXPECT_FALSE(backends::sdl::ReadPng(huge, read, error));
  EXPECT_NE(error.find("huge.png"), std::string::npos) << error;
  // 1025 is the limit of 1024 plus one. The message gives the size found, so the reader knows why
  // the icon was turned down.
  EXPECT_NE(error.find("1025x1"), std::string::npos) << error;

  const std::string missing = (dir.Path() / "missing.png").string();
  EXPECT_FALSE(backends::sdl::ReadPng(missing, read, error));
  EXPECT_NE(error.find("missing.png"), std::string::npos) << error;
}

}  // namespace
}  // namespace sdltest
