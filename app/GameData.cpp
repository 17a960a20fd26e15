#include "app/GameData.h"

#include <system_error>

#ifndef RG_DATA_FROM_EXECUTABLE
#define RG_DATA_FROM_EXECUTABLE "../share/ringguard"
#endif

namespace app {

std::filesystem::path ExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

std::vector<std::filesystem::path> GameDataCandidates(const std::filesystem::path& executable) {
  if (executable.empty()) return {};
  const std::filesystem::path folder = executable.parent_path();
  // Installed: the data folder as the install rules place it from the games folder. Built: the build
  // writes the same files under share/ beside the executable.
  return {(folder / RG_DATA_FROM_EXECUTABLE).lexically_normal(), folder / "share" / "ringguard"};
}

std::filesystem::path WindowIconFile(const std::filesystem::path& dataDir) {
  return dataDir / "ringguard.png";
}

std::optional<std::filesystem::path> FindGameData(const std::filesystem::path& executable) {
  for (const std::filesystem::path& dir : GameDataCandidates(executable)) {
    std::error_code error;
    if (std::filesystem::is_regular_file(WindowIconFile(dir), error)) return dir;
  }
  return std::nullopt;
}

}  // namespace app
