#pragma once
// Helpers of the platform tests: temporary directories, whole-file reads and writes, environment.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "support/TempDirectory.h"

namespace rgtest {

using TempDirectory = testsupport::TempDirectory;

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

/// Sets (or, with nullptr, unsets) an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

/// A small tmpfs of its own on a fresh temporary directory, for real read-only and full-disk errors.
/// It is mounted inside a private mount namespace of the test process (entered once; a user namespace
/// where the process may not mount), so nothing stays mounted when the process ends, however it ends.
/// Where neither is allowed, Available() is false and Error() says why: the test skips.
class ScratchMount {
 public:
  explicit ScratchMount(const char* size = "1m") {
    error_ = EnterPrivateNamespace();
    if (!error_.empty()) return;
    const std::string options = std::string("size=") + size + ",mode=0755";
    if (mount("tmpfs", dir_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      error_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~ScratchMount() {
    if (mounted_) umount2(dir_.Path().c_str(), MNT_DETACH);
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  bool Available() const { return mounted_; }
  const std::string& Error() const { return error_; }
  const std::filesystem::path& Path() const { return dir_.Path(); }

  /// Remounts the file system read-only (true) or read-write (false); every file must be closed.
  bool SetReadOnly(bool readOnly) {
    return mount(nullptr, dir_.Path().c_str(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0), nullptr) ==
           0;
  }
  /// Writes a file until the file system has no byte left.
  bool Fill() {
    const int fd = open((dir_.Path() / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string page(4096, 'f');
    while (write(fd, page.data(), page.size()) > 0) {
    }
    while (write(fd, "f", 1) > 0) {
    }
    const bool full = errno == ENOSPC;
    close(fd);
    return full;
  }
  void Free() {
    std::error_code ec;
    std::filesystem::remove(dir_.Path() / "filler", ec);
  }

 private:
  static std::string EnterPrivateNamespace() {
    static const std::string error = [] {
      const uid_t uid = getuid();
      const gid_t gid = getgid();
      if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
          return std::string("no private mount namespace: ") + std::strerror(errno);
        }
        const auto put = [](const char* file, const std::string& text) {
          const int fd = open(file, O_WRONLY | O_CLOEXEC);
          const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
          if (fd >= 0) close(fd);
          return ok;
        };
        put("/proc/self/setgroups", "deny");
        if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
          return std::string("cannot map the user into a user namespace");
        }
      }
      if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
      }
      return std::string();
    }();
    return error;
  }

  TempDirectory dir_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace rgtest
