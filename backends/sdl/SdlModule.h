#pragma once
/// The SDL backend's entry point: the one C symbol the executable looks up in ringguard-sdl.so.
///
/// The desktop executable links no SDL. A window or offscreen run opens the module (platform/Module.h,
/// found beside the executable or in the game's private library folder), looks up
/// `ringguard_sdl_backend_v1` and gets the table below; everything else goes through the virtual calls
/// of DisplayBackend and the engine's interfaces the backend installs into the runtime (the draw
/// module, the audio device). The module is built from the same tree as the executable, and resolves
/// the engine's functions it calls in the executable, which exports them (the build lists them from
/// the module itself). The number in the entry point's name is the interface's version: it changes
/// whenever this table or DisplayBackend changes, so an executable never calls into a module of
/// another shape; `gameVersion` catches a module of another release of the same shape.
///
/// The browser build has no modules: its one program links the backend and calls the entry directly.
#include <memory>
#include <string>

#include "backends/sdl/DisplayBackend.h"
#include "backends/sdl/SdlBackend.h"

namespace backends::sdl {

/// The entry point's name; the file of the module.
inline constexpr const char* kSdlModuleEntryPoint = "ringguard_sdl_backend_v1";
inline constexpr const char* kSdlModuleFile = "ringguard-sdl.so";

struct SdlModuleInterface {
  /// The game's version the module was built for (RG_GAME_VERSION of the build).
  const char* gameVersion;
  /// CreateSdlBackend (SdlBackend.h): nullptr with a one-line reason in `error`; never throws.
  std::unique_ptr<DisplayBackend> (*create)(engine::Runtime& runtime, const SdlBackendConfig& config,
                                            std::string& error);
};

}  // namespace backends::sdl

extern "C" const backends::sdl::SdlModuleInterface* ringguard_sdl_backend_v1();
