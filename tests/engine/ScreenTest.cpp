// The screen of a runtime: size, safe area, sleep setting.
#include <gtest/gtest.h>

#include "engine/Screen.h"

namespace {

using engine::Rect;
namespace Screen = engine::Screen;

TEST(Screen, DefaultsToAPortraitPhoneWithTheWholeScreenSafe) {
  engine::Runtime rt;
  EXPECT_EQ(Screen::width(), 1080);
  EXPECT_EQ(Screen::height(), 1920);
  EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 1080, 1920}));
  EXPECT_EQ(Screen::sleepTimeout(), engine::SleepTimeout::SystemSetting);
}

TEST(Screen, TheSafeAreaFollowsResizesUntilItIsSetAndThenStaysInsideTheScreen) {
  engine::Runtime rt;
  Screen::SetSize(720, 1280);
  EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 720, 1280}));

  Screen::SetSafeArea({40, 0, 660, 1200});
  Screen::SetSize(1080, 1920);
  EXPECT_EQ(Screen::safeArea(), (Rect{40, 0, 660, 1200})) << "an explicit area is kept";
  // The area's right edge, 40 + 660 = 700, now passes the width 600, which leaves 560; the height
  // 1200 is cut to 1000.
  Screen::SetSize(600, 1000);
  EXPECT_EQ(Screen::safeArea(), (Rect{40, 0, 560, 1000})) << "and clipped to the screen";
  // The negative corner moves to 0 and takes its part of the size along: from -10 a height of 50
  // reaches 40, so 40 is left.
  Screen::SetSafeArea({-10, -10, 5000, 50});
  EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 600, 40}));

  rt.GetModule<engine::ScreenModule>()->ResetSafeArea();
  EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 600, 1000}));
}

TEST(Screen, BadSizesAreRefusedAndEachRuntimeHasItsOwnScreen) {
  engine::Runtime first;
  Screen::SetSize(800, 600);
  // One bad side refuses the whole call, so the good value beside it is not taken over either.
  Screen::SetSize(0, 600);
  Screen::SetSize(800, -1);
  EXPECT_EQ(Screen::width(), 800);
  EXPECT_EQ(Screen::height(), 600);
  Screen::sleepTimeout(engine::SleepTimeout::NeverSleep);
  {
    // The Screen functions reach the newest runtime; when it is destroyed they reach the first
    // again, whose settings are untouched.
    engine::Runtime second;
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::sleepTimeout(), engine::SleepTimeout::SystemSetting);
  }
  EXPECT_EQ(Screen::width(), 800);
  EXPECT_EQ(Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
}

}  // namespace
