/*
 * Finds the SDL backend's module near the executable, loads it and hands out its function table.
 * OpenSdlModule searches the folders from ModuleDirectories and passes the hit to OpenSdlModuleAt,
 * which accepts a table only if it is complete and carries this game's version. The outcome, good
 * or bad, is kept for later calls.
 */
#include "app/BackendModule.h"

#include <mutex>
#include <optional>

#include "app/GameData.h"
#include "app/Version.h"
#include "platform/Module.h"

#ifndef RG_MODULES_FROM_EXECUTABLE
#define RG_MODULES_FROM_EXECUTABLE "../lib/ringguard"
#endif

namespace app {

namespace sdl = backends::sdl;

std::vector<std::filesystem::path> ModuleDirectories(const std::filesystem::path& executable) {
  if (executable.empty()) return {};
  const std::filesystem::path folder = executable.parent_path();
  // With the default path, /opt/rg/bin/ringguard gives /opt/rg/bin and /opt/rg/lib/ringguard.
  return {folder, (folder / RG_MODULES_FROM_EXECUTABLE).lexically_normal()};
}

const sdl::SdlModuleInterface* OpenSdlModuleAt(const std::string& path, std::string& error) {
  std::optional<platform::Module> module = platform::Module::Open(path, error);
  if (!module) return nullptr;
  using Entry = const sdl::SdlModuleInterface*();
  Entry* entry = module->EntryPoint<Entry>(sdl::kSdlModuleEntryPoint, error);
  if (!entry) return nullptr;
  const sdl::SdlModuleInterface* table = entry();
  if (!table || !table->create || !table->gameVersion) {
    error = path + " gives no backend";
    return nullptr;
  }
  if (kVersion != table->gameVersion) {
    error = path + " is the module of RingGuard " + table->gameVersion + ", not of this game's " +
            std::string(kVersion) + " (reinstall the game)";
    return nullptr;
  }
  return table;
}

const sdl::SdlModuleInterface* OpenSdlModule(std::string& error) {
  static std::mutex mutex;
  static const sdl::SdlModuleInterface* table = nullptr;
  static std::string failure;
  std::lock_guard<std::mutex> lock(mutex);
  // A recorded failure blocks another attempt, so later callers get the same message without a new
  // search. The lock makes concurrent first callers wait for one result.
  if (!table && failure.empty()) {
    const std::filesystem::path executable = ExecutablePath();
    if (std::optional<std::filesystem::path> path =
            platform::FindModule(sdl::kSdlModuleFile, ModuleDirectories(executable), failure))
      table = OpenSdlModuleAt(path->string(), failure);
    else
      failure = "the display's module is missing: " + failure;
  }
  error = failure;
  return table;
}

}  // namespace app
