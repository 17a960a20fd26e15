#pragma once
// The SDL backend of a window or offscreen run. On the desktop it is a module the run opens only when
// it shows frames (ringguard-sdl.so: beside the executable in a build folder, in the game's private
// library folder once installed), so a headless run maps no SDL at all; the browser's program links it.
#include <filesystem>
#include <string>
#include <vector>

#include "backends/sdl/SdlModule.h"

namespace app {

/// The folders where the executable `executable` looks for its modules, in order: its own folder,
/// then the private library folder as the install rules place it from the games folder.
std::vector<std::filesystem::path> ModuleDirectories(const std::filesystem::path& executable);

/// The backend's entry table, opened on the first call and kept for the run; nullptr with one line in
/// `error` that names the module's path and the reason (missing, refused by the loader, of another
/// version).
const backends::sdl::SdlModuleInterface* OpenSdlModule(std::string& error);

/// OpenSdlModule for the module at `path` (tests: a copy, a broken file).
const backends::sdl::SdlModuleInterface* OpenSdlModuleAt(const std::string& path, std::string& error);

}  // namespace app
