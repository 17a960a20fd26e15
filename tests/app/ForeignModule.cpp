// Files that sit where the game's SDL module should, and do not fit: built three ways, one per way a
// module can be wrong.
//   RG_FOREIGN_OLD_INTERFACE   an entry point of another interface version only
//   RG_FOREIGN_OTHER_RELEASE   the right entry point, of another release of the game
//   RG_FOREIGN_MISSING_SYMBOL  needs a function that the executable does not have
#include <memory>
#include <string>

#include "backends/sdl/SdlModule.h"

#define RG_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(RG_FOREIGN_OLD_INTERFACE)

RG_EXPORT int ringguard_sdl_backend_v0() {
  return 0;
}

#elif defined(RG_FOREIGN_OTHER_RELEASE)

namespace {
std::unique_ptr<backends::sdl::DisplayBackend> Create(engine::Runtime& /*runtime*/,
                                                      const backends::sdl::SdlBackendConfig& /*config*/,
                                                      std::string& error) {
  error = "never called";
  return nullptr;
}
constexpr backends::sdl::SdlModuleInterface kTable{.gameVersion = "0.0.1", .create = &Create};
}  // namespace

RG_EXPORT const backends::sdl::SdlModuleInterface* ringguard_sdl_backend_v1() {
  return &kTable;
}

#elif defined(RG_FOREIGN_MISSING_SYMBOL)

extern "C" void rg_nothing_defines_this();

RG_EXPORT const backends::sdl::SdlModuleInterface* ringguard_sdl_backend_v1() {
  rg_nothing_defines_this();
  return nullptr;
}

#endif
