#pragma once
/// Where game code finds the device's services of this run. The app (or a test fixture) creates the
/// services and installs them here before the first scene loads; they outlive every scene.
namespace platform {

class GamesService;
class AdNetwork;
class SystemServices;
class MainLoop;

struct Services {
  GamesService* games = nullptr;
  AdNetwork* ads = nullptr;
  SystemServices* system = nullptr;
  MainLoop* mainLoop = nullptr;  ///< pumped once per frame; every service callback arrives through it
};

/// The installed services; members are null where none was installed.
const Services& CurrentServices();
void InstallServices(const Services& services);

}  // namespace platform
