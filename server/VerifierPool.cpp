/*
 * Checks replays by handing them to child processes over pipes and turning each one's answer line
 * into a verdict. Submit puts a job on a bounded queue; a worker thread takes it, starts its own
 * child if none is running, sends the replay, waits for a line and calls the job's callback. A
 * child is kept from one replay to the next and ended after an Unavailable or "unplayable"
 * verdict. One mutex guards the queue and the stop flag, while each child belongs to a single
 * worker and needs no lock.
 */
#include "server/VerifierPool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "server/Json.h"

extern char** environ;

namespace server {
namespace {

using Clock = std::chrono::steady_clock;

// An answer line longer than this is not a verifier's.
constexpr std::size_t kMaxLine = 4096;

VerifyVerdict Unavailable(std::string message) {
  VerifyVerdict v;
  v.kind = VerifyVerdict::Kind::Unavailable;
  v.message = std::move(message);
  return v;
}

// One verifier process and the pipes to it.
class Child {
 public:
  Child() = default;
  // A copy would close the same descriptors and kill the same process a second time.
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { End(); }

  // Stays true for a process that died by itself, until End reaps it.
  bool Running() const { return pid_ > 0; }

  // Starts the program; the reason on failure.
  std::string Start(const VerifierPoolOptions& options) {
    // The child reads from in[0] and writes to out[1]; the pool keeps in[1] and out[0].
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return std::string("cannot make a pipe: ") + std::strerror(errno);
    if (pipe2(out, O_CLOEXEC) != 0) {
      // Closing the first pipe may overwrite errno, so it is saved for the message.
      const int e = errno;
      close(in[0]), close(in[1]);
      return std::string("cannot make a pipe: ") + std::strerror(e);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The verifier holds nothing of the server's: no listening socket, no database file.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // All strings are stored before their pointers are taken, because a growing vector moves its
    // strings and would leave argv dangling.
    std::vector<std::string> argStore;
    argStore.push_back(options.program);
    argStore.insert(argStore.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, options.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here: a write end still open in this process would hide the
    // end of file that tells ReadLine the verifier died.
    close(in[0]);
    close(out[1]);
    // posix_spawn returns its error number, so the message uses rc and not errno.
    if (rc != 0) {
      close(in[1]), close(out[0]);
      return "cannot start the verifier " + options.program + ": " + std::strerror(rc);
    }
    pid_ = pid;
    toChild_ = in[1];
    fromChild_ = out[0];
    // Bytes left from an earlier process must not be read as the new one's answer.
    pending_.clear();
    return {};
  }

  // Can be called repeatedly, since the fields are reset to their empty values. The kill comes
  // before waitpid because the process id cannot be reused until the child is reaped.
  void End() {
    if (toChild_ >= 0) close(toChild_);
    if (fromChild_ >= 0) close(fromChild_);
    toChild_ = fromChild_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = 0;
  }

  // Writes one framed replay; false when the verifier is gone.
  bool Send(const std::string& replay) {
    // The length goes out lowest byte first: 1000 bytes (0x3E8) gives E8 03 00 00.
    const auto n = static_cast<std::uint32_t>(replay.size());
    const unsigned char header[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                     static_cast<unsigned char>(n >> 16),
                                     static_cast<unsigned char>(n >> 24)};
    return WriteAll(header, sizeof header) && WriteAll(replay.data(), replay.size());
  }

  // Reads one answer line before the deadline; nullopt with the reason in `why`.
  // `stopped` is set when the verifier closed its output (it died).
  std::optional<std::string> ReadLine(Clock::time_point deadline, std::string& why, bool& stopped) {
    for (;;) {
      // Looked for before the deadline is checked, so a line that has already arrived is returned
      // even when time has just run out.
      if (const auto nl = pending_.find('\n'); nl != std::string::npos) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return line;
      }
      if (pending_.size() > kMaxLine) {
        why = "the verifier answered a line longer than " + std::to_string(kMaxLine) + " bytes";
        return std::nullopt;
      }
      // Rounds down to whole milliseconds, so less than one left counts as none. The test below
      // also keeps a negative value from poll, which would wait without end.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        why = "the verifier took too long";
        return std::nullopt;
      }
      pollfd p{fromChild_, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) {
        why = std::string("cannot wait for the verifier: ") + std::strerror(errno);
        return std::nullopt;
      }
      if (ready == 0) continue;  // the deadline check above ends it
      char buf[1024];
      const ssize_t got = read(fromChild_, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      // Zero is end of file; a line begun but not finished is dropped.
      if (got <= 0) {
        why = "the verifier stopped";
        stopped = true;
        return std::nullopt;
      }
      pending_.append(buf, static_cast<std::size_t>(got));
    }
  }

 private:
  // A pipe may take only part of a large replay, so the rest is written in further rounds.
  bool WriteAll(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t put = write(toChild_, p, size);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      p += put;
      size -= static_cast<std::size_t>(put);
    }
    return true;
  }

