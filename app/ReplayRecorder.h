#pragma once
/// Records every game as a replay (app/Replay.h).
///
/// The recorder is the first module of a run. At every load of the game scene it notes the start:
/// the clock and the rules' random state as they stood before the load, the state that outlives the
/// load, the stored settings. From then on it keeps each frame's time step and the input events the
/// input module applied in it, and the interruptions before a frame. A recording becomes a game when
/// the game is armed (PLAY, or a restart's reload); a continue's reload carries it on; it is finished
/// at the final game over, when the player leaves the game-over panel by any other way than a
/// continue (restart, home, quit): its frames end with the frame in which the game was over the
/// last time. A game left before its game over, or longer than kMaxPlaySeconds, is no replay.
#include <functional>
#include <string>
#include <vector>

#include "app/Replay.h"
#include "engine/Runtime.h"

namespace rg {

struct ReplayRecorderDef {
  int width = 1080, height = 1920;
  std::array<float, 4> safeArea{0, 0, 1080, 1920};
  bool touchScreen = false;
  bool adFill = true;
  double adLoadSeconds = 2, adWatchSeconds = 5;
  /// A game longer than this is not kept (one log line says so when it passes it).
  double maxPlaySeconds = kMaxPlaySeconds;
  /// Gets each finished game (main loop).
  std::function<void(const Replay&)> finished;
};

class ReplayRecorder : public engine::Module {
 public:
  explicit ReplayRecorder(ReplayRecorderDef def);
  ~ReplayRecorder() override;

  void OnInput() override;
  void OnEndOfFrame() override;
  void OnSceneLoaded() override;
  bool OnInterrupt() override;

  /// The run ends: a game on its game-over panel is finished, any other is dropped.
  void Finish();
  /// Whether a game is being recorded (armed, not yet finished).
  bool Recording() const { return armed_; }

 private:
  struct Start {
    engine::ClockState clock;
    engine::RandomSource::State random{};
    engine::RandomSource::State decorativeRandom{};
    int level = 0, restoredScore = 0, continueCount = 0, colorNo = 0;
    bool restart = false;
    Replay::Advert advert = Replay::Advert::None;
    double advertAnswersAt = -1, readyCheckDue = -1;
  };
  Start Now(engine::Runtime& rt) const;
  void Track(engine::Runtime& rt);
  void Complete();
  void Drop();

  ReplayRecorderDef def_;
  Start beforeLoad_;    // as the last frame ended (the state a load that follows starts from)
  bool open_ = false;   // a game scene was loaded: frames are kept
  bool armed_ = false;  // the game was armed: the recording is a game
  Replay replay_;
  std::vector<engine::InputEvent> frameEvents_;
  bool interruptedBeforeFrame_ = false, frameInterrupted_ = false;
  bool inFrame_ = false;
  std::string lastState_;
  double armedAt_ = 0;
  std::uint64_t framesAtOver_ = 0;
  std::size_t stepsAtOver_ = 0;
  std::uint32_t lastStepCountAtOver_ = 0;
  double overAt_ = -1;
  int scoreAtOver_ = 0, continueCountAtOver_ = 0, continues_ = 0;
  bool wasOver_ = false;
};

}  // namespace rg
