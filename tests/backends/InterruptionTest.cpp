// A desktop window that loses the focus during play: the game pauses with its own pause panel, the
// paused frame is drawn before the loop waits, an uncovered window is drawn again without the game
// moving, and only the player resumes (through the countdown, which a second interruption takes back).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "backends/sdl/SdlBackend.h"
#include "engine/MainLoop.h"
#include "support/GamePlay.h"

namespace {

using backends::sdl::SdlBackend;
using gameplay::GameHarness;
using gameplay::StateName;

class InterruptionTest : public ::testing::Test {
 protected:
  std::unique_ptr<SdlBackend> backend;

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  }
  void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }

  gameplay::HarnessOptions Windowed() {
    gameplay::HarnessOptions o = gameplay::Returning();
    o.width = 270;
    o.height = 480;
    o.afterInstall = [this](engine::Runtime& rt) {
      std::string error;
      backend = backends::sdl::CreateSdlBackend(
          rt, {.mode = backends::sdl::SdlMode::Window, .width = 270, .height = 480, .audio = false}, error);
      ASSERT_TRUE(backend) << error;
    };
    return o;
  }

  /// The window system tells the window `what`; then one turn of the main loop.
  void Window(GameHarness& h, Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    backend->HandleEvent(e);
    engine::RunFrame(h.rt(), *backend, {});
  }
  engine::Image Frame() {
    engine::Image image;
    std::string error;
    EXPECT_TRUE(backend->CaptureFrame(image, error)) << error;
    return image;
  }
};

TEST_F(InterruptionTest, ALostFocusPausesTheRunningGameAndDrawsItsPausePanel) {
  GameHarness h(Windowed());
  ASSERT_TRUE(backend);
  gameplay::StartFromMenu(h);
  // Interrupted while armed: nothing to pause, the first touch still starts the game.
  Window(h, SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(StateName(h), "Armed");
  Window(h, SDL_WINDOWEVENT_FOCUS_GAINED);
  const engine::Vector2 away = gameplay::FingerAtHeading(h, 45, 80);
  h.Tap(away.x, away.y);
  h.RunSeconds(1.5);
  engine::RunFrame(h.rt(), *backend, {});
  ASSERT_EQ(StateName(h), "Running");
  const engine::Image running = Frame();
  const double time = h.rt().time().time;
  const auto frames = h.rt().time().frameCount;

  Window(h, SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_TRUE(backend->Suspended());
  auto s = h.State();
  EXPECT_EQ(s["state"], "Paused");
  EXPECT_EQ(s["texts"]["txtControls"], "Drag to resume");
  EXPECT_FALSE(s["active"]["btnPause"].get<bool>());
  // One frame of no time drew the pause before the loop began to wait.
  EXPECT_EQ(h.rt().time().frameCount, frames + 1);
  EXPECT_EQ(h.rt().time().time, time);
  EXPECT_NE(Frame().rgba, running.rgba) << "the window shows the pause panel, not the last frame of play";

  for (int i = 0; i < 3; ++i) engine::RunFrame(h.rt(), *backend, {});
  EXPECT_EQ(h.rt().time().frameCount, frames + 1) << "an unfocused window runs no frames";
  Window(h, SDL_WINDOWEVENT_EXPOSED);  // uncovered: drawn again, and nothing moves
  EXPECT_EQ(h.rt().time().frameCount, frames + 2);
  EXPECT_EQ(h.rt().time().time, time);
  engine::RunFrame(h.rt(), *backend, {});
  EXPECT_EQ(h.rt().time().frameCount, frames + 2) << "one repaint per exposure";

  // Back: still paused until the player says so.
  Window(h, SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_FALSE(backend->Suspended());
  h.RunSeconds(1);
  EXPECT_EQ(StateName(h), "Paused");
  h.Tap(away.x, away.y);
  h.RunSeconds(1);
  ASSERT_EQ(StateName(h), "Countdown");
  // Minimised during the countdown: back to the pause, the countdown gone.
  Window(h, SDL_WINDOWEVENT_MINIMIZED);
  s = h.State();
  EXPECT_EQ(s["state"], "Paused");
  EXPECT_FALSE(s["active"]["txtTimer"].get<bool>());
  EXPECT_TRUE(s["active"]["txtControls"].get<bool>());
  Window(h, SDL_WINDOWEVENT_RESTORED);
  h.RunSeconds(4);
  EXPECT_EQ(StateName(h), "Paused") << "the stopped countdown does not finish by itself";
  h.Tap(away.x, away.y);
  ASSERT_TRUE(gameplay::RunUntilState(h, "Running", 4));
  EXPECT_TRUE(h.State()["active"]["btnPause"].get<bool>());
}

TEST_F(InterruptionTest, TheHostsOwnInterruptionPausesAsALostFocusDoes) {
  GameHarness h(Windowed());
  ASSERT_TRUE(backend);
  gameplay::StartFromMenu(h);
  const engine::Vector2 away = gameplay::FingerAtHeading(h, 45, 80);
  h.Tap(away.x, away.y);
  h.RunSeconds(1);
  ASSERT_EQ(StateName(h), "Running");
  backend->Interrupt();  // a page turned on a phone
  backend->Interrupt();  // twice before a frame: one interruption
  engine::RunFrame(h.rt(), *backend, {});
  EXPECT_FALSE(backend->Suspended()) << "a turned page still runs its frames";
  EXPECT_EQ(StateName(h), "Paused");
  EXPECT_FALSE(backend->TakeInterruption());
}

}  // namespace
