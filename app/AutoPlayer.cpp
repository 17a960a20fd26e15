#include "app/AutoPlayer.h"

#include "app/StateDump.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "game/GameManager.h"
#include "platform/Services.h"
#include "platform/ads/AdNetwork.h"
#include "screens/UIManager.h"

namespace rg {

namespace {
constexpr int kThinkFrames = 4;      // a decision every few frames, like a player's reaction
constexpr int kMaxContinues = 5;     // the game's own limit; the player stops asking after it
constexpr double kPauseAfter = 6.0;  // seconds of running play before the one pause of a game
constexpr int kTireScore = 60;       // score per game played after which the player stops aiming
}  // namespace

engine::GameObject* FurthestEnemy(const GameManager& gm) {
  engine::GameObject* target = nullptr;
  float best = -1;
  const engine::Vector3 centre = gm.center ? gm.center->transform().position() : engine::Vector3{};
  for (const auto& e : gm.enemy) {
    if (!e || !e->activeInHierarchy()) continue;
    const float d = (e->transform().position() - centre).magnitude();
    if (d > best) {
      best = d;
      target = e.Get();
    }
  }
  return target;
}

void AutoPlayer::OnInput() {
  engine::Runtime& rt = engine::Runtime::Current();
  engine::InputModule& input = engine::InstallInput(rt);
  while (!pending_.empty() && pending_.front().frame <= rt.time().frameCount) {
    input.Enqueue(pending_.front().event);
    pending_.pop_front();
  }
  if (!pending_.empty()) return;  // finish a click before deciding again
  if (--cooldown_ > 0) return;
  cooldown_ = kThinkFrames;
  Decide();
}

void AutoPlayer::Press(engine::Vector2 p) {
  pending_.push_back({0, {.type = engine::InputEventType::MouseDown, .position = p}});
  holding_ = true;
  finger_ = p;
}

void AutoPlayer::MoveTo(engine::Vector2 p) {
  if (!holding_) return Press(p);
  pending_.push_back({0, {.type = engine::InputEventType::MouseMove, .position = p}});
  finger_ = p;
}

void AutoPlayer::Release() {
  if (!holding_) return;
  pending_.push_back({0, {.type = engine::InputEventType::MouseUp, .position = finger_}});
  holding_ = false;
}

bool AutoPlayer::IsActive(const char* objectName) {
  return named_.Find(engine::Runtime::Current(), objectName) != nullptr;
}

void AutoPlayer::Click(const char* objectName) {
  engine::Runtime& rt = engine::Runtime::Current();
  engine::GameObject* go = named_.Find(rt, objectName);
  if (!go) return;
  Release();
  engine::Vector2 p = engine::ui::ScreenCenterOf(*go);
  std::int64_t now = rt.time().frameCount;
  pending_.push_back({now, {.type = engine::InputEventType::MouseDown, .position = p}});
  pending_.push_back({now + 2, {.type = engine::InputEventType::MouseUp, .position = p}});
}

void AutoPlayer::Decide() {
  // Pop-ups and overlays first: they sit on top of everything else.
  if (IsActive("adOverlay")) {
    const platform::AdNetwork* ads = platform::CurrentServices().ads;
    if (ads && ads->Overlay().rewardEarned) Click("btnCloseAd");
    return;
  }
  if (IsActive("servicesOverlay")) return Click("btnCloseServices");
  if (IsActive("panelInstrution")) return Click("btnCloseInstruction");
  if (IsActive("LikeGamePopUp")) return Click(gamesOver_ % 2 ? "btnLikeYes" : "btnLikeNo");
  if (IsActive("RateUsPopUp")) return Click("btnLater");
  if (IsActive("panelSetting")) return Click("btnSettingClose");

  const std::string state = GameStateName();
  GameManager* gm = GameManager::Instance.Get();
  if (state != "Over") overActions_ = 0;
  if (state != "Running") runningSince_ = -1;

  if (state == "Menu") {
    if (gamesOver_ % 3 == 2 && IsActive("btnNext")) Click("btnNext");  // try the next level now and then
    return Click("btnStart");
  }
  if (state == "Armed" || state == "Paused") {
    engine::Vector2 centre{engine::Screen::width() * 0.5f, engine::Screen::height() * 0.35f};
    Release();
    Press(centre);
    return;
  }
  if (state == "Running" && gm) {
    double now = engine::Runtime::Current().time().time;
    if (runningSince_ < 0) runningSince_ = now;
    if (pausesDone_ <= gamesOver_ && now - runningSince_ > kPauseAfter && IsActive("btnPause")) {
      ++pausesDone_;
      return Click("btnPause");
    }
    // A player tires: past a score that grows with every game it stops aiming, so that games end and the
    // game-over paths (continue, restart, home) get played too.
    if (gm->score >= kTireScore * (gamesOver_ + 1)) return;
    // The most dangerous enemy is the one furthest out: it reaches the end zone first.
    engine::GameObject* target = FurthestEnemy(*gm);
    engine::Camera* cam = engine::Camera::main();
    if (!target || !cam) return;
    engine::Vector3 sp = cam->WorldToScreenPoint(target->transform().position());
    MoveTo({sp.x, sp.y});
    return;
  }
  if (state == "Ending" || state == "Countdown") return;
  if (state == "Over") {
    Release();
    // First look at the panel: continue if an advert is ready and continues are left. If that did not
    // lead anywhere (no advert after all, or it was closed early), restart or go home.
    if (overActions_++ == 0) {
      ++gamesOver_;
      UIManager* ui = UIManager::Instance.Get();
      engine::GameObject* video = named_.Find(engine::Runtime::Current(), "btnShowVideo");
      bool adButton = video && gm && gm->btnShowVideo && gm->btnShowVideo->interactable();
      if (adButton && ui && ui->continueCount < kMaxContinues) return Click("btnShowVideo");
    }
    if (overActions_ < 3) return;  // give the advert a moment to open
    overActions_ = 1;
    if (gamesOver_ % 4 == 0) return Click("btnHome");
    return Click("btnRestart");
  }
}

}  // namespace rg
