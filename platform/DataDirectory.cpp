#include "platform/DataDirectory.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace platform::DataDirectory {
namespace {

namespace fs = std::filesystem;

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

bool EnsureWritable(const fs::path& path, std::string& error) {
  const std::string where = "data directory " + path.string();
  if (path.empty()) {
    error = "data directory is empty; give a directory path";
    return false;
  }
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) {
    error = "cannot create " + where + ": " + ec.message();
    return false;
  }
  if (!fs::is_directory(path, ec)) {
    error = where + " is not a directory";
    return false;
  }
  std::string probe = (path / ".write-probe-XXXXXX").string();
  const int fd = mkstemp(probe.data());
  if (fd < 0) {
    error = where + " is not writable: " + std::strerror(errno);
    return false;
  }
  const bool written = write(fd, "x", 1) == 1;
  const int writeErrno = errno;
  close(fd);
  unlink(probe.c_str());
  if (!written) {
    error = where + " is not writable: " + std::strerror(writeErrno);
    return false;
  }
  return true;
}

}  // namespace platform::DataDirectory
