/*
 * Puts a run of the game together from one boot configuration: first the platform services, then
 * the engine modules that use them, then the scene list. The services share one main loop, and a
 * module pumps it in the input phase, so their callbacks reach the game between frames' work and
 * not in the middle of it. A caller makes the services first, installs the game into a runtime
 * with them, and only then looks up a scene by name or position.
 */
#include "app/Boot.h"

#include <algorithm>

#include "engine/Debug.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/audio/AudioDevice.h"
#include "engine/physics/Collider2D.h"
#include "engine/ui/EventSystem.h"
#include "platform/MainLoop.h"
#include "platform/PlayerPrefs.h"
#include "platform/Services.h"
#include "platform/games/GamesService.h"
#include "platform/net/Downloader.h"
#include "platform/pictures/PictureCodec.h"
#include "platform/pictures/ScreenCapture.h"
#include "platform/system/SystemServices.h"
#include "scenes/GameScene.h"
#include "scenes/IntroScene.h"
#include "scenes/SandboxScene.h"
#include "scenes/art/Art.h"

namespace rg {

namespace {

/// Delivers the services' callbacks on the main loop, at the start of each frame's input phase.
class ServicePump : public engine::Module {
 public:
  ServicePump(platform::MainLoop& loop, platform::SystemServices& system) : loop_(loop), system_(system) {}
  void OnInput() override {
    engine::Runtime& rt = engine::Runtime::Current();
    loop_.Pump(rt.time().time);
    // Asked after the pump, so a quit requested by a callback delivered just now takes effect in
    // this same frame.
    if (system_.QuitRequested()) rt.RequestQuit(0);
  }

 private:
  // Both are borrowed from RunServices, which has to outlive the runtime that owns this module.
  platform::MainLoop& loop_;
  platform::SystemServices& system_;
};

// The games server answers small JSON at once: a silent one is given up on well before a player would
// wonder, and no answer of its API comes near a quarter of a megabyte (a page of 100 entries is 12 KiB).
constexpr platform::DownloadLimits kGamesServerLimits{
    .connectTimeoutMs = 5000, .totalTimeoutMs = 10000, .maxRedirects = 0, .maxBytes = std::size_t{256} << 10};

}  // namespace

// The order is part of the interface: FindScene accepts a position in this list, and a run that
// names no scene starts at 0, the intro. The field load is captured by value because the builders
// run long after this call.
std::vector<engine::SceneDef> SceneList(int fieldLoad) {
  return {{"Intro", [](engine::Runtime& rt) { BuildIntroScene(rt); }},
          {"Game", [fieldLoad](engine::Runtime& rt) { BuildGameScene(rt, fieldLoad); }},
          {"sandbox", BuildSandboxScene}};
}

// The loop is handed by reference to both downloaders, the games service and the adverts, so it
// must exist before they are made and stay alive as long as they do.
RunServices::RunServices(const BootConfig& config)
    : prefs_(std::make_unique<platform::PreferenceStore>(
          config.dataDir, platform::PreferenceStore::Options{.readOnlyReason = config.storesReadOnlyReason})),
      loop_(std::make_unique<platform::MainLoop>()),
      gamesDownloader_(platform::MakePlatformDownloader(*loop_, kGamesServerLimits)),
      games_(std::make_unique<platform::GamesService>(config.dataDir, *loop_,
                                                      config.gamesServiceOffline
                                                          ? platform::GamesServiceMode::Offline
                                                          : platform::GamesServiceMode::Local,
                                                      config.storesReadOnlyReason)),
      ads_(std::make_unique<platform::AdNetwork>(*loop_, config.ads)),
      system_(std::make_unique<platform::SystemServices>(
          platform::SystemServicesDef{.dataDir = config.dataDir,
                                      .screenSize = {config.width, config.height},
                                      .launcher = config.linkLauncher,
                                      .startsPrograms = config.startsPrograms})),
      downloader_(platform::MakePlatformDownloader(*loop_)),
      pictures_(std::make_unique<platform::LibPictureCodec>()) {
  // A service that cannot be reached stays so: --games-service offline outweighs a server.
  if (!config.gamesServer.empty() && !config.gamesServiceOffline) {
    games_->UseServer(config.gamesServer, *gamesDownloader_, config.storesReadOnlyReason);
  }
  if (config.safeArea) {
    const engine::Rect& r = *config.safeArea;
    system_->SetSafeArea({r.x, r.y, r.width, r.height});
  }
  // The log is carried over from the services already installed; left out, it would be null here
  // and later messages would lose their sink.
  installed_ =
      std::make_unique<platform::ScopedServices>(platform::Services{.store = prefs_.get(),
                                                                    .log = platform::CurrentServices().log,
                                                                    .games = games_.get(),
                                                                    .ads = ads_.get(),
                                                                    .system = system_.get(),
                                                                    .mainLoop = loop_.get(),
                                                                    .pictures = pictures_.get(),
                                                                    .downloader = downloader_.get()});
}

// Copies the installed set and changes one entry, so the other services stay as they are. The
// capture is not owned: pass null before it is destroyed.
void RunServices::UseScreenCapture(platform::ScreenCapture* capture) {
  platform::Services services = platform::CurrentServices();
  services.capture = capture;
  platform::InstallServices(services);
}

RunServices::~RunServices() = default;

// The order matters. The seed comes before any callback can draw a random number, `first` adds its
// modules ahead of the service pump, and `beforeInput` adds its own between the pump and the input
// module.
void InstallGame(engine::Runtime& runtime, const BootConfig& config, RunServices& services,
                 const std::function<void(engine::Runtime&)>& beforeInput,
                 const std::function<void(engine::Runtime&)>& first) {
  if (config.seed) runtime.SeedRandom(*config.seed);
  if (first) first(runtime);
  runtime.AddModule<ServicePump>(services.Loop(), services.System());
  if (beforeInput) beforeInput(runtime);
  engine::InputModule& input = engine::InstallInput(runtime);
  input.SetTouchSupported(config.touchScreen);
  engine::ui::InstallUI(runtime);
  engine::InstallPhysics2D(runtime);
  engine::InstallAudio(runtime);
  engine::Screen::SetSize(config.width, config.height);
  if (config.safeArea) engine::Screen::SetSafeArea(*config.safeArea);
  RegisterArt();
  runtime.SetSceneList(SceneList(config.fieldLoad));
}

// Names win over positions: "game" and "1" both give 1, while "7", "-1" and an empty text give -1.
int FindScene(const engine::Runtime& runtime, const std::string& nameOrPosition) {
  const auto& scenes = runtime.SceneList();
  // "sandbox", "Sandbox" and "SANDBOX" are one scene (ASCII letters; the names are ASCII).
  const auto same = [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  };
  // Comparing with both end iterators also compares lengths, so "Gam" does not match "Game".
  for (std::size_t i = 0; i < scenes.size(); ++i)
    if (std::equal(scenes[i].name.begin(), scenes[i].name.end(), nameOrPosition.begin(), nameOrPosition.end(),
                   same))
      return static_cast<int>(i);
  // Digits only and at most five of them, so the largest value is 99999 and std::stoi can neither
  // throw nor return a negative index.
  if (!nameOrPosition.empty() && nameOrPosition.find_first_not_of("0123456789") == std::string::npos &&
      nameOrPosition.size() < 6) {
    int index = std::stoi(nameOrPosition);
    if (index < static_cast<int>(scenes.size())) return index;
  }
  return -1;
}

}  // namespace rg
