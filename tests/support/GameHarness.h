#pragma once
// Plays the real game headless, the way the app boots it: modules, services, the scene list and the
// first scene, with a fixed frame time and seed. Input goes through the engine's event queue, exactly
// as the script runner and a window would deliver it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/Boot.h"
#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/Runtime.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "support/TempDirectory.h"

namespace testsupport {

struct HarnessOptions {
  std::uint64_t seed = 1;
  int fps = 60;
  int width = 1080, height = 1920;
  bool gamesServiceOffline = false;
  std::string gamesServer;  ///< the games server's address; empty: the local games service
  bool adFill = true;
  double adLoadSeconds = 2, adWatchSeconds = 5;
  std::string dataDir;                   ///< empty: a fresh temporary directory, removed afterwards
  std::map<std::string, int> prefs;      ///< written to the store before the first scene loads
  std::optional<engine::Rect> safeArea;  ///< the safe area the platform reports; none: the whole screen
  std::string scene = "Game";
  int fieldLoad = 1;  ///< the game scene's field load (rg::BootConfig::fieldLoad); 1 is the game
  /// Keeps a record of each frame's drawing (engine::RenderRecorder) for the test to read; off by
  /// default, as in the game, where nothing reads it.
  bool recordDrawing = false;
  /// Runs after the engine's modules are installed and before the first scene loads, as the app makes
  /// its backend there (a test installs a drawing backend this way and keeps it alive itself).
  std::function<void(engine::Runtime&)> afterInstall;
  /// Adds modules before every other one (rg::InstallGame's `first`: a replay's player and recorder).
  std::function<void(engine::Runtime&)> first;
  /// Script lines (engine/automation/Script.h) played by the engine's script runner from the first
  /// frame on, installed before the input module as the app installs it for --script. A script that
  /// does not parse fails the harness's construction.
  std::string script;
};

class GameHarness {
 public:
  explicit GameHarness(HarnessOptions options = {});
  ~GameHarness();

  engine::Runtime& rt() { return *runtime_; }
  rg::RunServices& services() { return *services_; }

  void RunFrames(int frames);
  void RunSeconds(double seconds);
  void Down(float x, float y);
  void Move(float x, float y);
  void Up(float x, float y);
  /// Down, then up in the next frame.
  void Tap(float x, float y);
  /// Down at the start, a move every frame, up at the end.
  void Drag(float x1, float y1, float x2, float y2, double seconds);
  /// A tap at the centre of that UI object (landing on whatever is topmost there). Fails the test if absent.
  void Click(const std::string& objectName);
  /// Down this frame, up the next.
  void Key(engine::KeyCode key);
  /// Typed text (UTF-8) as the keyboard's text events bring it, then one frame.
  void Type(const std::string& text);
  /// Held down for `seconds` of frames, then up.
  void HoldKey(engine::KeyCode key, double seconds);
  /// A game controller's button: down this frame, up the next.
  void Pad(engine::GamepadButton button);
  /// Holds a game controller's button for `seconds` of frames, then releases it.
  void HoldPad(engine::GamepadButton button, double seconds);
  /// Sets a game controller's axis (it stays until set again) and runs one frame.
  void Axis(engine::GamepadAxis axis, float value);

  nlohmann::json State();
  int Pref(const std::string& key, int def = 0);
  bool LogContains(const std::string& text) const;
  std::vector<std::string> LogLines() const;
  /// One-shot clips started so far, in order.
  std::vector<std::string> SoundsPlayed() const;
  bool MusicPlaying() const;
  const std::string& DataDir() const { return dataDir_; }
  /// Links the game asked the desktop to open, in order (recorded, never opened).
  std::vector<std::string> LinksOpened() const;

 private:
  void Enqueue(const engine::InputEvent& e);
  struct Links {
    std::vector<std::string> opened;
  };
  HarnessOptions options_;
  std::shared_ptr<Links> links_ = std::make_shared<Links>();
  std::string dataDir_;
  std::unique_ptr<TempDirectory> ownDataDir_;  // the fresh directory, when none was given
  platform::CaptureSink capture_;
  std::unique_ptr<platform::ScopedServices> logScope_;
  std::unique_ptr<rg::RunServices> services_;
  std::unique_ptr<engine::Runtime> runtime_;
};

}  // namespace testsupport
