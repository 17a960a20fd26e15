#include "app/App.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/AutoPlayer.h"
#include "app/Boot.h"
#include "app/StateDump.h"
#include "backends/sdl/SdlBackend.h"
#include "engine/Debug.h"
#include "engine/MainLoop.h"
#include "engine/Runtime.h"
#include "engine/automation/Script.h"
#include "engine/automation/ScriptRunner.h"
#include "platform/DataDirectory.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/pictures/ScreenCapture.h"
#include "platform/system/SystemServices.h"

namespace app {

namespace sdl = backends::sdl;

namespace {

// Picks the backend for the mode; nullptr with a message when it cannot start. A window or offscreen
// backend also draws, plays sound and takes screenshots for the script runner.
std::unique_ptr<engine::Backend> MakeBackend(const Options& options, engine::Runtime& runtime,
                                             engine::automation::ScriptRunner* runner,
                                             rg::RunServices& services, std::string& error) {
  if (options.mode == Mode::Headless) return std::make_unique<engine::HeadlessBackend>(options.fps);
  sdl::SdlBackendConfig config{
      .mode = options.mode == Mode::Offscreen ? sdl::SdlMode::Offscreen : sdl::SdlMode::Window,
      .width = options.width,
      .height = options.height,
      .fullscreen = options.fullscreen,
      .fps = options.fps};
  std::unique_ptr<sdl::SdlBackend> backend = sdl::CreateSdlBackend(runtime, config, error);
  if (!backend) return nullptr;
  backend->OnResize([&services](int w, int h) { services.System().SetScreenSize({w, h}); });
  if (runner) runner->SetScreenshotHook(backend->ScreenshotHook());
  return backend;
}

}  // namespace

int RunApp(const Options& options) {
  platform::ConsoleSink console(stderr);
  platform::FileSink file;
  platform::TeeSink tee;
  tee.Add(&console);
  if (!options.logFile.empty()) {
    std::string error;
    if (!file.Open(options.logFile, error)) {
      std::fprintf(stderr, "ringguard: cannot write the log file: %s\n", error.c_str());
      return 1;
    }
    tee.Add(&file);
  }
  platform::ScopedServices logScope{{.log = &tee}};  // the rest joins it in RunServices

  // A bad script is refused before anything starts.
  std::optional<engine::automation::Script> script;
  if (!options.script.empty() && options.script != "-") {
    script = engine::automation::ParseFile(options.script);
    if (script->error) {
      std::fprintf(stderr, "ringguard: %s\n", script->error->ToString().c_str());
      return 2;
    }
  }

  std::filesystem::path dataDir =
      options.dataDir.empty() ? platform::DataDirectory::Default() : std::filesystem::path(options.dataDir);
  // One game per data directory, for the whole run: a second one would write over this one's scores.
  const platform::DataDirectory::Lock dataLock(dataDir);
  switch (dataLock.GetState()) {
    case platform::DataDirectory::Lock::State::Failed:
      engine::Debug::LogError("Cannot use the data directory: " + dataLock.Message());
      return 1;
    case platform::DataDirectory::Lock::State::Busy:
      std::fprintf(stderr, "ringguard: %s\n", dataLock.Message().c_str());
      return 2;
    case platform::DataDirectory::Lock::State::Held:
    case platform::DataDirectory::Lock::State::ReadOnly:
      if (!dataLock.Message().empty()) engine::Debug::LogWarning(dataLock.Message());
      break;
  }
  std::string error;

  rg::BootConfig config{.dataDir = dataDir,
                        .storesReadOnlyReason = dataLock.ReadOnlyReason(),
                        .width = options.width > 0 ? options.width : 1080,
                        .height = options.height > 0 ? options.height : 1920,
                        .gamesServiceOffline = options.gamesService == "offline",
                        .ads = {.fill = options.adFill != "never",
                                .loadSeconds = options.adLoadSeconds,
                                .watchSeconds = options.adWatchSeconds}};
  if (options.seedGiven) config.seed = options.seed;
  if (options.mode == Mode::Headless) {
    // No desktop to show a browser on: a headless run starts no opener, and the link's one log line
    // says that it was not opened.
    config.linkLauncher = [](const std::vector<std::string>& /*argv*/) { return false; };
  }
  if (options.safeArea) {
    const auto& r = *options.safeArea;
    config.safeArea = engine::Rect{r[0], r[1], r[2], r[3]};
  }

  rg::RunServices services(config);
  int exitCode = 0;
  {
    engine::Runtime runtime;
    engine::automation::ScriptRunner* runner = nullptr;
    rg::InstallGame(runtime, config, services, [&](engine::Runtime& rt) {
      if (!options.script.empty()) runner = &engine::automation::InstallScriptRunner(rt);
      if (options.autoplay) rt.AddModule<rg::AutoPlayer>();
    });
    if (runner) {
      runner->SetStateProvider([&runtime] { return rg::StateObject(runtime).dump(); });
      if (script)
        runner->Load(std::move(script->commands));
      else
        runner->Stream(engine::automation::ScriptRunner::StandardInput());
    }

    int first = options.scene.empty() ? 0 : rg::FindScene(runtime, options.scene);
    if (first < 0) {
      std::fprintf(stderr, "ringguard: unknown scene: %s\nTry 'ringguard --help' for the list of options.\n",
                   options.scene.c_str());
      return 2;
    }
    std::unique_ptr<engine::Backend> backend = MakeBackend(options, runtime, runner, services, error);
    if (!backend) {
      engine::Debug::LogError("Cannot start the display: " + error);
      return 1;
    }
    // Screenshots taken by the game's toolbox read what the window shows; headless they are blank.
    std::unique_ptr<platform::BackendScreenCapture> capture;
    if (backend->Draws()) {
      capture = std::make_unique<platform::BackendScreenCapture>(*backend);
      services.UseScreenCapture(capture.get());
    }
    runtime.LoadSceneImmediately(first);
    exitCode = engine::RunMainLoop(runtime, *backend, {.seconds = options.seconds});
    services.UseScreenCapture(nullptr);
    if (options.dumpState) {
      std::cout << rg::StateObject(runtime).dump() << std::endl;
    }
  }
  return exitCode;
}

}  // namespace app
