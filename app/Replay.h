#pragma once
/// A replay: everything that decides the outcome of one game, from the load of the game scene that
/// the game was started from to its final game over (continues included), as compact bytes.
///
/// The game is deterministic under its inputs: the clock and the rules' random state between two
/// frames, the state that outlives scene loads (level, restart marker, score to restore, continues,
/// colour index), the stored settings, the screen, the advert network's timing, then every frame's
/// time step (its exact bits) and the input events applied in that frame. Playing those again from the
/// same start ends in the same state, whatever the display's rate (app/ReplayPlayer.h).
///
/// The byte layout is docs/replay-format.md. DecodeReplay refuses, each with its own reason: bytes
/// that are no replay or were damaged (checksum), truncated bytes, an unknown format version, another
/// simulation version (both named), frame times outside 1/1000..1/10 s, inputs out of range, and a
/// game longer than kMaxPlaySeconds.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/Runtime.h"

namespace rg {

/// The layout of the bytes; a reader knows every version up to this one.
inline constexpr std::uint32_t kReplayFormatVersion = 1;
/// The simulation's version: raise it whenever a change makes recorded input play another game (a
/// rule, a number, the order of random draws, the floating-point results of the rules' maths).
inline constexpr std::uint32_t kSimulationVersion = 1;
/// Games longer than this (game seconds from the first armed frame) are not kept as replays.
inline constexpr double kMaxPlaySeconds = 3 * 60 * 60;
/// Frame times a replay may hold, seconds.
inline constexpr float kMinFrameTime = 0.001f, kMaxFrameTime = 0.1f;
/// Input events one frame may apply.
inline constexpr std::size_t kMaxEventsPerFrame = 64;
/// The largest replay read (a 3-hour game at 1000 frames a second with input in every one stays below).
inline constexpr std::size_t kMaxReplayBytes = 64u << 20;

/// One run of frames: `count` frames of time step `dt`; events and an interruption only when
/// count == 1. An interruption (a lost focus, a hidden page) reaches the game before its frame.
struct ReplayStep {
  float dt = 0;
  std::uint32_t count = 1;
  bool interrupted = false;
  std::vector<engine::InputEvent> events;
};

struct Replay {
  std::uint32_t formatVersion = kReplayFormatVersion;
  std::uint32_t simulationVersion = kSimulationVersion;
  // Before the game scene's load.
  engine::ClockState clock;
  engine::RandomSource::State random{};
  /// The decorations' stream: it moves no rule, but shakes and particles are shown where they were.
  engine::RandomSource::State decorativeRandom{};
  int level = 0;  ///< the chosen level at the load
  bool restart = false;
  int restoredScore = 0;
  int continueCount = 0;
  int colorNo = 0;
  int width = 1080, height = 1920;
  std::array<float, 4> safeArea{0, 0, 1080, 1920};
  bool touchScreen = false;
  bool adFill = true;
  double adLoadSeconds = 2, adWatchSeconds = 5;
  /// The advert as it stood, when the managers that outlive loads were there before the load.
  enum class Advert : std::uint8_t { None, Loaded, Loading, Other };
  Advert advert = Advert::None;
  double advertAnswersAt = -1;  ///< Loading: the game time its load answers at
  double readyCheckDue = -1;    ///< the game time of the advert's next readiness check; < 0: none yet
  std::vector<std::pair<std::string, int>> prefs;  ///< every stored setting, by key
  // The outcome.
  int playedLevel = 0;       ///< the level the game was played at
  int finalScore = 0;        ///< at the final game over
  int continues = 0;         ///< continues taken in the game
  double playSeconds = 0;    ///< game seconds from the armed frame to the final game over
  std::uint64_t frames = 0;  ///< frames recorded (the sum of the steps' counts)
  std::vector<ReplayStep> steps;
};

enum class ReplayError {
  None,
  Damaged,          ///< no replay, or a byte changed (checksum)
  Truncated,        ///< bytes missing at the end
  UnknownFormat,    ///< a format version this build does not read
  OtherSimulation,  ///< recorded by another simulation version
  FrameTime,        ///< a frame time outside kMinFrameTime..kMaxFrameTime
  InputOutOfRange,  ///< an input event or a header value no game can produce
  TooLong,          ///< longer than kMaxPlaySeconds, or too many bytes
  ScoreDiffers,     ///< the replayed game ends in another score
  OutcomeDiffers,   ///< the replayed game ends otherwise (not over, another time, level or continues)
};

/// The reason's stable name ("damaged", "truncated", "unknown-version", "other-simulation",
/// "frame-time", "input-range", "too-long", "score-differs", "outcome-differs"; "accepted" for None).
std::string_view ReplayErrorCode(ReplayError error);

/// The bytes of `replay` (its steps as given; see AppendFrame for merging runs).
std::string EncodeReplay(const Replay& replay);

/// Reads `bytes`; ReplayError::None and `out` filled, or the error with a one-line `reason`.
ReplayError DecodeReplay(std::string_view bytes, Replay& out, std::string& reason);

/// Adds one frame to `steps`, merging it into the last run when both have no input, no interruption
/// and the same time step.
void AppendFrame(std::vector<ReplayStep>& steps, float dt, bool interrupted,
                 std::vector<engine::InputEvent> events);

/// CRC-32 (the zlib polynomial) of `bytes`.
std::uint32_t Crc32(std::string_view bytes);

}  // namespace rg