  pid_t pid_ = 0;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string pending_;
};

}  // namespace

// Fields that are unknown or of the wrong kind are skipped, not refused: "accepted":"true" as a
// string counts as missing and gives Unavailable.
VerifyVerdict ParseVerdictLine(std::string_view line) {
  std::string why;
  const auto fields = ParseJsonObject(line, why);
  if (!fields) return Unavailable("the verifier's answer is not JSON: " + why);
  std::optional<bool> accepted;
  VerifyVerdict v;
  bool haveScore = false;
  for (const JsonField& f : *fields) {
    if (f.key == "accepted" && f.value.kind == JsonValue::Kind::Bool) {
      accepted = f.value.text == "true";
    } else if (f.key == "score" && f.value.kind == JsonValue::Kind::Whole && !f.value.wholeTooBig) {
      v.score = f.value.whole;
      haveScore = true;
    } else if (f.key == "level" && f.value.kind == JsonValue::Kind::Whole && !f.value.wholeTooBig &&
               f.value.whole >= 0 && f.value.whole <= 2) {
      // A level outside 0 to 2, such as 7, is skipped and leaves -1.
      v.level = static_cast<int>(f.value.whole);
    } else if (f.key == "reason" && f.value.kind == JsonValue::Kind::String) {
      v.reason = f.value.text;
    } else if (f.key == "text" && f.value.kind == JsonValue::Kind::String) {
      v.message = f.value.text;
    }
  }
  if (!accepted) return Unavailable("the verifier's answer has no \"accepted\"");
  if (*accepted) {
    if (!haveScore) return Unavailable("the verifier accepted a replay without a score");
    v.kind = VerifyVerdict::Kind::Accepted;
    // The verifier may send a reason with an accepted replay too; callers see one only on a
    // rejection.
    v.reason.clear();
    return v;
  }
  if (v.reason.empty()) return Unavailable("the verifier rejected a replay without a reason");
  v.kind = VerifyVerdict::Kind::Rejected;
  if (v.message.empty()) v.message = v.reason;
  return v;
}

// The options are set before the workers start and only read afterwards, so they need no lock. The
// counters are atomic because they are read without the mutex.
struct VerifierPool::Impl {
  struct Job {
    std::string replay;
    Done done;
  };

  VerifierPoolOptions options;
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> queue;
  bool stopping = false;
  std::atomic<std::uint64_t> answered{0};
  std::atomic<std::uint64_t> started{0};
  std::vector<std::thread> workers;

  void Work() {
    // A write to a verifier that just died must fail with EPIPE, not end the server.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    Child child;
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || !queue.empty(); });
        // Stopping is tested before the queue, so a worker takes no further job; the destructor
        // answers those left.
        if (stopping) return;
        job = std::move(queue.front());
        queue.pop_front();
      }
      VerifyVerdict verdict = Play(child, job.replay);
      // A verifier that timed out could still write its late answer, which would then be taken for
      // the next replay's.
      if (verdict.kind == VerifyVerdict::Kind::Unavailable || verdict.reason == "unplayable") child.End();
      // A SIGPIPE raised by the failed write stays pending on this thread; take it.
      const timespec none{0, 0};
      while (sigtimedwait(&pipe, nullptr, &none) > 0) {
      }
      ++answered;
      // Runs on this worker without the mutex, so the callback may call Submit, but a slow one
      // holds up this worker's next replay.
      job.done(std::move(verdict));
    }
  }

  VerifyVerdict Play(Child& child, const std::string& replay) {
    if (!child.Running()) {
      // After a failed start the child is still not running, so the next replay tries again.
      if (std::string why = child.Start(options); !why.empty()) return Unavailable(why);
      ++started;
    }
    bool stopped = false;
    std::string why;
    std::optional<std::string> line;
    if (!child.Send(replay)) {
      stopped = true;
    } else {
      line = child.ReadLine(Clock::now() + options.timeout, why, stopped);
    }
    if (stopped) {
      // A verifier that a replay brings down would fall again on the same bytes: sending them later
      // cannot help, so the replay is refused rather than asked for again.
      VerifyVerdict v;
      v.kind = VerifyVerdict::Kind::Rejected;
      v.reason = "unplayable";
      v.message = "the replay stopped the verifier";
      return v;
    }
    if (!line) return Unavailable(why);
    return ParseVerdictLine(*line);
  }
};

// Starts threads, not verifiers: each worker starts its process at its first replay. A count of
// zero or less gives one worker.
VerifierPool::VerifierPool(VerifierPoolOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  const int n = impl_->options.processes > 0 ? impl_->options.processes : 1;
  for (int i = 0; i < n; ++i) impl_->workers.emplace_back([this] { impl_->Work(); });
}

// The waiting jobs are taken out under the lock, then the workers finish and answer what they are
// playing. Joining them also ends their children. The waiting jobs are answered last, on the
// destroying thread, and are not counted in Answered.
VerifierPool::~VerifierPool() {
  std::deque<Impl::Job> left;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    left.swap(impl_->queue);
  }
  impl_->wake.notify_all();
  for (std::thread& t : impl_->workers) t.join();
  for (Impl::Job& job : left) job.done(Unavailable("the server is stopping"));
}

bool VerifierPool::Submit(std::string replay, Done done) {
  {
    std::lock_guard lock(impl_->mutex);
    // Jobs being played have left the queue: with a limit of 64 and two workers, up to 66 replays
    // can be in hand.
    if (impl_->stopping || impl_->queue.size() >= impl_->options.queueLimit) return false;
    impl_->queue.push_back({std::move(replay), std::move(done)});
  }
  impl_->wake.notify_one();
  return true;
}

std::size_t VerifierPool::QueueLength() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->queue.size();
}

std::uint64_t VerifierPool::Answered() const {
  return impl_->answered;
}

std::uint64_t VerifierPool::Started() const {
  return impl_->started;
}

}  // namespace server
