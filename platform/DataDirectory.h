#pragma once
/// The data directory: where the preference store and the local services keep their files.
/// The app uses --data-dir DIR when given, else Default(), and calls EnsureWritable before it opens
/// any store there.
#include <filesystem>
#include <string>

namespace platform::DataDirectory {

/// $XDG_DATA_HOME/ringguard, or ~/.local/share/ringguard when XDG_DATA_HOME is unset, empty or not
/// an absolute path (the XDG rule). Without a home directory: ./ringguard-data.
std::filesystem::path Default();

/// Creates the directory with its parents if needed and checks that a file can be created in it
/// (a probe file is written and removed). On failure returns false and sets error to a message
/// naming the directory and the reason.
bool EnsureWritable(const std::filesystem::path& path, std::string& error);

}  // namespace platform::DataDirectory
