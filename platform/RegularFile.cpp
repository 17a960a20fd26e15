/*
 * Opens files by descriptor and turns away whatever is not a regular file. The path overload
 * forwards to the C-string one, which opens first, then inspects the descriptor it got and closes
 * it on every later failure. CreateFreshFile needs no such inspection, since it unlinks the name
 * and creates the file itself. On success, error is left untouched.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a file of another kind";
}

}  // namespace

int OpenRegularFile(const std::filesystem::path& path, int flags, std::string& error, mode_t mode) {
  return OpenRegularFile(path.c_str(), flags, error, mode);
}

int OpenRegularFile(const char* path, int flags, std::string& error, mode_t mode) {
  // Without blocking: opening a named pipe for reading would wait for a writer, for ever.
  const int fd = ::open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) {
    // Saved first and restored last, because building the message may itself change errno.
    const int cause = errno;
    error = std::string(path) + (cause == ELOOP ? std::string(" is a symbolic link")
                                                : " cannot be opened: " + std::string(std::strerror(cause)));
    errno = cause;
    return -1;
  }
  struct stat info {};
  // Asks the descriptor, not the path, so the answer holds for the opened file even if the name is
  // replaced meanwhile.
  if (::fstat(fd, &info) != 0) {
    const int cause = errno;
    ::close(fd);
    error = std::string(path) + " cannot be read: " + std::strerror(cause);
    errno = cause;
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    error = std::string(path) + " is " + KindOf(info.st_mode) + ", not a regular file";
    errno = EINVAL;
    return -1;
  }
  // F_SETFL replaces the status flags as a set, so they are read first and only O_NONBLOCK is
  // dropped; O_APPEND, say, survives.
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    const int cause = errno;
    ::close(fd);
    error = std::string(path) + " cannot be opened: " + std::strerror(cause);
    errno = cause;
    return -1;
  }
  return fd;
}

int CreateFreshFile(const std::filesystem::path& path, std::string& error, mode_t mode) {
  // A missing name is fine here; a directory makes unlink fail and ends the call.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    const int cause = errno;
    error = "cannot replace " + path.string() + ": " + std::strerror(cause);
    errno = cause;
    return -1;
  }
  // O_EXCL follows no link and opens nothing that is there: a name made again in between is refused.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    const int cause = errno;
    error = "cannot create " + path.string() + ": " + std::strerror(cause);
    errno = cause;
  }
  return fd;
}

}  // namespace platform
