/*
 * Puts a runtime back at a recorded game's start and then drives it frame by frame from the
 * recorded steps. BeginReplay restores settings, managers, random state and clock, and sets
 * begun_; OnInput then replaces each frame's time and feeds its input, and OnEndOfFrame moves on
 * through the runs. While begun_ is false both hooks return at once, so a frame run during the
 * preparation uses up no recorded step.
 */
#include "app/ReplayPlayer.h"

#include <stdlib.h>

#include <system_error>
#include <utility>

#include "engine/Debug.h"
#include "engine/Input.h"
#include "platform/PlayerPrefs.h"
#include "platform/Services.h"
#include "platform/ads/AdNetwork.h"
#include "screens/UIManager.h"
#include "services/RewardAds.h"

namespace rg {

namespace {

// The stored settings exactly as recorded: nothing more, nothing less.
void StoreSettings(const Replay& replay) {
  platform::PreferenceStore* store = platform::CurrentServices().store;
  if (!store) return;
  store->DeleteAll();
  for (const auto& [key, value] : replay.prefs) store->SetInt(key, value);
}

}  // namespace

ReplayPlayer::ReplayPlayer(Replay replay, std::function<void()> ended)
    : replay_(std::move(replay)), endedHook_(std::move(ended)), before_(replay_.clock.time) {
  // A replay without steps counts as ended from the start, so OnInput never indexes an empty
  // vector.
  ended_ = replay_.steps.empty();
}

void ReplayPlayer::OnInput() {
  if (ended_ || !begun_) return;
  engine::Runtime& rt = engine::Runtime::Current();
  const ReplayStep& s = replay_.steps[step_];
  // The recorded time step, as Runtime::Frame would have taken it from the recording's backend.
  engine::TimeState& t = rt.time();
  t.unscaledDeltaTime = s.dt;
  t.deltaTime = s.dt * t.timeScale;
  // Counted from the end of the last frame rather than added to t.time, which drops whatever step
  // the frame had already taken. With before_ 10, dt 0.02 and timeScale 0.5 the time becomes
  // 10.01.
  t.time = before_ + t.deltaTime;
  if (inStep_ == 0) {
    if (s.interrupted) {
      // OnInterrupt returns this flag, so only the recorded interruption passes the player; one
      // from the backend finds it false and is held back.
      delivering_ = true;
      rt.Interrupt();
      delivering_ = false;
    }
    if (!s.events.empty()) {
      engine::InputModule& input = engine::InstallInput(rt);
      for (const engine::InputEvent& e : s.events) input.Feed(e);
    }
  }
}

void ReplayPlayer::OnEndOfFrame() {
  if (ended_ || !begun_) return;
  engine::Runtime& rt = engine::Runtime::Current();
  before_ = rt.time().time;
  ++played_;
  // A run of count 3 is played for three frames: inStep_ reaches 3 at the end of the third, and
  // the next frame reads the following run from its start.
  if (++inStep_ >= replay_.steps[step_].count) {
    inStep_ = 0;
    ++step_;
  }
  if (step_ >= replay_.steps.size()) {
    ended_ = true;
    if (endedHook_) endedHook_();
  }
}

bool BeginReplay(engine::Runtime& rt, ReplayPlayer& player) {
  const Replay& r = player.replay_;
  if (const platform::PreferenceStore* store = platform::CurrentServices().store;
      store && store->IsPersistent()) {
    engine::Debug::LogError(
        "A replay cannot play on the player's own settings: install a store of its own first");
    return false;
  }
  const int game = FindScene(rt, "Game");
  engine::InputModule& input = engine::InstallInput(rt);
  input.HoldOutsideInput(true);
  StoreSettings(r);
  rt.LoadSceneImmediately(game);  // the managers that outlive loads
  if (UIManager* ui = UIManager::Instance.Get()) {
    ui->levelType = r.level;
    ui->isRestart = r.restart;
    ui->score = r.restoredScore;
    ui->continueCount = r.continueCount;
    ui->colorNo = r.colorNo;
  }
  // Written again because the load ran game code that may have changed the settings.
  StoreSettings(r);
  if (r.readyCheckDue >= 0) {
    // The managers were there before the recorded load: they start in a frame of their own, and
    // their advert and its readiness check are put back where they stood.
    rt.Frame(1.0f / 60);
    StoreSettings(r);
  }
  // Restored only after the first load and the extra frame, since both can draw random numbers or
  // move the clock.
  rt.random().SetState(r.random);
  rt.decorativeRandom().SetState(r.decorativeRandom);
  rt.RestoreClock(r.clock);
  if (RewardAds* ads = RewardAds::RA.Get()) {
    if (r.readyCheckDue >= 0) rt.SetRoutineDue(*ads, "onReadyCheck", r.readyCheckDue);
    if (platform::RewardedAd* ad = ads->advert()) {
      // An advert that was already loaded gets the start time itself as its answer time, so it is
      // due at once.
      if (r.advert == Replay::Advert::Loaded) ad->LoadAnsweringAt(r.clock.time);
      if (r.advert == Replay::Advert::Loading) ad->LoadAnsweringAt(r.advertAnswersAt);
    }
  }
  player.before_ = r.clock.time;
  player.begun_ = true;
  rt.LoadSceneImmediately(game);
  return true;
}

ReplayScratchDirectory::ReplayScratchDirectory() {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "ringguard-replay-XXXXXX").string();
  // mkdtemp fills in the X characters in place; on failure path_ stays empty and the destructor
  // removes nothing.
  if (::mkdtemp(pattern.data())) path_ = pattern;
}

ReplayScratchDirectory::~ReplayScratchDirectory() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

BootConfig ReplayBootConfig(const Replay& r, const std::filesystem::path& dataDir) {
  BootConfig config{
      .dataDir = dataDir,
      .storesReadOnlyReason = "a replay plays on settings of its own",
      .width = r.width,
      .height = r.height,
      .safeArea = engine::Rect{r.safeArea[0], r.safeArea[1], r.safeArea[2], r.safeArea[3]},
      .ads = {.fill = r.adFill, .loadSeconds = r.adLoadSeconds, .watchSeconds = r.adWatchSeconds},
      .touchScreen = r.touchScreen};
  config.startsPrograms = false;
  return config;
}

}  // namespace rg
