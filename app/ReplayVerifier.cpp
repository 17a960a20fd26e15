/*
 * Checks a replay by playing it without a display and comparing the result with what it claims.
 * VerifyReplay decodes the bytes, PlayReplayHeadless runs the game with a player and a recorder
 * side by side, and Judge compares the recorder's result with the replay's own header. The claimed
 * outcome has no influence on the run; it is only read afterwards.
 */
#include "app/ReplayVerifier.h"

#include <cstdio>

#include "app/Boot.h"
#include "app/ReplayPlayer.h"
#include "app/ReplayRecorder.h"
#include "engine/MainLoop.h"
#include "platform/Log.h"
#include "platform/Services.h"

namespace rg {

namespace {

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", s);
  return text;
}

}  // namespace

// Copies the results but not the steps, so the outcome stays small however long the game was.
void ReplayOutcome::Take(const Replay& played) {
  over = true;
  summary.playedLevel = played.playedLevel;
  summary.finalScore = played.finalScore;
  summary.continues = played.continues;
  summary.playSeconds = played.playSeconds;
  summary.frames = played.frames;
}

ReplayOutcome PlayReplayHeadless(const Replay& replay) {
  static ReplayScratchDirectory scratch;  // one for the process, removed at its exit
  platform::TeeSink quiet;                // no sinks: the replayed game's log lines are dropped
  platform::ScopedServices logScope(platform::Services{.log = &quiet});
  const BootConfig config = ReplayBootConfig(replay, scratch.path());
  RunServices services(config);
  engine::Runtime rt;
  ReplayPlayer* player = nullptr;
  ReplayRecorder* recorder = nullptr;
  ReplayOutcome outcome;
  InstallGame(rt, config, services, {}, [&](engine::Runtime& r) {
    // The hook runs at the end of the last recorded frame and asks the main loop to stop.
    player = &r.AddModule<ReplayPlayer>(replay, [&r] { r.RequestQuit(0); });
    // Screen and advert values are left at their defaults: they only fill the header of the new
    // recording, and Take copies none of them.
    recorder = &r.AddModule<ReplayRecorder>(
        ReplayRecorderDef{.finished = [&](const Replay& played) { outcome.Take(played); }});
  });
  // The outcome returned here has over false, which Judge reports as a game without a game over.
  if (!BeginReplay(rt, *player)) return outcome;
  engine::HeadlessBackend backend;
  engine::RunMainLoop(rt, backend, {});
  // A recorded game ends with its game-over frame, so no later load completes it. Finish does that
  // and calls the finished hook; without it over would stay false.
  recorder->Finish();
  return outcome;
}

// The first difference found gives the reason, so a wrong score is reported before a wrong time.
// Seconds are compared exactly, without a tolerance, because the same steps from the same start
// must add up to the same value.
ReplayVerdict Judge(const Replay& replay, const ReplayOutcome& outcome) {
  ReplayVerdict v{.score = outcome.summary.finalScore, .playSeconds = outcome.summary.playSeconds};
  const Replay& got = outcome.summary;
  if (!outcome.over) {
    v.error = ReplayError::OutcomeDiffers;
    v.reason = "the replayed game does not end in a game over";
  } else if (got.finalScore != replay.finalScore) {
    v.error = ReplayError::ScoreDiffers;
    v.reason = "the replayed game ends in score " + std::to_string(got.finalScore) + ", the replay says " +
               std::to_string(replay.finalScore);
  } else if (got.frames != replay.frames || got.playSeconds != replay.playSeconds) {
    v.error = ReplayError::OutcomeDiffers;
    v.reason = "the replayed game is over after " + Seconds(got.playSeconds) + " s (" +
               std::to_string(got.frames) + " frames), the replay says " + Seconds(replay.playSeconds) +
               " s (" + std::to_string(replay.frames) + " frames)";
  } else if (got.playedLevel != replay.playedLevel || got.continues != replay.continues) {
    v.error = ReplayError::OutcomeDiffers;
    v.reason = "the replayed game is played at level " + std::to_string(got.playedLevel) + " with " +
               std::to_string(got.continues) + " continues, the replay says level " +
               std::to_string(replay.playedLevel) + " with " + std::to_string(replay.continues);
  }
  v.accepted = v.error == ReplayError::None;
  return v;
}

ReplayVerdict VerifyReplay(std::string_view bytes) {
  Replay replay;
  std::string reason;
  const ReplayError error = DecodeReplay(bytes, replay, reason);
  if (error != ReplayError::None)
    return {.error = error, .reason = reason, .score = replay.finalScore, .playSeconds = replay.playSeconds};
  return Judge(replay, PlayReplayHeadless(replay));
}

}  // namespace rg
