#include "platform/DataDirectory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/RegularFile.h"
#include "platform/SqliteFile.h"

namespace platform::DataDirectory {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLockFile = "game.lock";
/// The longest name of a store's file in the directory (prefs.sqlite is as long).
constexpr std::string_view kLongestStoreFile = "games.sqlite";

fs::path HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return home;
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

fs::path Default() {
  constexpr const char* kAppFolder = "ringguard";
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    return fs::path(xdg) / kAppFolder;
  }
  const fs::path home = HomeDirectory();
  if (home.empty()) {
    return fs::path("ringguard-data");
  }
  return home / ".local" / "share" / kAppFolder;
}

Lock::Lock(const fs::path& directory) {
  const std::string where = "data directory " + directory.string();
  if (directory.empty()) {
    message_ = "data directory is empty; give a directory path";
    return;
  }
  std::error_code ec;
  // SQLite opens a file by its whole path, links resolved, and no longer one than MaxPathBytes: in a
  // longer directory both stores could only run in memory, so it is refused before anything is made.
  fs::path resolved = fs::weakly_canonical(fs::absolute(directory, ec), ec);
  if (ec) resolved = fs::absolute(directory, ec).lexically_normal();
  const std::size_t longest = (resolved / kLongestStoreFile).string().size();
  if (longest > sqlite::MaxPathBytes()) {
    message_ = "the path of the " + where + " is too long: its stores' files would have paths of " +
               std::to_string(longest) + " bytes, and SQLite opens files of up to " +
               std::to_string(sqlite::MaxPathBytes()) + "; give a shorter directory with --data-dir";
    return;
  }
  fs::create_directories(directory, ec);
  if (ec) {
    message_ = "cannot create " + where + ": " + ec.message();
    return;
  }
  if (!fs::is_directory(directory, ec)) {
    message_ = where + " is not a directory";
    return;
  }
  const std::string file = (directory / kLockFile).string();
  bool writable = true;
  std::string why;
  // A regular file only: a link at its name is never followed (its target never truncated), a named
  // pipe never waited on.
  fd_ = OpenRegularFile(file, O_RDWR | O_CREAT, why);
  if (fd_ < 0) {
    const int openErrno = errno;
    if (openErrno != EROFS && openErrno != EACCES && openErrno != EPERM && openErrno != ENOSPC &&
        openErrno != EDQUOT) {
      message_ = "cannot use the lock file: " + why;
      if (openErrno == ELOOP || openErrno == EINVAL) message_ += "; remove it, or give another directory";
      return;
    }
    writable = false;
    readOnlyReason_ = "the " + where + " cannot be written (" + std::strerror(openErrno) + ")";
    // A lock file that is there still tells whether another game reads the same directory.
    fd_ = OpenRegularFile(file, O_RDONLY, why);
  }
  if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int lockErrno = errno;
    if (lockErrno != EWOULDBLOCK) {
      // A file system without advisory locks (some network mounts): the game runs, unguarded.
      message_ = "the " + where + " cannot be locked (" + std::strerror(lockErrno) +
                 "); a second game started on it would not be noticed";
      state_ = writable ? State::Held : State::ReadOnly;
      return;
    }
    std::string holder;
    char text[32] = {};
    if (pread(fd_, text, sizeof text - 1, 0) > 0) {
      holder = std::string(text).substr(0, std::string(text).find('\n'));
    }
    state_ = State::Busy;
    message_ = "another game is using the " + where +
               (holder.empty() ? std::string() : " (process " + holder + ")") +
               "; quit it first, or give another directory with --data-dir";
    close(fd_);
    fd_ = -1;
    return;
  }
  if (!writable) {
    state_ = State::ReadOnly;
    return;
  }
  // The holder's process id, for the message of a game that is refused, written only now that the lock
  // is this game's, and only into a file of no other name (a hard link would empty another file). Best
  // effort: a full disk leaves the file empty, and the lock holds all the same.
  struct stat info {};
  const std::string pid = std::to_string(getpid()) + "\n";
  if (fstat(fd_, &info) == 0 && info.st_nlink == 1 && ftruncate(fd_, 0) == 0 &&
      pwrite(fd_, pid.data(), pid.size(), 0) < 0) {
    [[maybe_unused]] const int emptied = ftruncate(fd_, 0);  // a part of the id is worse than none
  }
  state_ = State::Held;
}

Lock::~Lock() {
  if (fd_ >= 0) {
    close(fd_);  // releases the lock
  }
}

}  // namespace platform::DataDirectory
