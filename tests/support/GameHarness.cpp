/*
 * Boots the game without a window and plays it from a test: the constructor sets up log capture,
 * data directory, services and runtime, then loads the chosen scene without running a frame. The
 * input methods queue events and then run frames of fixed length, so game time advances only when
 * a test asks for it. Reads of state, preferences, log, sounds and links run no frames and show
 * what the frames so far have left behind.
 */
#include "support/GameHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "app/StateDump.h"
#include "engine/audio/AudioDevice.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/render/RenderRecorder.h"
#include "engine/ui/EventSystem.h"
#include "platform/PlayerPrefs.h"

namespace testsupport {

GameHarness::GameHarness(HarnessOptions options) : options_(std::move(options)) {
  // Comes first so that log lines from building the services and the runtime are captured too.
  logScope_ = std::make_unique<platform::ScopedServices>(platform::Services{.log = &capture_});
  if (options_.dataDir.empty()) {
    ownDataDir_ = std::make_unique<TempDirectory>();
    dataDir_ = ownDataDir_->Path().string();
  } else {
    dataDir_ = options_.dataDir;
    std::filesystem::create_directories(dataDir_);
  }
  rg::BootConfig config{.dataDir = dataDir_,
                        .seed = options_.seed,
                        .width = options_.width,
                        .height = options_.height,
                        .safeArea = options_.safeArea,
                        .gamesServiceOffline = options_.gamesServiceOffline,
                        .gamesServer = options_.gamesServer,
                        .ads = {.fill = options_.adFill,
                                .loadSeconds = options_.adLoadSeconds,
                                .watchSeconds = options_.adWatchSeconds},
                        .fieldLoad = options_.fieldLoad};
  // Links are recorded, never opened: tests must not start the desktop's browser.
  config.linkLauncher = [links = links_](const std::vector<std::string>& argv) {
    // The launcher's first argument is the program and the second the link; a shorter command is
    // recorded as "", so the number of entries still equals the number of launches. The lambda
    // shares ownership of the list, which therefore outlives any copy of the config.
    links->opened.push_back(argv.size() > 1 ? argv[1] : "");
    return true;
  };
  services_ = std::make_unique<rg::RunServices>(config);
  // Written before InstallGame and the scene load, so the game's own code finds these values from
  // its start.
  for (const auto& [key, value] : options_.prefs) platform::PlayerPrefs::SetInt(key, value);
  runtime_ = std::make_unique<engine::Runtime>();
  engine::automation::Script script = engine::automation::Parse(options_.script);
  // Throwing here skips the destructor; the members built so far are destroyed in reverse order of
  // declaration, which matches the order it uses.
  if (!script.ok()) throw std::runtime_error(script.error->ToString());
  rg::InstallGame(
      *runtime_, config, *services_,
      [&](engine::Runtime& rt) {
        if (!script.commands.empty())
          engine::automation::InstallScriptRunner(rt).Load(std::move(script.commands));
      },
      options_.first);
  if (options_.recordDrawing) engine::InstallRenderRecorder(*runtime_);
  if (options_.afterInstall) options_.afterInstall(*runtime_);
  int index = rg::FindScene(*runtime_, options_.scene);
  if (index < 0) throw std::runtime_error("no scene " + options_.scene);
  runtime_->LoadSceneImmediately(index);
}

// Tears down in reverse order of construction: the runtime was installed with a reference to the
// services, and the log scope goes last so that lines written during shutdown still reach
// capture_.
GameHarness::~GameHarness() {
  runtime_.reset();
  services_.reset();
  logScope_.reset();
}

void GameHarness::RunFrames(int frames) {
  const float dt = 1.0f / static_cast<float>(options_.fps);
  for (int i = 0; i < frames; ++i) runtime_->Frame(dt);
}

// Rounds to the nearest frame, because a product can fall just below a whole number: 0.29 s at 100
// fps gives 28.999..., which plain truncation would make 28 frames instead of 29. Less than half a
// frame runs none.
void GameHarness::RunSeconds(double seconds) {
  RunFrames(static_cast<int>(seconds * options_.fps + 0.5));
}

void GameHarness::Enqueue(const engine::InputEvent& e) {
  engine::InstallInput(*runtime_).Enqueue(e);
}

void GameHarness::Down(float x, float y) {
  Enqueue({.type = engine::InputEventType::MouseDown, .position = {x, y}});
  RunFrames(1);
}

void GameHarness::Move(float x, float y) {
  Enqueue({.type = engine::InputEventType::MouseMove, .position = {x, y}});
  RunFrames(1);
}

void GameHarness::Up(float x, float y) {
  Enqueue({.type = engine::InputEventType::MouseUp, .position = {x, y}});
  RunFrames(1);
}

void GameHarness::Tap(float x, float y) {
  Down(x, y);
  Up(x, y);
}

void GameHarness::Drag(float x1, float y1, float x2, float y2, double seconds) {
  Down(x1, y1);
  // At least one move, even for zero seconds. At 60 fps, 0.05 s gives 3 moves at t = 1/3, 2/3 and
  // 1, so the last one is already at the end point when Up follows; with press and release the
  // drag takes 5 frames.
  int frames = std::max(1, static_cast<int>(seconds * options_.fps + 0.5));
  for (int i = 1; i <= frames; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(frames);
    Move(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
  }
  Up(x2, y2);
}

void GameHarness::Click(const std::string& objectName) {
  engine::GameObject* go = runtime_->FindObject(objectName);
  if (!go) {
    // A non-fatal failure: the test goes on, with no input sent and no frame run.
    ADD_FAILURE() << "no active UI object named " << objectName;
    return;
  }
  // The centre is taken once, before the press; an object that moves during the press frame is
  // still released at the old point.
  engine::Vector2 p = engine::ui::ScreenCenterOf(*go);
  Tap(p.x, p.y);
}

void GameHarness::Key(engine::KeyCode key) {
  Enqueue({.type = engine::InputEventType::KeyDown, .key = key});
  RunFrames(1);
  Enqueue({.type = engine::InputEventType::KeyUp, .key = key});
  RunFrames(1);
}

void GameHarness::Type(const std::string& text) {
  for (const engine::InputEvent& e : engine::TextEvents(text)) Enqueue(e);
  RunFrames(1);
}

// Seconds that round to zero frames leave down and up in the queue for the same frame, whereas
// HoldPad runs at least one frame between them.
void GameHarness::HoldKey(engine::KeyCode key, double seconds) {
  Enqueue({.type = engine::InputEventType::KeyDown, .key = key});
  RunSeconds(seconds);
  Enqueue({.type = engine::InputEventType::KeyUp, .key = key});
  RunFrames(1);
}

void GameHarness::Pad(engine::GamepadButton button) {
  // Zero seconds relies on HoldPad's minimum of one frame.
  HoldPad(button, 0);
}

void GameHarness::HoldPad(engine::GamepadButton button, double seconds) {
  Enqueue({.type = engine::InputEventType::GamepadButtonDown, .padButton = button});
  RunFrames(std::max(1, static_cast<int>(seconds * options_.fps + 0.5)));
  Enqueue({.type = engine::InputEventType::GamepadButtonUp, .padButton = button});
  RunFrames(1);
}

void GameHarness::Axis(engine::GamepadAxis axis, float value) {
  Enqueue({.type = engine::InputEventType::GamepadAxisMotion, .axis = axis, .axisValue = value});
  RunFrames(1);
}

nlohmann::json GameHarness::State() {
  return rg::StateObject(*runtime_);
}

int GameHarness::Pref(const std::string& key, int def) {
  return platform::PlayerPrefs::GetInt(key, def);
}

bool GameHarness::LogContains(const std::string& text) const {
  return capture_.Contains(text);
}

std::vector<std::string> GameHarness::LogLines() const {
  return capture_.Lines();
}

}  // namespace testsupport

namespace testsupport {

namespace {
// Null without an audio module or when its device keeps no recording; the callers then report no
// sounds and no music.
engine::RecordingAudioDevice* Recording(engine::Runtime& rt) {
  auto* audio = rt.GetModule<engine::AudioModule>();
  return audio ? audio->recording() : nullptr;
}
}  // namespace

std::vector<std::string> GameHarness::SoundsPlayed() const {
  std::vector<std::string> out;
  if (auto* rec = Recording(*runtime_))
    for (const auto& e : rec->log())
      if (e.kind == engine::AudioEventKind::OneShot) out.push_back(e.clip);
  return out;
}

bool GameHarness::MusicPlaying() const {
  auto* rec = Recording(*runtime_);
  return rec && !rec->musicClip().empty();
}

std::vector<std::string> GameHarness::LinksOpened() const {
  return links_->opened;
}

}  // namespace testsupport
