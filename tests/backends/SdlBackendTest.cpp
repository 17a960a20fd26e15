// The SDL backend around the renderer: screen size, clock, input from window events, screenshots and
// the script hook, lifetimes, and the window-mode behaviour (suspension, resizes, F11).

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "backends/sdl/SdlRenderer.h"
#include "engine/Input.h"
#include "engine/automation/Script.h"
#include "engine/automation/ScriptRunner.h"
#include "platform/pictures/PictureCodec.h"
#include "support/OffscreenFixture.h"
#include "support/TempDirectory.h"

namespace sdltest {
namespace {

// Slurps the whole file in binary mode and decodes it from memory. A file that cannot be opened
// gives an empty byte vector here instead of an error, so callers check ok() before they read the
// picture.
platform::DecodedPicture ReadPngFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return platform::DecodePng(bytes);
}

// The offscreen clock does not measure anything: two calls in a row, with no wait between them,
// both give 1/60 s, which keeps offscreen runs repeatable.
TEST_F(OffscreenTest, TheScreenIsTheDrawableSizeAndTheFrameTimeIsFixed) {
  EXPECT_EQ(backend->width(), kW);
  EXPECT_EQ(backend->height(), kH);
  EXPECT_EQ(engine::Screen::width(), kW);
  EXPECT_EQ(engine::Screen::height(), kH);
  EXPECT_EQ(backend->rendererName(), "software");
  EXPECT_FLOAT_EQ(backend->NextFrameTime(), 1.0f / 60);
  EXPECT_FLOAT_EQ(backend->NextFrameTime(), 1.0f / 60);
  // Someone else setting the screen is corrected at the next pump.
  engine::Screen::SetSize(1080, 1920);
  // The pump writes the backend's own size back into engine::Screen, so the 1080x1920 set above
  // lasts only until this call.
  backend->PumpEvents();
  EXPECT_EQ(engine::Screen::width(), kW);
  // Focus changes do not suspend an offscreen run.
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  backend->HandleEvent(lost);
  backend->PumpEvents();
  EXPECT_FALSE(backend->Suspended());
}

// Events go straight into HandleEvent() and are read back after Draw(), because the "down this
// frame" queries answer for the frame that took the events in.
TEST_F(OffscreenTest, WindowEventsReachTheInputInEngineCoordinates) {
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 20;
  down.button.y = 30;
  backend->HandleEvent(down);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_ESCAPE;
  backend->HandleEvent(key);
  Draw();
  EXPECT_TRUE(engine::Input::GetMouseButtonDown(0));
  EXPECT_FLOAT_EQ(engine::Input::mousePosition().x, 20);
  // SDL counts y down from the top edge and the engine counts it up from the bottom, so 30 pixels
  // below the top becomes kH - 30; x passes through unchanged.
  EXPECT_FLOAT_EQ(engine::Input::mousePosition().y, kH - 30);
  EXPECT_TRUE(engine::Input::GetKeyDown(engine::KeyCode::Escape));
  // Closing the window ends the loop.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  backend->HandleEvent(quit);
  // A false return from PumpEvents() is the signal to stop; the quit event itself only has to be
  // handed over before it.
  EXPECT_FALSE(backend->PumpEvents());
}

TEST_F(OffscreenTest, ScreenshotsArePngsOfTheScreensSize) {
  MakeCamera();
  MakeSprite("red", "test/red", {0, 0, 0});
  Draw();
  testsupport::TempDirectory dir;
  const std::string file = (dir.Path() / "shot.png").string();
  std::string error;
  ASSERT_TRUE(backend->SaveScreenshot(file, error)) << error;
  const platform::DecodedPicture shot = ReadPngFile(file);
  ASSERT_TRUE(shot.ok()) << shot.error;
  EXPECT_EQ(shot.picture.width, kW);
  EXPECT_EQ(shot.picture.height, kH);
  // Byte index of the middle pixel: whole rows above it times the width, plus the column, times 4
  // bytes of RGBA. Offset 0 is then red and offset 2 blue, while index 3 below is the alpha of the
  // picture's very first pixel.
  const std::size_t centre = (static_cast<std::size_t>(kH / 2) * kW + kW / 2) * 4;
  EXPECT_EQ(shot.picture.rgba[centre], 255);
  EXPECT_EQ(shot.picture.rgba[centre + 2], 0);
  EXPECT_EQ(shot.picture.rgba[3], 255);  // opaque

  // The parent directory does not exist, so the save has to return false and name the path in the
  // error.
  EXPECT_FALSE(backend->SaveScreenshot((dir.Path() / "no-such-dir" / "shot.png").string(), error));
  EXPECT_NE(error.find("no-such-dir"), std::string::npos) << error;
}

TEST(SdlBackend, TheScriptVerbScreenshotUsesTheBackendsHook) {
  testsupport::TempDirectory dir;
  const std::string file = (dir.Path() / "scripted.png").string();
  platform::CaptureSink log;
  platform::ScopedServices scope{{.log = &log}};
  engine::Runtime rt;
  auto& runner = engine::automation::InstallScriptRunner(rt);
  // Two screenshots, the second into a directory that does not exist: the first must still produce
  // its file, and the second must end as a log line without stopping the loop.
  const auto script = engine::automation::Parse("0.05 screenshot " + file + "\n0.05 screenshot " +
                                                (dir.Path() / "missing" / "x.png").string() + "\n");
  ASSERT_TRUE(script.ok());
  runner.Load(script.commands);
  std::string error;
  auto backend = CreateSdlBackend(rt, {.mode = SdlMode::Offscreen, .width = 64, .height = 48}, error);
  ASSERT_TRUE(backend) << error;
  engine::RunMainLoop(rt, *backend, {.seconds = 0.1});
  const platform::DecodedPicture shot = ReadPngFile(file);
  ASSERT_TRUE(shot.ok()) << file << ": " << shot.error;
  EXPECT_EQ(shot.picture.width, 64);
  EXPECT_EQ(shot.picture.height, 48);
  EXPECT_TRUE(log.Contains("Cannot save the screenshot"));
}

TEST(SdlBackend, ADrawModuleOutlivingItsBackendDrawsNothing) {
  engine::Runtime rt;
  std::string error;
  auto backend = CreateSdlBackend(rt, {.mode = SdlMode::Offscreen, .width = 32, .height = 32}, error);
  ASSERT_TRUE(backend) << error;
  // Taken while the backend lives and called after it is gone, so the hook must not depend on the
  // backend still existing.
  auto hook = backend->ScreenshotHook();
  auto* module = rt.GetModule<backends::sdl::SdlDrawModule>();
  ASSERT_NE(module, nullptr);
  rt.Frame(0.016f);
  EXPECT_EQ(module->framesDrawn(), 1);
  backend.reset();
  // The module belongs to the runtime and still gets this frame, but the count staying at 1 shows
  // that it no longer draws.
  rt.Frame(0.016f);
  EXPECT_EQ(module->framesDrawn(), 1);
  platform::CaptureSink log;
  platform::ScopedServices scope{{.log = &log}};
  hook("/tmp/never-written.png");
  EXPECT_TRUE(log.Contains("the window is closed"));
}

/// Window mode on SDL's offscreen video driver: the window-mode logic without a display.
class WindowModeTest : public ::testing::Test {
 protected:
  // Declaration order matters: members are destroyed in reverse, so the backend goes before the
  // runtime it was created on. The input module is installed here, before SetUp() creates the
  // backend.
  engine::Runtime rt;
  engine::InputModule& input = engine::InstallInput(rt);
  std::unique_ptr<SdlBackend> backend;

