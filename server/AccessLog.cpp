/*
 * Callers append finished lines to one shared buffer under a mutex, and a single thread swaps that
 * buffer out and writes it with the mutex released, so a slow disk does not hold up Write. Open
 * has to come before the first Write, because it sets file_ without the lock.
 */
#include "server/AccessLog.h"

#include <cerrno>
#include <chrono>
#include <cstring>

namespace server {

bool AccessLog::Open(const std::string& path, std::string& error) {
  if (path.empty()) return true;
  if (path == "-") {
    file_ = stderr;
  } else {
    file_ = std::fopen(path.c_str(), "ae");
    if (!file_) {
      error = "cannot open the access log " + path + ": " + std::strerror(errno);
      return false;
    }
    own_ = true;
  }
  thread_ = std::thread([this] { Flusher(); });
  return true;
}

AccessLog::~AccessLog() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    cv_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  if (own_) std::fclose(file_);
}

void AccessLog::Write(std::string line) {
  if (!file_) return;
  line += '\n';
  std::lock_guard lock(mutex_);
  pending_ += line;
}

void AccessLog::Flusher() {
  std::string out;
  std::unique_lock lock(mutex_);
  while (true) {
    cv_.wait_for(lock, std::chrono::milliseconds(100), [&] { return stop_; });
    out.swap(pending_);
    const bool last = stop_;
    lock.unlock();
    if (!out.empty()) {
      std::fwrite(out.data(), 1, out.size(), file_);
      std::fflush(file_);
      out.clear();
    }
    lock.lock();
    // Leaves only after a pass that saw the stop and found nothing added during its own write.
    if (last && pending_.empty()) return;
  }
}

}  // namespace server
