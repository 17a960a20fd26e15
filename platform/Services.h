#pragma once
/// The run's process-wide services, and the one way they are installed.
///
/// Every service of the device that the game reaches from anywhere (the preference store, the log,
/// the games service, the advert network, the system services, the main-loop queue, …) is a member of
/// Services. The app makes them once at start and installs them with InstallServices (app/Boot.cpp);
/// a test replaces them in one line with ScopedServices, which restores the previous ones at its end:
///
///   platform::ScopedServices services({.store = &store, .log = &capture});
///
/// Members are not owned; a null member means none is installed, and each reader says what it does
/// then (PlayerPrefs keeps values in memory, the log goes to standard error, …). The log member is
/// also handed to engine::Debug, which the engine itself logs through. Install on the main thread
/// before the first frame; worker threads read members only through the log and the main loop.
namespace engine {
class LogSink;
}

namespace platform {

class PreferenceStore;
class GamesService;
class AdNetwork;
class SystemServices;
class MainLoop;
class PictureCodec;
class Downloader;
class ScreenCapture;

struct Services {
  PreferenceStore* store = nullptr;  ///< the player's stored settings (PlayerPrefs)
  engine::LogSink* log = nullptr;    ///< where every log line goes; null: standard error
  GamesService* games = nullptr;
  AdNetwork* ads = nullptr;
  SystemServices* system = nullptr;
  MainLoop* mainLoop = nullptr;  ///< pumped once per frame; every service callback arrives through it
  const PictureCodec* pictures = nullptr;  ///< PNG and JPEG decoding, PNG encoding (any thread)
  Downloader* downloader = nullptr;        ///< web requests; answers through mainLoop
  ScreenCapture* capture = nullptr;        ///< reads the last drawn frame; none: the clear colour
};

/// The installed services; members are null where none was installed.
const Services& CurrentServices();
/// Replaces every member at once (the log goes to engine::Debug too).
void InstallServices(const Services& services);

/// Installs services for its lifetime and restores the previous ones afterwards.
class ScopedServices {
 public:
  explicit ScopedServices(const Services& services) : previous_(CurrentServices()) {
    InstallServices(services);
  }
  ~ScopedServices() { InstallServices(previous_); }
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

 private:
  Services previous_;
};

}  // namespace platform
