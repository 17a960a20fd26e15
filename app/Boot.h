#pragma once
// Start-up of a run, shared by the app and the scenario tests: the engine modules, the device's
// services, the preference store and the scene list, set up in the order the game needs them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Runtime.h"
#include "platform/Services.h"
#include "platform/ads/AdNetwork.h"

namespace platform {
class PreferenceStore;
class GamesService;
class SystemServices;
class MainLoop;
class Downloader;
class PictureCodec;
class ScreenCapture;
}  // namespace platform

namespace rg {

struct BootConfig {
  std::filesystem::path dataDir;  ///< must exist
  /// Not empty: the stores only read their files (changes stay in memory), for this reason.
  std::string storesReadOnlyReason;
  std::optional<std::uint64_t> seed;
  int width = 1080;
  int height = 1920;
  std::optional<engine::Rect> safeArea;  ///< default: the whole screen
  bool gamesServiceOffline = false;
  std::string gamesServer;  ///< the games server's address; empty: the local games service
  platform::AdNetworkSettings ads;
  bool touchScreen = false;  ///< false: the mouse stands in for touch 0
  /// How many times the play field's load the game scene is built for (BuildGameScene); 1 is the game.
  int fieldLoad = 1;
  /// Starts the desktop's link opener; empty: the real one (posix_spawn of xdg-open).
  std::function<bool(const std::vector<std::string>& argv)> linkLauncher;
  bool startsPrograms = true;  ///< false: headless and offscreen runs, where a link is only logged
};

/// The scene list of the game, in order; the game scene at `fieldLoad` (BuildGameScene).
std::vector<engine::SceneDef> SceneList(int fieldLoad = 1);

/// The device's services of one run: the preference store, the main-loop queue, the local games
/// service, the simulated advert network, the system services, the downloader and the picture codec.
/// Made before the Runtime and destroyed after it, since the game's managers use them until their
/// objects are gone. Installs them as the run's services (keeping the log already installed) and
/// restores the previous ones at destruction.
class RunServices {
 public:
  explicit RunServices(const BootConfig& config);
  ~RunServices();
  RunServices(const RunServices&) = delete;
  RunServices& operator=(const RunServices&) = delete;

  platform::PreferenceStore& Prefs() { return *prefs_; }
  platform::GamesService& Games() { return *games_; }
  platform::AdNetwork& Ads() { return *ads_; }
  platform::SystemServices& System() { return *system_; }
  platform::MainLoop& Loop() { return *loop_; }
  /// Installs the capture that screenshots read from now on (not owned); nullptr: the clear colour.
  void UseScreenCapture(platform::ScreenCapture* capture);

 private:
  std::unique_ptr<platform::PreferenceStore> prefs_;
  std::unique_ptr<platform::MainLoop> loop_;
  std::unique_ptr<platform::Downloader> gamesDownloader_;  // the games server's, outliving games_
  std::unique_ptr<platform::GamesService> games_;
  std::unique_ptr<platform::AdNetwork> ads_;
  std::unique_ptr<platform::SystemServices> system_;
  std::unique_ptr<platform::Downloader> downloader_;
  std::unique_ptr<platform::PictureCodec> pictures_;
  std::unique_ptr<platform::ScopedServices> installed_;
};

/// Installs the engine's modules (input, UI events, physics, audio, the service pump),
/// the screen size and safe area, the seed and the scene list into a fresh runtime. `beforeInput` may add
/// modules that feed the input queue (script runner, autoplay): placed before the input module, their
/// events apply in the same frame. `first` may add modules that come before all others (a replay's
/// player and recorder: the start of a frame, before the services' callbacks are delivered).
void InstallGame(engine::Runtime& runtime, const BootConfig& config, RunServices& services,
                 const std::function<void(engine::Runtime&)>& beforeInput = {},
                 const std::function<void(engine::Runtime&)>& first = {});

/// The scene at that name (in any case) or position of the scene list; -1 when there is none.
int FindScene(const engine::Runtime& runtime, const std::string& nameOrPosition);

}  // namespace rg