  void SetUp() override {
    // Through the environment, as a user would force them: no display, and no GL stack either.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The final 1 overwrites a value already in the environment. All of these must be set before
    // CreateSdlBackend(), since SDL consults them when it starts video and creates the renderer.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    std::string error;
    backend =
        CreateSdlBackend(rt, {.mode = SdlMode::Window, .width = 180, .height = 320, .audio = false}, error);
    ASSERT_TRUE(backend) << error;
    ASSERT_TRUE(backend->PumpEvents());
  }

  // Delivers one window event and pumps once, so that a test can check Suspended() or the clock
  // right after the call.
  void Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    backend->HandleEvent(e);
    backend->PumpEvents();
  }
};

TEST_F(WindowModeTest, FocusLossAndMinimisingSuspendAndReleaseWhatWasHeld) {
  EXPECT_FALSE(backend->Suspended());
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 10;
  down.button.y = 10;
  // No frame runs between this press and the focus loss, so the press is still waiting when the
  // suspension releases it.
  backend->HandleEvent(down);
  Window(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_TRUE(backend->Suspended());
  // The first frame after the return sees the press and its release.
  Window(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_FALSE(backend->Suspended());
  // Press and release arrive in the same frame: both edges are reported, yet the button does not
  // count as held afterwards.
  rt.Frame(backend->NextFrameTime());
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_TRUE(input.GetMouseButtonUp(0));
  EXPECT_FALSE(input.GetMouseButton(0));

  Window(SDL_WINDOWEVENT_MINIMIZED);
  EXPECT_TRUE(backend->Suspended());
  Window(SDL_WINDOWEVENT_RESTORED);
  EXPECT_FALSE(backend->Suspended());
}

TEST_F(WindowModeTest, TheRealClockIsCappedAndRestartsAfterASuspension) {
  // Sets the starting point for the measurement; its own result does not matter.
  backend->NextFrameTime();
  SDL_Delay(250);
  // 250 ms really passed, but a frame is never reported longer than 0.1 s, so a stall cannot make
  // the game jump.
  EXPECT_FLOAT_EQ(backend->NextFrameTime(), 0.1f);
  Window(SDL_WINDOWEVENT_FOCUS_LOST);
  // 50 ms is below the 0.1 s cap on purpose: were the time away counted, the result would be about
  // 0.05 and not 1/60, and the cap could not hide it.
  SDL_Delay(50);
  Window(SDL_WINDOWEVENT_FOCUS_GAINED);
  // The time away is not game time: the first frame back is one ordinary frame long.
  EXPECT_FLOAT_EQ(backend->NextFrameTime(), 1.0f / 60);
}

TEST_F(WindowModeTest, AResizeReachesTheScreenTheListenerAndTheFrame) {
  std::vector<std::pair<int, int>> sizes;
  backend->OnResize([&](int w, int h) { sizes.emplace_back(w, h); });
  ASSERT_EQ(sizes.size(), 1u);  // the current size, at once
  EXPECT_EQ(sizes[0], std::make_pair(180, 320));
  SDL_SetWindowSize(backend->window(), 270, 480);
  // The new size is taken up in the pump, which updates engine::Screen and calls the listener; the
  // checks look at the last size reported, not at how many calls there were.
  backend->PumpEvents();
  EXPECT_EQ(engine::Screen::width(), 270);
  EXPECT_EQ(engine::Screen::height(), 480);
  EXPECT_EQ(sizes.back(), std::make_pair(270, 480));
  // A frame has to be drawn at the new size before the capture can show it.
  rt.Frame(backend->NextFrameTime());
  engine::Image frame;
  std::string error;
  ASSERT_TRUE(backend->CaptureFrame(frame, error)) << error;
  EXPECT_EQ(frame.width, 270);
  EXPECT_EQ(frame.height, 480);
}

TEST_F(WindowModeTest, F11BelongsToTheWindowAndOtherKeysToTheGame) {
  SDL_Event f11{};
  f11.type = SDL_KEYDOWN;
  f11.key.keysym.sym = SDLK_F11;
  backend->HandleEvent(f11);
  // A copy of the F11 event with only the key changed. Space arriving in the same frame proves
  // that key presses do get through, so F11's absence means it was held back.
  SDL_Event space = f11;
  space.key.keysym.sym = SDLK_SPACE;
  backend->HandleEvent(space);
  rt.Frame(backend->NextFrameTime());
  EXPECT_FALSE(input.GetKeyDown(engine::KeyCode::F11));
  EXPECT_TRUE(input.GetKeyDown(engine::KeyCode::Space));
  // Whatever size the window has after F11, the engine's screen must agree with the backend.
  EXPECT_EQ(engine::Screen::width(), backend->width());
}

}  // namespace
}  // namespace sdltest
