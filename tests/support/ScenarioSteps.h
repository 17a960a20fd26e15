#pragma once
// Steps that scenario tests share on top of the GameHarness: waiting for a condition, reading the state
// object's maps, and playing a game to its end without aiming.
#include <algorithm>
#include <functional>
#include <string>

#include "app/StateDump.h"
#include "support/GameHarness.h"
#include "support/TempDirectory.h"

namespace testsupport {

/// Runs frames until `done` holds (checked before every frame) or `maxSeconds` of game time pass.
inline bool RunUntil(GameHarness& h, const std::function<bool()>& done, double maxSeconds = 60,
                     int fps = 60) {
  const int frames = static_cast<int>(maxSeconds * fps);
  for (int i = 0; i < frames; ++i) {
    if (done()) return true;
    h.RunFrames(1);
  }
  return done();
}

/// The state object's "state" (Menu, Armed, Running, …), read without building the whole object, so
/// that waiting on it frame by frame stays cheap.
inline std::string StateName(GameHarness&) {
  return rg::GameStateName();
}
inline bool IsActive(GameHarness& h, const std::string& name) {
  return h.State()["active"].value(name, false);
}
inline bool IsInteractable(GameHarness& h, const std::string& name) {
  return h.State()["interactable"].value(name, false);
}
/// The name of the object with the keyboard and controller focus, or "" when none has it.
inline std::string Focus(GameHarness& h) {
  const auto f = h.State()["focus"];
  return f.is_null() ? "" : f.get<std::string>();
}
inline std::string TextOf(GameHarness& h, const std::string& name) {
  return h.State()["texts"].value(name, std::string("<none>"));
}
inline int CountLines(const GameHarness& h, const std::string& text) {
  int n = 0;
  for (const std::string& line : h.LogLines()) n += line.find(text) != std::string::npos ? 1 : 0;
  return n;
}

/// From the menu (tapping start) or an armed game: the first touch starts play, and the player does
/// not aim, so an enemy soon reaches the end. True once the game-over panel shows.
inline bool PlayToGameOver(GameHarness& h, double maxSeconds = 180) {
  if (StateName(h) == "Menu") h.Click("btnStart");
  if (StateName(h) == "Armed") h.Click("playArea");
  return RunUntil(
      h, [&] { return StateName(h) == "Over"; }, maxSeconds);
}

/// A data directory that outlives the harnesses of one test (one app run after another). Only one
/// harness may run at a time: the managers' instances are process-wide.
using TempDir = TempDirectory;

}  // namespace testsupport
