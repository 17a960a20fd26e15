#include "FullLoad.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "app/Boot.h"
#include "app/StateDump.h"
#include "backends/sdl/SdlBackend.h"
#include "backends/sdl/SdlRenderer.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/MainLoop.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "game/GameManager.h"
#include "platform/PlayerPrefs.h"

namespace benchsupport {

namespace {
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kTurnPerSecond = 30;    // degrees, as the peer's carrier turns
constexpr float kFingerRadius = 0.18f;  // of the screen height, from the centre of the rotary control
}  // namespace

FullLoad::FullLoad(bool offscreen, int width, int height, Drawing drawing, int fieldLoad) {
  char pattern[] = "/tmp/ringguard-bench-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("no temporary directory");
  dataDir_ = pattern;
  rg::BootConfig config{
      .dataDir = dataDir_, .seed = 7, .width = width, .height = height, .fieldLoad = fieldLoad};
  services_ = std::make_unique<rg::RunServices>(config);
  // A returning player (no instructions panel) whose best scores this run never beats: the field is
  // the peer's, which stores nothing while it plays.
  platform::PlayerPrefs::SetInt("Instrution", 1);
  for (const char* best : {"HighScore", "HighScoreMedium", "HighScoreHard"})
    platform::PlayerPrefs::SetInt(best, 1000000000);
  runtime_ = std::make_unique<engine::Runtime>();
  rg::InstallGame(*runtime_, config, *services_);
  if (offscreen) {
    std::string error;
    auto sdl = backends::sdl::CreateSdlBackend(*runtime_,
                                               {.mode = backends::sdl::SdlMode::Offscreen,
                                                .width = width,
                                                .height = height,
                                                .softwareFrame = drawing == Drawing::SoftwareFrame},
                                               error);
    if (!sdl) throw std::runtime_error("no offscreen backend: " + error);
    if (drawing == Drawing::NoLayers)
      runtime_->GetModule<backends::sdl::SdlDrawModule>()->renderer()->SetLayerCache(false);
    backend_ = std::move(sdl);
  } else {
    backend_ = std::make_unique<engine::HeadlessBackend>(60);
  }
  runtime_->LoadSceneImmediately(rg::FindScene(*runtime_, "Game"));
  camera_ = engine::Camera::main(*runtime_);  // the scene's one camera, for as long as the bench runs
  engine::InputModule& input = engine::InstallInput(*runtime_);
  for (int i = 0; i < 10; ++i) Step();

  // Menu → Armed through the start button, then the first touch starts play and stays down to aim.
  engine::GameObject* start = runtime_->FindObject("btnStart");
  if (!start) throw std::runtime_error("the menu has no start button");
  const engine::Vector2 p = engine::ui::ScreenCenterOf(*start);
  input.Enqueue({.type = engine::InputEventType::MouseDown, .position = p});
  Step();
  input.Enqueue({.type = engine::InputEventType::MouseUp, .position = p});
  for (int i = 0; i < 30; ++i) Step();
  Move(0);
  input.Enqueue(
      {.type = engine::InputEventType::MouseDown,
       .position = {static_cast<float>(width) * 0.5f, static_cast<float>(height) * (0.5f - kFingerRadius)}});
  Step();
  if (rg::GameStateName() != "Running")
    throw std::runtime_error("play did not start: " + rg::GameStateName());

  // Every gun group armed; the end ring lets enemies through.
  ArmEveryGun();
  if (engine::GameObject* end = runtime_->FindObject("End")) end->tag("Untagged");
  // Warm-up: the pools fill and every path of a running frame has run once.
  Frames(600);
}

FullLoad::~FullLoad() {
  runtime_.reset();
  backend_.reset();
  services_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dataDir_, ec);
}

void FullLoad::Move(float headingDegrees) {
  const engine::Vector3 c = camera_ ? camera_->WorldToScreenPoint({0, 0, 0}) : engine::Vector3{};
  const float r = kFingerRadius * static_cast<float>(engine::ScreenModule::Of(runtime_.get()).height());
  const float phi = (headingDegrees - 90) * engine::Mathf::Deg2Rad;
  engine::InstallInput(*runtime_).Enqueue(
      {.type = engine::InputEventType::MouseMove,
       .position = {c.x + r * engine::Mathf::Cos(phi), c.y + r * engine::Mathf::Sin(phi)}});
}

void FullLoad::ArmEveryGun() {
  // An extra-guns pickup's countdown disarms the groups again when it ends: they are armed at once.
  rg::GameManager* gm = rg::GameManager::Instance.Get();
  if (!gm) return;
  for (engine::Ref<engine::GameObject> rg::GameManager::*gun :
       {&rg::GameManager::player2_1, &rg::GameManager::player3_1, &rg::GameManager::player3_2,
        &rg::GameManager::player4_1, &rg::GameManager::player4_2, &rg::GameManager::player4_3,
        &rg::GameManager::player5_1, &rg::GameManager::player5_2, &rg::GameManager::player5_3,
        &rg::GameManager::player5_4})
    if (engine::GameObject* g = (gm->*gun).Get(); g && !g->activeSelf()) g->SetActive(true);
}

void FullLoad::Step() {
  backend_->PumpEvents();
  runtime_->Frame(kFrame);
  backend_->AfterFrame();
}

void FullLoad::Frames(int frames) {
  for (int i = 0; i < frames; ++i) Frame();
}

void FullLoad::Frame() {
  ArmEveryGun();
  heading_ += kTurnPerSecond * kFrame;
  if (heading_ >= 360) heading_ -= 360;
  Move(static_cast<float>(heading_));
  Step();
}

int FullLoad::Score() const {
  rg::GameManager* gm = rg::GameManager::Instance.Get();
  return gm ? gm->score : 0;
}

int FullLoad::ActiveBullets() const {
  int n = 0;
  if (rg::GameManager* gm = rg::GameManager::Instance.Get())
    for (const auto& b : gm->bullets) n += b && b->activeInHierarchy() ? 1 : 0;
  return n;
}

int FullLoad::ActiveEnemies() const {
  int n = 0;
  if (rg::GameManager* gm = rg::GameManager::Instance.Get())
    for (const auto& e : gm->enemy) n += e && e->activeInHierarchy() ? 1 : 0;
  return n;
}

}  // namespace benchsupport
