#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/Options.h"

namespace app {

/// What a platform's entry adds to a run (the web page's bridge); every member may be empty.
struct AppHooks {
  /// Opens a link: {opener, url}; empty: the desktop's opener (or a log line in a headless run).
  std::function<bool(const std::vector<std::string>& argv)> linkLauncher;
  /// Receives, before the first frame, the function that gives the state object as JSON text.
  std::function<void(std::function<std::string()> state)> stateProvider;
  /// Receives, before the first frame, the function that tells the game of an interruption the host
  /// saw itself (a page turned); given an empty function once the run is over.
  std::function<void(std::function<void()> interrupt)> interruptions;
  /// Keeps the screen on while true (a page's screen wake lock), told on changes: while a game runs.
  std::function<void(bool awake)> keepScreenAwake;
  /// Called once, after the first frame was drawn.
  std::function<void()> firstFrame;
  /// Called after every frame.
  std::function<void()> afterFrame;
  /// Called with the exit code after the last frame (also where frames outlive RunApp).
  std::function<void(int exitCode)> finished;
  /// The host calls each frame and paces them (the browser's animation frames): no waiting in the app.
  bool hostPacesFrames = false;
  /// The screen's size in pixels where the window's size (options.width/height) is in points that
  /// differ from pixels (a page at a device pixel ratio): what the platform reports, and what the safe
  /// area is measured in. 0: the options' size.
  int screenWidth = 0, screenHeight = 0;
  /// The platform's safe area after the screen took a new size in pixels ({x, y, width, height}, origin
  /// at the lower-left corner; a rotated phone's notch moves to a side), asked at every resize; empty,
  /// or an empty answer: the safe area stays as it was.
  std::function<std::vector<float>(int width, int height)> safeAreaAfterResize;
  /// Receives, before the first frame, the function that reads the safe area again (through
  /// safeAreaAfterResize, at the screen's size) when the platform saw its insets change without a
  /// resize (a phone turned half round, a system bar shown); given an empty function once the run is over.
  std::function<void(std::function<void()> reread)> safeAreaChanges;
  /// The desktop's window: a PNG for its icon (empty: none), and whether it opens where the last run
  /// left it (the placement is kept in the player's preference store).
  std::string windowIcon;
  bool rememberWindowPlacement = false;
};

/// Sets up the log, the data directory and the preference store, picks the backend, loads the first
/// scene and runs the main loop. Returns the process exit code (1 for a start-up failure). Where the
/// platform runs the frames after this returns (the web), it returns 0 once the first scene is
/// loaded, and the exit code goes to hooks.finished.
int RunApp(const Options& options, const AppHooks& hooks = {});

}  // namespace app
