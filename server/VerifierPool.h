#pragma once
/// A pool of verifier processes that play submitted games again, so that the server ranks only the
/// scores that a replay reproduces. Each process plays one replay at a time; the pool keeps a bounded
/// queue in front of them and never plays a replay on the caller's thread.
///
/// The verifier speaks on its standard input and output: the pool writes a replay as a 4-byte
/// little-endian length and the bytes, and the verifier answers one JSON line:
///   {"accepted":true,"reason":"accepted","text":"","score":1234,"level":0,"playSeconds":118.5}
///   {"accepted":false,"reason":"score-differs","text":"played again, the game ends at 1229, not 1234"}
/// A verifier that answers something else or takes longer than the time-out is ended and a new one is
/// started for the next replay; the replay it was playing is answered Unavailable (503: the client
/// sends it again later), since the fault may be the server's. A verifier that dies while playing a
/// replay would die again on the same bytes: that replay is Rejected as "unplayable".
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct VerifyVerdict {
  enum class Kind { Accepted, Rejected, Unavailable };
  Kind kind = Kind::Unavailable;
  std::int64_t score = 0;  ///< Accepted: the score the replay ends with
  int level = -1;          ///< Accepted: the level played (0 easy, 1 medium, 2 hard); -1 when not said
  std::string reason;      ///< Rejected: the verifier's code ("score-differs"); else empty
  std::string message;     ///< one line for the client and the log
};

struct VerifierPoolOptions {
  std::string program;  ///< the verifier's path
  std::vector<std::string> args;
  int processes = 2;
  /// Replays that may wait for a verifier; Submit refuses more.
  std::size_t queueLimit = 64;
  /// How long one replay may take before its verifier is ended.
  std::chrono::milliseconds timeout{10000};
};

/// Reads a verifier's answer line; Unavailable with the reason when it is not one.
VerifyVerdict ParseVerdictLine(std::string_view line);

class VerifierPool {
 public:
  using Done = std::function<void(VerifyVerdict)>;

  /// Starts the processes. A program that cannot be started is reported by every answer (Unavailable).
  explicit VerifierPool(VerifierPoolOptions options);
  /// Answers every waiting replay Unavailable and ends the processes.
  ~VerifierPool();
  VerifierPool(const VerifierPool&) = delete;
  VerifierPool& operator=(const VerifierPool&) = delete;

  /// Queues a replay; `done` is called once, on one of the pool's threads. False when the queue is
  /// full: `done` is then not called, and the caller answers 503 with a Retry-After.
  bool Submit(std::string replay, Done done);

  /// Replays waiting for a verifier (not counting those being played).
  std::size_t QueueLength() const;
  /// Replays answered so far, and verifier processes started (including restarts).
  std::uint64_t Answered() const;
  std::uint64_t Started() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server
