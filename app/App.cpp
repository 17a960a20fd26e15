#include "app/App.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>

#include "app/AutoPlayer.h"
#include "app/BackendModule.h"
#include "app/Boot.h"
#include "app/DesktopWindow.h"
#include "app/FrameTimes.h"
#include "app/Replay.h"
#include "app/ReplayPlayer.h"
#include "app/ReplayRecorder.h"
#include "app/ReplayStore.h"
#include "app/ReplayVerifier.h"
#include "app/ScreenSaverGuard.h"
#include "app/StateDump.h"
#include "engine/Debug.h"
#include "engine/MainLoop.h"
#include "engine/PrintableText.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/automation/Script.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/automation/StateDump.h"
#include "platform/DataDirectory.h"
#include "platform/FrameDriver.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/pictures/ScreenCapture.h"
#include "platform/system/SystemServices.h"
#include "scenes/art/Art.h"

namespace app {

namespace sdl = backends::sdl;

namespace {

std::uint64_t FreshSeed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// Asks the platform for its safe area on a screen of w x h pixels and gives it to the game; an answer
// that is empty, off the screen or the same as before changes nothing.
void ReadSafeArea(const AppHooks& hooks, rg::RunServices& services, engine::Runtime& runtime, int w, int h) {
  if (!hooks.safeAreaAfterResize) return;
  const std::vector<float> r = hooks.safeAreaAfterResize(w, h);
  if (r.size() != 4) return;
  const engine::Rect area{r[0], r[1], r[2], r[3]};
  engine::ScreenModule& screen = engine::InstallScreen(runtime);
  const engine::Rect now = screen.safeArea();
  if (screen.width() == w && screen.height() == h && now.x == area.x && now.y == area.y &&
      now.width == area.width && now.height == area.height)
    return;
  if (!services.System().SetSafeArea({r[0], r[1], r[2], r[3]})) return;
  screen.SetSafeArea(area);
}

// Picks the backend for the mode; nullptr with a message when it cannot start. A window or offscreen
// backend (the SDL module, opened only then) also draws, plays sound and takes screenshots for the
// script runner. A desktop window gets the game's icon and the placement of the last run; `window` is
// set to any window.
std::unique_ptr<engine::Backend> MakeBackend(const Options& options, const AppHooks& hooks,
                                             engine::Runtime& runtime, rg::RunServices& services,
                                             const std::filesystem::path& dataDir,
                                             sdl::DisplayBackend*& window, std::string& error) {
  window = nullptr;
  if (options.mode == Mode::Headless) return std::make_unique<engine::HeadlessBackend>(options.fps);
  const sdl::SdlModuleInterface* module = OpenSdlModule(error);
  if (!module) return nullptr;
  const bool windowed = options.mode == Mode::Window;
  sdl::SdlBackendConfig config{.mode = windowed ? sdl::SdlMode::Window : sdl::SdlMode::Offscreen,
                               .width = options.width,
                               .height = options.height,
                               .fullscreen = options.fullscreen,
                               .fps = options.fps,
                               .hostPacesFrames = hooks.hostPacesFrames};
  if (windowed) {
    config.musicDirectory = dataDir;  // made once, then read from there in every later run
    config.iconFile = hooks.windowIcon;
    if (hooks.rememberWindowPlacement) config.placement = LoadWindowPlacement();
  }
  // The backend gives the script runner its screenshot hook itself.
  std::unique_ptr<sdl::DisplayBackend> backend = module->create(runtime, config, error);
  if (!backend) return nullptr;
  if (windowed) window = backend.get();
  backend->OnResize([&services, &runtime, &hooks](int w, int h) {
    services.System().SetScreenSize({w, h});
    ReadSafeArea(hooks, services, runtime, w, h);
  });
  return backend;
}

}  // namespace

namespace {

// One run of the game: everything RunApp sets up, kept together so that the frames can run after
// the call that started them has returned (the browser calls each frame).
struct Session {
  Session(const Options& o, const AppHooks& h) : options(o), hooks(h), console(stderr) {}

  // Sets everything up and loads the first scene; false with the exit code when the run cannot start.
  bool Start(int& exitCode);
  bool Frame();
  int Finish();

