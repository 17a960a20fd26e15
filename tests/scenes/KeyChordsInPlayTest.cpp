#include <gtest/gtest.h>

#include "foundation/Singleton.h"
#include "support/GameHarness.h"

namespace {

// The toolbox's API samples live on an object of the game scene, so their chords answer during play.
TEST(KeyChordsInPlay, ShiftCAndShiftBLogTheSamplesDuringAGame) {
  testsupport::GameHarness h({.prefs = {{"Instrution", 1}}});  // not the first launch: no instructions
  h.RunFrames(2);
  h.Click("btnStart");
  h.Tap(540, 700);
  ASSERT_EQ(h.State()["state"], "Running");
  auto chord = [&h](engine::KeyCode key) {
    auto& input = engine::InstallInput(h.rt());
    input.Enqueue({.type = engine::InputEventType::KeyDown, .key = engine::KeyCode::LeftShift});
    input.Enqueue({.type = engine::InputEventType::KeyDown, .key = key});
    h.RunFrames(1);
    input.Enqueue({.type = engine::InputEventType::KeyUp, .key = key});
    input.Enqueue({.type = engine::InputEventType::KeyUp, .key = engine::KeyCode::LeftShift});
    h.RunFrames(1);
  };
  chord(engine::KeyCode::C);
  EXPECT_TRUE(h.LogContains("Player ID  : 123456"));
  EXPECT_FALSE(h.LogContains("Turn Time  : 10"));
  chord(engine::KeyCode::B);
  EXPECT_TRUE(h.LogContains("Turn Time  : 10"));
  EXPECT_EQ(h.State()["state"], "Running");  // the chords change nothing in the game
}

}  // namespace
