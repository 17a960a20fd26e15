/*
 * Keeps one best replay per level on disk. KeepIfBest reads and decodes the kept file to compare
 * scores, then writes the new bytes under a temporary name and renames them into place. A failed
 * write or rename removes the temporary file and leaves the kept one as it was.
 */
#include "app/ReplayStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "engine/Debug.h"
#include "platform/RegularFile.h"

namespace rg {

namespace {
constexpr const char* kLevelNames[] = {"easy", "medium", "hard"};
}  // namespace

std::filesystem::path BestReplayPath(const std::filesystem::path& dataDir, int level) {
  // A level outside 0..2 shares the last name: both -1 and 7 give the "hard" file.
  const int l = level < 0 || level > 2 ? 2 : level;
  return dataDir / (std::string("replay-best-") + kLevelNames[l] + ".rgr");
}

bool ReadReplayFile(const std::filesystem::path& path, std::string& bytes, std::string& error) {
  bytes.clear();
  const int fd = platform::OpenRegularFile(path, O_RDONLY, error);
  if (fd < 0) return false;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path.string() + " cannot be read: " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // Tested after each chunk, so memory stays bounded whatever the file's size: at most one
    // buffer is read past the limit.
    if (bytes.size() > kMaxReplayBytes) {
      error =
          path.string() + " is longer than a replay can be (" + std::to_string(kMaxReplayBytes) + " bytes)";
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return true;
}

bool KeepIfBest(const std::filesystem::path& dataDir, const Replay& replay) {
  const std::filesystem::path path = BestReplayPath(dataDir, replay.playedLevel);
  std::string bytes, error;
  if (ReadReplayFile(path, bytes, error)) {
    Replay kept;
    std::string reason;
    if (DecodeReplay(bytes, kept, reason) == ReplayError::None) {
      // An equal score keeps the older replay.
      if (kept.finalScore >= replay.finalScore) return false;
    } else {
      engine::Debug::LogWarning("The kept replay " + path.string() + " cannot be read (" + reason +
                                "); this game's replay replaces it");
    }
  } else if (errno != ENOENT) {
    engine::Debug::LogWarning("The kept replay cannot be read: " + error +
                              "; this game's replay replaces it");
  }
  const std::string out = EncodeReplay(replay);
  std::filesystem::path fresh = path;
  fresh += ".new";
  const int fd = platform::CreateFreshFile(fresh, error);
  if (fd < 0) {
    engine::Debug::LogWarning("Cannot keep the replay of this game: " + error);
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  while (done < out.size()) {
    const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    // write may take only part of the data. If 60000 of 100000 bytes went out, the next call
    // starts at 60000 with 40000 left.
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename; otherwise the final name could point to an
  // incomplete file after a power loss.
  ok = ok && ::fsync(fd) == 0;
  // Saved here because close can change errno before the message is built.
  const int writeErrno = errno;
  ::close(fd);
  std::error_code ec;
  if (ok) std::filesystem::rename(fresh, path, ec);
  if (!ok || ec) {
    engine::Debug::LogWarning("Cannot keep the replay of this game in " + path.string() + ": " +
                              (ok ? ec.message() : std::string(std::strerror(writeErrno))));
    std::filesystem::remove(fresh, ec);
    return false;
  }
  return true;
}

}  // namespace rg
