#pragma once
/// The data directory: where the preference store and the local services keep their files.
/// The app uses --data-dir DIR when given, else Default(), and holds the directory's Lock for the
/// whole run before it opens any store there.
#include <filesystem>
#include <string>

namespace platform::DataDirectory {

/// $XDG_DATA_HOME/ringguard, or ~/.local/share/ringguard when XDG_DATA_HOME is unset, empty or not
/// an absolute path (the XDG rule). Without a home directory: ./ringguard-data.
std::filesystem::path Default();

/// One game per data directory. The lock is an advisory lock (flock) on the file "game.lock" in the
/// directory, held while the object lives. The system drops it when the process ends, however it
/// ends, so a killed game never blocks the next start. The descriptor is closed on exec, so a program
/// the game starts (the link opener) never keeps it.
///
/// - Held: this game owns the directory and its stores open for writing.
/// - Busy: another game holds it; this one must not open the stores.
/// - ReadOnly: no lock file can be written there (read-only directory or mount, no space for it);
///   the stores are only read, for ReadOnlyReason(). A lock file that is there is still locked, so a
///   second game on the same read-only directory is refused too.
/// - Failed: the directory cannot be made or is no directory, its path is too long for the stores'
///   files in it (sqlite::MaxPathBytes, links resolved): nothing is made then; or something other than
///   a regular file stands at the lock file's name (a symbolic link, a named pipe): it is never
///   followed, waited on or taken over.
///
/// The game's process id is written into the lock file only once the lock is held, and only when the
/// file has no other name (a hard link), so no file the game did not make is ever emptied.
class Lock {
 public:
  enum class State { Held, Busy, ReadOnly, Failed };

  /// Creates the directory with its parents if needed, then takes the lock without waiting.
  explicit Lock(const std::filesystem::path& directory);
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  State GetState() const { return state_; }
  /// For Busy and Failed: a message naming the directory and the cause. For Held and ReadOnly: a
  /// warning when the file system takes no advisory locks, else "".
  const std::string& Message() const { return message_; }
  /// For ReadOnly: why the directory cannot be written, naming it ("" otherwise).
  const std::string& ReadOnlyReason() const { return readOnlyReason_; }

 private:
  State state_ = State::Failed;
  int fd_ = -1;
  std::string message_;
  std::string readOnlyReason_;
};

}  // namespace platform::DataDirectory
