#pragma once
// The game's installed data (the window icon): share/ringguard beside the games folder of an installed
// game (/usr/games/ringguard reads /usr/share/ringguard), or share/ringguard beside the executable in a
// build folder. It is found from where the executable is, never from a fixed path, so a package
// unpacked under any root runs with its own data.
#include <filesystem>
#include <optional>
#include <vector>

namespace app {

/// The running executable's path (/proc/self/exe); empty when the system does not say.
std::filesystem::path ExecutablePath();

/// The folders where the data of the executable `executable` may be, in the order they are tried.
std::vector<std::filesystem::path> GameDataCandidates(const std::filesystem::path& executable);

/// The first candidate that holds the game's data (its window icon); nothing when none does.
std::optional<std::filesystem::path> FindGameData(const std::filesystem::path& executable);

/// The window icon within a data folder.
std::filesystem::path WindowIconFile(const std::filesystem::path& dataDir);

}  // namespace app
