/*
 * Watches a running game and cuts its frames into finished replays. OnEndOfFrame snapshots the
 * state whenever a scene load is pending, and OnSceneLoaded turns that snapshot into the header of
 * a new recording. Frames are then kept from the load on, while Track notes when the game is armed
 * and where it was last over. The next load, or Finish, decides whether the recording is
 * continued, completed or dropped.
 */
#include "app/ReplayRecorder.h"

#include <utility>

#include "app/StateDump.h"
#include "engine/Debug.h"
#include "engine/Input.h"
#include "game/GameManager.h"
#include "platform/PlayerPrefs.h"
#include "platform/Services.h"
#include "platform/ads/AdNetwork.h"
#include "screens/UIManager.h"
#include "services/RewardAds.h"

namespace rg {

ReplayRecorder::ReplayRecorder(ReplayRecorderDef def) : def_(std::move(def)) {
  // Made before the first scene's load: that load starts from the state as it stands now.
  if (engine::Runtime* rt = engine::Runtime::CurrentOrNull()) beforeLoad_ = Now(*rt);
}

ReplayRecorder::~ReplayRecorder() {
  // The observer captures this recorder, so it is taken out before the recorder goes; otherwise
  // the input module would call into a destroyed object.
  if (engine::Runtime* rt = engine::Runtime::CurrentOrNull())
    if (auto* input = rt->GetModule<engine::InputModule>()) input->ObserveApplied({});
}

ReplayRecorder::Start ReplayRecorder::Now(engine::Runtime& rt) const {
  Start s{.clock = rt.Clock(),
          .random = rt.random().GetState(),
          .decorativeRandom = rt.decorativeRandom().GetState()};
  if (UIManager* ui = UIManager::Instance.Get()) {
    s.level = ui->levelType;
    s.restart = ui->isRestart;
    s.restoredScore = ui->score;
    s.continueCount = ui->continueCount;
    s.colorNo = ui->colorNo;
  }
  if (RewardAds* ads = RewardAds::RA.Get()) {
    s.readyCheckDue = rt.RoutineDue(*ads, "onReadyCheck");
    if (const platform::RewardedAd* ad = ads->advert()) {
      s.advert = ad->IsLoaded()                                           ? Replay::Advert::Loaded
                 : ad->GetState() == platform::RewardedAd::State::Loading ? Replay::Advert::Loading
                                                                          : Replay::Advert::Other;
      s.advertAnswersAt = ad->LoadAnswersAt();
    }
  }
  return s;
}

void ReplayRecorder::OnInput() {
  engine::Runtime& rt = engine::Runtime::Current();
  if (!inFrame_) {
    // The input module is installed after this one: it reports to the recorder from the first frame on.
    if (auto* input = rt.GetModule<engine::InputModule>())
      input->ObserveApplied([this](const engine::InputEvent& e) {
        if (open_ && frameEvents_.size() < kMaxEventsPerFrame) frameEvents_.push_back(e);
      });
    inFrame_ = true;
  }
  // Cleared before the input module applies this frame's events, so the list holds one frame's
  // input by the time OnEndOfFrame stores it.
  frameEvents_.clear();
  // An interruption between frames is charged to the frame now starting; one that arrives later in
  // this frame waits in interruptedBeforeFrame_ for the next.
  frameInterrupted_ = interruptedBeforeFrame_;
  interruptedBeforeFrame_ = false;
}

bool ReplayRecorder::OnInterrupt() {
  interruptedBeforeFrame_ = true;
  return true;
}

void ReplayRecorder::OnEndOfFrame() {
  engine::Runtime& rt = engine::Runtime::Current();
  if (open_) {
    // The unscaled step is stored because the player multiplies it by timeScale again; storing the
    // scaled one would apply the scale twice.
    AppendFrame(replay_.steps, rt.time().unscaledDeltaTime, frameInterrupted_, std::move(frameEvents_));
    frameEvents_ = {};
    // Counted before Track runs, so framesAtOver_ includes the frame in which the game became
    // over.
    ++replay_.frames;
    Track(rt);
  }
  // Taken at the end of the frame that asked for the load, the last moment before the load changes
  // the managers' state.
  if (rt.SceneLoadPending()) beforeLoad_ = Now(rt);
}

// Runs after each kept frame and once right after a load. Arming happens once per recording, on
// the first state other than Menu or None, and playSeconds counts from there, although the frames
// before it are kept too.
void ReplayRecorder::Track(engine::Runtime& rt) {
  const std::string state = GameStateName();
  GameManager* gm = GameManager::Instance.Get();
  if (!armed_ && state != "Menu" && state != "None") {
    armed_ = true;
    armedAt_ = rt.time().time;
    replay_.playedLevel = UIManager::Instance ? UIManager::Instance->levelType : 0;
  }
  if (!armed_) return;
  const bool over = state == "Over";
  // Only the change into Over sets the marks, so time spent on the panel does not move them. After
  // a continue wasOver_ is false again, and the next game over replaces them.
  if (over && !wasOver_) {
    framesAtOver_ = replay_.frames;
    stepsAtOver_ = replay_.steps.size();
    // The length of the last run is noted as well, because later frames can merge into it. If the
    // game is over with 5 runs, the last of 40 frames, 10 more equal frames make that 50; Complete
    // goes back to 5 runs and 40.
    lastStepCountAtOver_ = replay_.steps.empty() ? 0 : replay_.steps.back().count;
    overAt_ = rt.time().time;
    scoreAtOver_ = gm ? gm->score : 0;
    continueCountAtOver_ = UIManager::Instance ? UIManager::Instance->continueCount : 0;
  }
  wasOver_ = over;
  if (rt.time().time - armedAt_ > def_.maxPlaySeconds) {
    const long limit = static_cast<long>(def_.maxPlaySeconds);
    // Whole hours are written as hours: 10800 gives "3 hours", 90 gives "90 s".
    engine::Debug::LogWarning(
        "Replay recording stopped: the game is longer than " +
        (limit % 3600 == 0 ? std::to_string(limit / 3600) + " hours" : std::to_string(limit) + " s") +
        " and is not kept as a replay");
    Drop();
  }
}

void ReplayRecorder::OnSceneLoaded() {
  engine::Runtime& rt = engine::Runtime::Current();
  UIManager* ui = UIManager::Instance.Get();
  // The game scene: its controller is found (before PLAY its object is inactive, unpublished).
  const bool gameScene = GameStateName() != "None";
  if (armed_) {
    // A continue's reload carries the game on; any other load ends it.
    const bool continued = gameScene && wasOver_ && ui && ui->continueCount == continueCountAtOver_ + 1 &&
                           GameStateName() == "Armed";
    // The count must be exactly one above that at the game over, for example 2 after 1, and the
    // new scene must already be armed. A restart or a way home fails this test and ends the game.
    if (continued) {
      ++continues_;
      wasOver_ = false;
      return;
    }
    if (wasOver_)
      Complete();
    else
      Drop();
  }
  // Also closes a recording that was open but never armed, such as a menu left without playing.
  Drop();
  // A continue's load of a game that is not recorded (dropped, too long) starts no recording.
  if (!gameScene || (beforeLoad_.restart && beforeLoad_.restoredScore > 0)) return;
  open_ = true;
  replay_ = {};
  replay_.clock = beforeLoad_.clock;
  replay_.random = beforeLoad_.random;
  replay_.decorativeRandom = beforeLoad_.decorativeRandom;
  replay_.level = beforeLoad_.level;
  replay_.restart = beforeLoad_.restart;
  replay_.restoredScore = beforeLoad_.restoredScore;
  replay_.continueCount = beforeLoad_.continueCount;
  replay_.colorNo = beforeLoad_.colorNo;
  replay_.advert = beforeLoad_.advert;
  replay_.advertAnswersAt = beforeLoad_.advertAnswersAt;
  replay_.readyCheckDue = beforeLoad_.readyCheckDue;
  replay_.width = def_.width;
  replay_.height = def_.height;
  replay_.safeArea = def_.safeArea;
  replay_.touchScreen = def_.touchScreen;
  replay_.adFill = def_.adFill;
  replay_.adLoadSeconds = def_.adLoadSeconds;
  replay_.adWatchSeconds = def_.adWatchSeconds;
  // The scene's creation writes no setting, so what is stored now is what the load started from.
  if (platform::PreferenceStore* store = platform::CurrentServices().store)
    for (const auto& [key, value] : store->Keys()) replay_.prefs.emplace_back(key, value);
  Track(rt);  // a restart's load arms the game at once
}

void ReplayRecorder::Complete() {
  replay_.steps.resize(stepsAtOver_);
  if (!replay_.steps.empty()) replay_.steps.back().count = lastStepCountAtOver_;
  replay_.frames = framesAtOver_;
  replay_.finalScore = scoreAtOver_;
  replay_.continues = continues_;
  replay_.playSeconds = overAt_ - armedAt_;
  // The receiver gets a reference to replay_, whose steps Drop empties right after; it must copy
  // what it wants to keep.
  if (def_.finished) def_.finished(replay_);
  Drop();
}

// Frees the memory of the steps, which can be large after a long game. The header fields stay as
// they are until the next recording resets them.
void ReplayRecorder::Drop() {
  open_ = armed_ = wasOver_ = false;
  continues_ = 0;
  replay_.steps.clear();
  replay_.steps.shrink_to_fit();
}

// A second call hands nothing over, since both branches leave armed_ false.
void ReplayRecorder::Finish() {
  if (armed_ && wasOver_)
    Complete();
  else
    Drop();
}

}  // namespace rg
