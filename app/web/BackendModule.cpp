#include "app/BackendModule.h"

namespace app {

// One static program: the backend is linked in, and there are no folders to look in.
std::vector<std::filesystem::path> ModuleDirectories(const std::filesystem::path& /*executable*/) {
  return {};
}

const backends::sdl::SdlModuleInterface* OpenSdlModuleAt(const std::string& /*path*/, std::string& error) {
  return OpenSdlModule(error);
}

const backends::sdl::SdlModuleInterface* OpenSdlModule(std::string& /*error*/) {
  return ringguard_sdl_backend_v1();
}

}  // namespace app
