#pragma once
/// The replay of the best game of each level, kept in the data directory as replay-best-easy.rgr,
/// replay-best-medium.rgr and replay-best-hard.rgr. A new file is written beside its name and renamed
/// over it, so a killed game leaves the old best or the new one, never a part of either.
#include <filesystem>
#include <string>

#include "app/Replay.h"

namespace rg {

std::filesystem::path BestReplayPath(const std::filesystem::path& dataDir, int level);

/// Reads a replay file (a regular file of at most kMaxReplayBytes): false with a one-line reason.
bool ReadReplayFile(const std::filesystem::path& path, std::string& bytes, std::string& error);

/// Keeps `replay` as its level's best when it scores more than the kept one (or none is kept, or the
/// kept one cannot be read: one warning line says so). True when it was written.
bool KeepIfBest(const std::filesystem::path& dataDir, const Replay& replay);

}  // namespace rg
