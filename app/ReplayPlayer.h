#pragma once
/// Plays a replay (app/Replay.h) in a runtime, frame by frame.
///
/// The player is the first module of the run (InstallGame's `first`). BeginReplay sets the runtime to
/// the replay's start: the game scene loaded once (the managers that outlive loads), the state they
/// carry and the stored settings as recorded, the clock and the rules' random state restored, then the
/// game scene loaded again, as the recorded game's load did. Each frame then takes the recorded time
/// step, whatever the backend says (a window at 60 Hz plays a 144 Hz recording through the same steps),
/// and the recorded input and interruptions. Nothing the player does reaches a playing replay: outside
/// input and the backend's interruptions are held back. After the last recorded frame the player stops
/// and calls its `ended` hook (the --replay run quits there).
///
/// The replayed game writes its settings (best scores, counters) into the run's preference store:
/// a run that plays a replay installs a store of its own (an in-memory or read-only one), never the
/// player's. A ReplayRecorder placed after the player records the replayed game again, which is how a
/// replay's outcome is read (VerifyReplay).
#include <filesystem>
#include <functional>

#include "app/Boot.h"
#include "app/Replay.h"
#include "engine/Runtime.h"

namespace rg {

class ReplayPlayer : public engine::Module {
 public:
  ReplayPlayer(Replay replay, std::function<void()> ended);

  void OnInput() override;
  void OnEndOfFrame() override;
  bool OnInterrupt() override { return delivering_; }

  const Replay& replay() const { return replay_; }
  /// True once every recorded frame was played.
  bool Ended() const { return ended_; }
  /// Frames played so far.
  std::uint64_t FramesPlayed() const { return played_; }

 private:
  friend bool BeginReplay(engine::Runtime& runtime, ReplayPlayer& player);
  Replay replay_;
  std::function<void()> endedHook_;
  std::size_t step_ = 0;
  std::uint32_t inStep_ = 0;  // frames of the current step already played
  double before_ = 0;         // game time as the last frame ended
  std::uint64_t played_ = 0;
  bool ended_ = false, delivering_ = false, begun_ = false;
};

/// Sets `runtime` (its game installed, `player` first among its modules) to the replay's start; the
/// next frame is the replay's first. Call between frames. Refused (false, one error line) while the
/// installed preference store writes to a file: the replayed game would write over the player's
/// settings. In the running app ("watch the best"): install an in-memory store with
/// platform::ScopedServices, add a ReplayPlayer, BeginReplay, and leave by reloading the menu.
bool BeginReplay(engine::Runtime& runtime, ReplayPlayer& player);

/// An empty folder of its own (in the system's temporary folder) for a replayed game's services, which
/// only read it; removed with everything in it at destruction. path() is empty when none could be made.
class ReplayScratchDirectory {
 public:
  ReplayScratchDirectory();
  ~ReplayScratchDirectory();
  ReplayScratchDirectory(const ReplayScratchDirectory&) = delete;
  ReplayScratchDirectory& operator=(const ReplayScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// The start-up of a run that plays `replay`: its screen, safe area, touch support and advert timing,
/// on `dataDir` whose stores are only read (the replayed game's writes stay in memory).
BootConfig ReplayBootConfig(const Replay& replay, const std::filesystem::path& dataDir);

}  // namespace rg
