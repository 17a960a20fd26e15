// The desktop app around its window: the no-display refusal, the remembered placement in the player's
// store, and the screen saver held off only while a game is played (through the real game scene).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/DesktopWindow.h"
#include "app/ScreenSaverGuard.h"
#include "platform/PlayerPrefs.h"
#include "platform/Services.h"
#include "support/GamePlay.h"
#include "support/TempDirectory.h"

namespace {

using backends::sdl::WindowPlacement;

TEST(NoDisplay, AWindowedStartWithoutADisplayIsToldWhatToDoInOneLine) {
  struct Case {
    std::map<std::string, std::string> env;
    bool refused;
  };
  const Case cases[] = {
      {{}, true},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true},  // set but empty is no display
      {{{"DISPLAY", ":0"}}, false},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, false},
      {{{"SDL_VIDEODRIVER", "kmsdrm"}}, false},  // a driver chosen by hand is the player's call
  };
  for (const Case& c : cases) {
    auto message = app::NoDisplayMessage([&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    ASSERT_EQ(message.has_value(), c.refused) << c.env.size();
    if (!message) continue;
    EXPECT_EQ(message->find('\n'), std::string::npos);
    for (const char* part : {"no display", "DISPLAY", "--headless", "--offscreen"})
      EXPECT_NE(message->find(part), std::string::npos) << part << " in: " << *message;
  }
}

TEST(WindowPlacementPrefs, ThePlacementComesBackFromThePlayersStoreBesideTheGamesKeys) {
  testsupport::TempDirectory dir;
  std::map<std::string, std::int32_t> gameKeys;
  {
    platform::PreferenceStore store(dir.Path());
    platform::ScopedServices scope{{.store = &store}};
    EXPECT_FALSE(app::LoadWindowPlacement());
    platform::PlayerPrefs::SetInt("HighScore", 45);
    platform::PlayerPrefs::SetInt("Sound", 0);
    gameKeys = platform::PlayerPrefs::Keys();
    app::SaveWindowPlacement({.x = -20, .y = 35, .width = 600, .height = 1000});
  }
  platform::PreferenceStore store(dir.Path());  // the next run
  platform::ScopedServices scope{{.store = &store}};
  EXPECT_EQ(app::LoadWindowPlacement(), (WindowPlacement{-20, 35, 600, 1000}));
  for (const auto& [key, value] : gameKeys) EXPECT_EQ(platform::PlayerPrefs::GetInt(key, -1), value) << key;
  // A store with half a placement (or a nonsense size) opens the window as the first time.
  platform::PlayerPrefs::DeleteKey("desktop.window.y");
  EXPECT_FALSE(app::LoadWindowPlacement());
  app::SaveWindowPlacement({.x = 1, .y = 2, .width = 0, .height = 300});
  EXPECT_FALSE(app::LoadWindowPlacement());
}

TEST(ScreenSaverGuard, TheDisplayIsKeptAwakeWhileAGameRunsAndOnlyThen) {
  std::vector<bool> calls;
  rg::ScreenSaverGuard* guard = nullptr;
  gameplay::HarnessOptions options = gameplay::Returning();
  options.afterInstall = [&](engine::Runtime& rt) {
    guard = &rt.AddModule<rg::ScreenSaverGuard>([&](bool awake) { calls.push_back(awake); });
  };
  gameplay::GameHarness h(options);
  ASSERT_NE(guard, nullptr);
  h.RunFrames(5);
  EXPECT_EQ(gameplay::StateName(h), "Menu");
  EXPECT_FALSE(guard->holding());
  gameplay::StartFromMenu(h);
  h.RunFrames(5);
  EXPECT_FALSE(guard->holding()) << "armed, waiting for the first touch";

  const engine::Vector2 away = gameplay::FingerAtHeading(h, 45);
  h.Tap(away.x, away.y);
  h.RunFrames(2);
  ASSERT_EQ(gameplay::StateName(h), "Running");
  EXPECT_TRUE(guard->holding());

  h.Click("btnPause");
  h.RunFrames(1);
  EXPECT_EQ(gameplay::StateName(h), "Paused");
  EXPECT_FALSE(guard->holding());
  h.Tap(away.x, away.y);  // the resume countdown
  h.RunFrames(2);
  EXPECT_EQ(gameplay::StateName(h), "Countdown");
  EXPECT_FALSE(guard->holding());
  ASSERT_TRUE(gameplay::RunUntilState(h, "Running", 4));
  h.RunFrames(1);
  EXPECT_TRUE(guard->holding());

  h.Key(engine::KeyCode::Escape);  // back to the menu
  h.RunFrames(2);
  EXPECT_EQ(gameplay::StateName(h), "Menu");
  EXPECT_FALSE(guard->holding());
  // The window heard of every change once.
  EXPECT_EQ(calls, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
