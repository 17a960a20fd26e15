#pragma once
// Holds the desktop's screen saver off while a game is played, and only then.
//
// The game says once, at start, that the display must not sleep (the system services' sleep timeout
// set to "never", as a phone game keeps its screen on). On the desktop that holds only while a game
// runs: in the menus, in a pause and its resume countdown, and after a game over the screen saver may
// start again. The guard reads both after every frame and tells the window when the answer changes.
#include <functional>

#include "engine/Runtime.h"

namespace rg {

class ScreenSaverGuard : public engine::Module {
 public:
  /// `keepAwake` is called with true when play starts and false when it stops (only on changes).
  explicit ScreenSaverGuard(std::function<void(bool)> keepAwake) : keepAwake_(std::move(keepAwake)) {}

  void OnEndOfFrame() override;
  /// Whether the guard asks to keep the display awake now.
  bool holding() const { return holding_; }

 private:
  std::function<void(bool)> keepAwake_;
  bool holding_ = false;
};

}  // namespace rg
