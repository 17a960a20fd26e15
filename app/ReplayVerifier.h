#pragma once
/// Verification of a replay: the game played again headless, as fast as it can, from the replay's
/// bytes; accepted only when it ends as the replay says (its score, its play time, its level, its
/// continues, on its game-over panel).
///
/// The engine keeps process-wide state (the current runtime, the services, the managers' instances):
/// one process verifies one game at a time. Each call makes the game's services and runtime afresh
/// and takes them down at its end, so calls one after another do not see each other.
#include <string>
#include <string_view>

#include "app/Replay.h"

namespace rg {

struct ReplayVerdict {
  bool accepted = false;
  ReplayError error = ReplayError::None;
  std::string reason;      ///< one line; empty when accepted
  int score = 0;           ///< the score the replayed game ended in (the recorded one when refused early)
  double playSeconds = 0;  ///< the replayed game's play time
};

ReplayVerdict VerifyReplay(std::string_view bytes);

/// Plays a decoded replay headless; the outcome as the replayed game's recording says it (frames,
/// score, continues, play time, level), or nothing when the replayed game never reached a game over.
struct ReplayOutcome {
  bool over = false;
  Replay summary;  ///< the outcome fields only (no steps)
  /// Notes the outcome of the replayed game as its recorder finished it.
  void Take(const Replay& played);
};
ReplayOutcome PlayReplayHeadless(const Replay& replay);

/// Compares what the replayed game did with what the replay says.
ReplayVerdict Judge(const Replay& replay, const ReplayOutcome& outcome);

}  // namespace rg