  Options options;
  AppHooks hooks;
  platform::ConsoleSink console;
  platform::FileSink file;
  platform::TeeSink tee;
  std::unique_ptr<platform::ScopedServices> logScope;
  std::unique_ptr<platform::DataDirectory::Lock> dataLock;
  rg::BootConfig config;
  std::unique_ptr<rg::RunServices> services;
  std::unique_ptr<engine::Runtime> runtime;
  engine::automation::ScriptRunner* runner = nullptr;
  std::unique_ptr<engine::Backend> backend;
  sdl::DisplayBackend* window = nullptr;  // the backend, when it is a window
  std::unique_ptr<platform::BackendScreenCapture> capture;
  bool firstFrameSignalled = false;
  std::unique_ptr<FrameTimes> frameTimes;  // with --frame-times
  // Every game is recorded; a --replay run plays one instead, and records it again to compare.
  rg::ReplayRecorder* recorder = nullptr;
  rg::ReplayPlayer* player = nullptr;
  std::optional<rg::Replay> replay;
  rg::ReplayOutcome replayed;
  std::unique_ptr<rg::ReplayScratchDirectory> replayScratch;  // a --replay run's data directory

  bool LoadReplay(int& exitCode);
  int FinishReplay(int exitCode);
};

bool Session::LoadReplay(int& exitCode) {
  std::string bytes, error;
  rg::Replay r;
  if (rg::ReadReplayFile(options.replay, bytes, error)) {
    if (rg::DecodeReplay(bytes, r, error) == rg::ReplayError::None) {
      replay = std::move(r);
      return true;
    }
  }
  std::fprintf(stderr, "ringguard: cannot play the replay %s: %s\n",
               engine::PrintableText(options.replay).c_str(), engine::PrintableText(error).c_str());
  exitCode = 2;
  return false;
}

// A replay played to its end is compared with what it recorded: one line says how it ended.
int Session::FinishReplay(int exitCode) {
  if (!player || !player->Ended()) return exitCode;
  const rg::ReplayVerdict verdict = rg::Judge(*replay, replayed);
  if (verdict.accepted) {
    engine::Debug::Log("Replay ended as recorded: score " + std::to_string(verdict.score) + " after " +
                       std::to_string(replay->frames) + " frames");
    return exitCode;
  }
  engine::Debug::LogError("Replay ended otherwise than recorded: " + verdict.reason);
  return exitCode == 0 ? 3 : exitCode;
}

bool Session::Start(int& exitCode) {
  tee.Add(&console);
  if (!options.logFile.empty()) {
    std::string error;
    if (!file.Open(options.logFile, error)) {
      std::fprintf(stderr, "ringguard: cannot write the log file: %s\n",
                   engine::PrintableText(error).c_str());
      exitCode = 1;
      return false;
    }
    tee.Add(&file);
  }
  // The rest of the services joins the log in RunServices.
  logScope = std::make_unique<platform::ScopedServices>(platform::Services{.log = &tee});

  // A bad script is refused before anything starts.
  std::optional<engine::automation::Script> script;
  if (!options.script.empty() && options.script != "-") {
    script = engine::automation::ParseFile(options.script);
    if (script->error) {
      std::fprintf(stderr, "ringguard: %s\n", engine::PrintableText(script->error->ToString()).c_str());
      exitCode = 2;
      return false;
    }
  }

  if (!options.replay.empty() && !LoadReplay(exitCode)) return false;
  std::filesystem::path dataDir =
      options.dataDir.empty() ? platform::DataDirectory::Default() : std::filesystem::path(options.dataDir);
  if (replay) {
    // The replayed game plays on settings of its own, in a folder of its own, never the player's.
    replayScratch = std::make_unique<rg::ReplayScratchDirectory>();
    if (replayScratch->path().empty()) {
      engine::Debug::LogError("Cannot make a folder to play the replay in: " +
                              std::string(std::strerror(errno)));
      exitCode = 1;
      return false;
    }
    dataDir = replayScratch->path();
  }
  // One game per data directory, for the whole run: a second one would write over this one's scores.
  dataLock = std::make_unique<platform::DataDirectory::Lock>(dataDir);
  switch (dataLock->GetState()) {
    case platform::DataDirectory::Lock::State::Failed:
      engine::Debug::LogError("Cannot use the data directory: " + dataLock->Message());
      exitCode = 1;
      return false;
    case platform::DataDirectory::Lock::State::Busy:
      std::fprintf(stderr, "ringguard: %s\n", engine::PrintableText(dataLock->Message()).c_str());
      exitCode = 2;
      return false;
    case platform::DataDirectory::Lock::State::Held:
    case platform::DataDirectory::Lock::State::ReadOnly:
      if (!dataLock->Message().empty()) engine::Debug::LogWarning(dataLock->Message());
      break;
  }
  std::string error;

  config = rg::BootConfig{.dataDir = dataDir,
                          .storesReadOnlyReason = dataLock->ReadOnlyReason(),
                          .width = hooks.screenWidth > 0 ? hooks.screenWidth
                                   : options.width > 0   ? options.width
                                                         : 1080,
                          .height = hooks.screenHeight > 0 ? hooks.screenHeight
                                    : options.height > 0   ? options.height
                                                           : 1920,
                          .gamesServiceOffline = options.gamesService == "offline",
                          .gamesServer = options.gamesServer,
                          .ads = {.fill = options.adFill != "never",
                                  .loadSeconds = options.adLoadSeconds,
                                  .watchSeconds = options.adWatchSeconds}};
  // Without --seed every run draws its own seed, so that two games of a player never play alike.
  config.seed = options.seedGiven ? options.seed : FreshSeed();
  config.linkLauncher = hooks.linkLauncher;
  // No desktop to show a browser on: a headless or offscreen run starts no opener, and the link's one
  // log line says that it was not opened.
  config.startsPrograms = options.mode == Mode::Window;
  if (options.safeArea) {
    const auto& r = *options.safeArea;
    config.safeArea = engine::Rect{r[0], r[1], r[2], r[3]};
  }
  if (replay) {
    config = rg::ReplayBootConfig(*replay, dataDir);
    config.linkLauncher = hooks.linkLauncher;
  }

  services = std::make_unique<rg::RunServices>(config);
  runtime = std::make_unique<engine::Runtime>();
  engine::Runtime& rt = *runtime;
  const engine::Rect safe = config.safeArea.value_or(
      engine::Rect{0, 0, static_cast<float>(config.width), static_cast<float>(config.height)});
  rg::ReplayRecorderDef recording{.width = config.width,
                                  .height = config.height,
                                  .safeArea = {safe.x, safe.y, safe.width, safe.height},
                                  .touchScreen = config.touchScreen,
                                  .adFill = config.ads.fill,
                                  .adLoadSeconds = config.ads.loadSeconds,
                                  .adWatchSeconds = config.ads.watchSeconds};
  if (replay) {
    recording.finished = [this](const rg::Replay& played) { replayed.Take(played); };
  } else if (config.storesReadOnlyReason.empty()) {
    recording.finished = [dir = config.dataDir](const rg::Replay& played) { rg::KeepIfBest(dir, played); };
  }
  rg::InstallGame(
      rt, config, *services,
      [&](engine::Runtime& r) {
        if (!options.script.empty()) runner = &engine::automation::InstallScriptRunner(r);
        if (options.autoplay && !replay) r.AddModule<rg::AutoPlayer>();
        r.AddModule<rg::ScreenSaverGuard>([this](bool awake) {
          if (window) window->KeepDisplayAwake(awake);
          if (hooks.keepScreenAwake) hooks.keepScreenAwake(awake);
        });
      },
      [&](engine::Runtime& r) {
        if (replay) player = &r.AddModule<rg::ReplayPlayer>(*replay, [&r] { r.RequestQuit(0); });
        recorder = &r.AddModule<rg::ReplayRecorder>(std::move(recording));
      });
  if (runner) {
    runner->SetStateProvider([&rt] { return engine::automation::StateLine(rg::StateObject(rt)); });
    if (script)
      runner->Load(std::move(script->commands));
    else
      runner->Stream(engine::automation::ScriptRunner::StandardInput());
  }

  int first = options.scene.empty() ? 0 : rg::FindScene(rt, options.scene);
  if (first < 0) {
    std::string known;
    for (std::size_t i = 0; i < rt.SceneList().size(); ++i)
      known += (i ? ", " : "") + std::to_string(i) + " " + rt.SceneList()[i].name;
    std::fprintf(stderr, "ringguard: unknown scene: %s (the scenes are %s)\n",
                 engine::PrintableText(options.scene).c_str(), known.c_str());
    exitCode = 2;
    return false;
  }
  backend = MakeBackend(options, hooks, rt, *services, config.dataDir, window, error);
  if (!backend) {
    engine::Debug::LogError("Cannot start the display: " + error);
    exitCode = 1;
    return false;
  }
  // Screenshots taken by the game's toolbox read what the window shows; headless they are blank.
  if (backend->Draws()) {
    rg::MakeArtAhead();
    capture = std::make_unique<platform::BackendScreenCapture>(*backend);
    services->UseScreenCapture(capture.get());
  }
  if (hooks.stateProvider)
    hooks.stateProvider([&rt] { return engine::automation::StateLine(rg::StateObject(rt)); });
  if (hooks.interruptions && window) hooks.interruptions([this] { window->Interrupt(); });
  if (!options.frameTimes.empty()) frameTimes = std::make_unique<FrameTimes>();
  if (hooks.safeAreaChanges)
    hooks.safeAreaChanges([this] {
      const engine::ScreenModule& screen = engine::InstallScreen(*runtime);
      ReadSafeArea(hooks, *services, *runtime, screen.width(), screen.height());
    });
  rt.LoadSceneImmediately(first);
  if (!player) {
    rt.LoadSceneImmediately(first);
  } else if (!rg::BeginReplay(rt, *player)) {
    exitCode = 1;
    return false;
  }
  return true;
}

bool Session::Frame() {
  const std::int64_t before = runtime->time().frameCount;
  if (frameTimes) frameTimes->Begin();
  const bool more = engine::RunFrame(*runtime, *backend, {.seconds = options.seconds});
  if (frameTimes && runtime->time().frameCount != before) frameTimes->End(*runtime);
  if (!firstFrameSignalled && runtime->time().frameCount != before) {
    firstFrameSignalled = true;
    if (hooks.firstFrame) hooks.firstFrame();
  }
  if (hooks.afterFrame) hooks.afterFrame();
  return more;
}

int Session::Finish() {
  if (hooks.interruptions) hooks.interruptions({});
  if (hooks.safeAreaChanges) hooks.safeAreaChanges({});
  if (window && hooks.rememberWindowPlacement)
    if (std::optional<sdl::WindowPlacement> placement = window->placement()) SaveWindowPlacement(*placement);
  services->UseScreenCapture(nullptr);
  if (frameTimes) {
    std::string error;
    if (!frameTimes->Write(options.frameTimes, error))
      engine::Debug::LogError("Cannot write the frame times to " + engine::PrintableText(options.frameTimes) +
                              ": " + error);
  }
  if (recorder) recorder->Finish();
  if (options.dumpState) std::cout << engine::automation::StateLine(rg::StateObject(*runtime)) << std::endl;
  return FinishReplay(runtime->ExitCode());
}

}  // namespace

int RunApp(const Options& options, const AppHooks& hooks) {
  auto session = std::make_shared<Session>(options, hooks);
  int exitCode = 0;
  if (!session->Start(exitCode)) return exitCode;
  // The frames own the session: where the platform calls them after this returns (the browser), it
  // lives until the last one; on the desktop DriveFrames returns after the last frame.
  auto result = std::make_shared<int>(0);
  platform::DriveFrames(
      [session] { return session->Frame(); },
      [session, result] {
        *result = session->Finish();
        if (session->hooks.finished) session->hooks.finished(*result);
      },
      options.mode == Mode::Headless ? platform::FramePace::Unshown : platform::FramePace::Shown);
  return platform::FramesOutliveTheCaller() ? 0 : *result;
}

}  // namespace app
