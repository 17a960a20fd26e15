#include "backends/sdl/SdlModule.h"

#include <exception>

#ifndef RG_GAME_VERSION
#error "RG_GAME_VERSION names the game's version the module is built for"
#endif

namespace backends::sdl {

namespace {

std::unique_ptr<DisplayBackend> Create(engine::Runtime& runtime, const SdlBackendConfig& config,
                                       std::string& error) {
  // Nothing may unwind across the boundary: a failure is a reason, as every other failure here is.
  try {
    return CreateSdlBackend(runtime, config, error);
  } catch (const std::exception& e) {
    error = std::string("the display could not start: ") + e.what();
  }
  return nullptr;
}

constexpr SdlModuleInterface kInterface{.gameVersion = RG_GAME_VERSION, .create = &Create};

}  // namespace

}  // namespace backends::sdl

extern "C" __attribute__((visibility("default"))) const backends::sdl::SdlModuleInterface*
ringguard_sdl_backend_v1() {
  return &backends::sdl::kInterface;
}
