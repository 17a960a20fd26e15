#pragma once
/// One line per answered request: time, address, method, route target, status, error code, bytes,
/// milliseconds and the player when a token named one. Never a header (so never a token) and never a
/// body (so never a secret). Lines gather in memory and a thread writes them out every 100 ms.
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace server {

class AccessLog {
 public:
  /// "-": standard error; "": no log; else a file, appended to.
  bool Open(const std::string& path, std::string& error);
  ~AccessLog();
  void Write(std::string line);  ///< the line without its newline

 private:
  void Flusher();
  std::FILE* file_ = nullptr;
  bool own_ = false;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::string pending_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace server
