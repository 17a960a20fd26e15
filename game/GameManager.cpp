// The controller's flow of a game: arming, the first touch, pause and the resume countdown, the end of a
// game, and leaving it by reloading the scene (restart, continue after an advert, home). The firing and
// release beats live here too, since they are the controller's routines and read only its fields.
// Scoring and the power-up effects are in GameManagerScore.cpp.
#include "game/GameManager.h"

#include <algorithm>

#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ControlTwo.h"
#include "game/Data.h"
#include "game/Rules.h"
#include "platform/PlayerPrefs.h"
#include "screens/LevelsType.h"
#include "screens/RateUs.h"
#include "screens/UIManager.h"
#include "services/GPGSManager.h"
#include "services/PrefKeys.h"
#include "services/RewardAds.h"
#include "services/SoundManager.h"

namespace rg {

engine::Ref<GameManager> GameManager::Instance;

namespace {
constexpr int kControlRotary = 2;  // the rotary control, the only control scheme there is

/// The extra guns in their groups, in firing order.
using Gun = engine::Ref<engine::GameObject> GameManager::*;
struct GunGroup {
  int size;
  Gun guns[4];
};
constexpr GunGroup kExtraGroups[] = {
    {1, {&GameManager::player2_1}},
    {2, {&GameManager::player3_1, &GameManager::player3_2}},
    {3, {&GameManager::player4_1, &GameManager::player4_2, &GameManager::player4_3}},
    {4,
     {&GameManager::player5_1, &GameManager::player5_2, &GameManager::player5_3, &GameManager::player5_4}}};
}  // namespace

GameManager::GameManager() {
  RegisterRoutine("MoveBullet", &GameManager::MoveBullet);
  RegisterRoutine("MoveEnemy", &GameManager::MoveEnemy);
  RegisterRoutine("StartGameFromPause", &GameManager::StartGameFromPause);
  RegisterRoutine("InfoTxt", &GameManager::InfoTxt);
  RegisterRoutine("BackToNormalEnemySpeed", &GameManager::BackToNormalEnemySpeed);
  RegisterRoutine("BackToNormalBulletSpeed", &GameManager::BackToNormalBulletSpeed);
  RegisterRoutine("DisableTriple", &GameManager::DisableTriple);
}

void GameManager::Awake() {
  Instance = this;
  RewardAds::game = this;
}

void GameManager::OnEnable() {
  moveForwardSpeed = rules::LevelEnemySpeed(UIManager::Instance->levelType);
}

void GameManager::Start() {
  platform::PlayerPrefs::SetInt(PrefKeys::Control, kControlRotary);
  const int level = UIManager::Instance->levelType;
  SetLevelBest(level, platform::PlayerPrefs::GetInt(PrefKeys::HighScoreKeyForLevel(level), 0));
  if (platform::PlayerPrefs::GetInt(PrefKeys::Control, 0) == kControlRotary) CanvasControl2->SetActive(true);
}

void GameManager::Update() {
  // The back key (Escape, the phone's back key, pad B) leaves for the menu from any state of a game.
  if (engine::Input::GetButtonDown("Cancel")) {
    OnHomeButtonTap();
    return;
  }
  PlayKeys();
}

void GameManager::FixedUpdate() {
  transform().rotation(controlTwo->rotation());
}

// ---------------------------------------------------------------------------------------------
// Flow

void GameManager::OnStartGameButtonTap() {
  menuPartcleEffect->SetActive(false);
  gamePlayPartcleEffect->SetActive(true);
  Data& data = *Data::Instance;
  data.panelMenu->SetActive(false);
  data.panelGame->SetActive(true);
  data.gameManager->gameObject().SetActive(true);
  data.btnMenu->SetActive(true);
  levelsType->OnEnable();
  // Armed: both beats run, idle until the first touch sets gameStart.
  StartCoroutine("MoveBullet");
  StartCoroutine("MoveEnemy");
}

void GameManager::OnGamePauseButtonTap() {
  // Only a running game pauses. Once an enemy has reached the end the game is ending: the button still
  // shows for that half second, but a pause then would outlive the game on the game-over panel.
  if (!gameStart || gamePause) return;
  btnPause->gameObject().SetActive(false);
  startPauseGame = true;
  gamePause = true;
  txtControls->text("Drag to resume");
  txtControls->gameObject().SetActive(true);
}

void GameManager::OnInterrupted() {
  if (gameStart && gamePause && !startPauseGame && RunningCoroutines("StartGameFromPause") > 0) {
    StopCoroutine("StartGameFromPause");
    txtTimer->gameObject().SetActive(false);
    gamePause = false;  // back to running for a moment, so that the pause below is the button's own
  }
  OnGamePauseButtonTap();
}

engine::Routine GameManager::StartGameFromPause() {
  engine::GameObject& timer = txtTimer->gameObject();
  timer.SetActive(true);
  for (int step = rules::kResumeSteps; step >= 1; --step) {
    txtTimer->text(std::to_string(step));
    co_await engine::WaitForSeconds(rules::kResumeStepSeconds);
  }
  timer.SetActive(false);
  gamePause = false;
  btnPause->gameObject().SetActive(true);
}

void GameManager::GameOver() {
  rateUs->CheckForRateUs();
  UIManager& ui = *UIManager::Instance;
  if (ui.continueCount >= rules::kContinueLimit) {
    ui.continueCount = 0;
    btnShowVideo->gameObject().SetActive(false);
  }
  SoundManager::Instance->PlayGameOverSound();
  CanvasControl2->SetActive(false);
  powerupParent->SetActive(false);
  gameStart = false;
  gamePause = true;
  btnMain->SetActive(false);
  panelGamePlay->SetActive(false);
  panelGameOver->SetActive(true);
  DisableAllObject();
  PostBest();
}

void GameManager::DisableAllObject() {
  for (auto& b : bullets) b->SetActive(false);
  for (auto& e : enemy) e->SetActive(false);
}

void GameManager::OnContinueGameButtonTap() {
  RewardAds::RA->ShowRewardedVideo();
}

void GameManager::OnContinueGame() {
  UIManager& ui = *UIManager::Instance;
  ui.isRestart = true;
  ui.continueCount += 1;
  ui.score = score;
  ReloadScene();
}

void GameManager::OnRestartGameButtonTap() {
  UIManager::Instance->isRestart = true;
  ReloadScene();
}

void GameManager::OnHomeButtonTap() {
  menuPartcleEffect->SetActive(true);
  gamePlayPartcleEffect->SetActive(false);
  PostBest();
  ReloadScene();
}

void GameManager::PostBest() {
  const int level = UIManager::Instance->levelType;
  if (level == 0)
    GPGSManager::Instance->PostScore(highScore);
  else if (level == 1)
    GPGSManager::Instance->PostScoreMedium(highScore);
  else
    GPGSManager::Instance->PostScoreHard(highScore);
}

void GameManager::ReloadScene() {
  engine::SceneManager::LoadScene(engine::SceneManager::GetActiveSceneName());
}

// ---------------------------------------------------------------------------------------------
// Pointer handlers of the play area

void GameManager::OnPointerDown() {
  if (gamePause) {
    // Paused: this touch starts the countdown. During the countdown or the end of a game it does nothing.
    if (startPauseGame) {
      startPauseGame = false;
      StartCoroutine("StartGameFromPause");
    }
  } else {
    btnPause->gameObject().SetActive(true);
    gamePause = false;
    controlTwoS->enabled(true);
  }
  if (!gameStart) {
    InfoTxtUpdate(UIManager::Instance->letsRoll);
    gameStart = true;
  }
  txtControls->gameObject().SetActive(false);
}

void GameManager::InputIsHeld() {
  drag = true;
}

void GameManager::OnPointerUp() {
  drag = false;
}

// ---------------------------------------------------------------------------------------------
// Firing and release beats

size_t GameManager::FireFrom(engine::GameObject& fromGun, size_t next) {
  const engine::Vector3 muzzle = fromGun.transform().GetChild(0)->position();
  for (int i = 0; i < bulletsPerGun; ++i, ++next) {
    engine::GameObject& bullet = *bullets[next];
    bullet.transform().position(muzzle);
    bullet.SetActive(true);
  }
  return next;
}

engine::Routine GameManager::MoveBullet() {
  while (true) {
    co_await engine::WaitForSeconds(rules::kFiringBeat);
    if (!gameStart || gamePause) continue;
    size_t fired = FireFrom(*gun, 0);
    SoundManager::Instance->PlayShotSound();
    if (gameStart && !gamePause) {
      for (const GunGroup& group : kExtraGroups) {
        if (!(this->*group.guns[0])->activeInHierarchy())
          continue;  // a group fires while its first gun is active
        for (int i = 0; i < group.size; ++i) fired = FireFrom(*(this->*group.guns[i]), fired);
      }
    }
    // The volley's bullets go to the back of the pool, in the order they were fired.
    std::rotate(bullets.begin(), bullets.begin() + static_cast<std::ptrdiff_t>(fired), bullets.end());
  }
}

engine::Routine GameManager::MoveEnemy() {
  while (true) {
    co_await engine::WaitForSeconds(rules::kReleaseBeat);
    if (!gameStart || gamePause) continue;
    for (int i = 0; i < enemiesPerBeat; ++i) {
      engine::GameObject& e = *enemy[static_cast<size_t>(i)];
      engine::Transform& t = e.transform();
      t.localScale(engine::Vector3::zero());
      t.position(center->transform().position());
      // A whole number of degrees: the early range at first, any heading from the open-headings score on.
      const int a = score < rules::kOpenHeadingsScore
                        ? engine::Random::Range(rules::kEarlyHeadingMin, rules::kEarlyHeadingMax + 1)
                        : engine::Random::Range(0, 360);
      t.rotation(engine::Quaternion::Euler(0, 0, static_cast<float>(a)));
      e.SetActive(true);
    }
    std::rotate(enemy.begin(), enemy.begin() + enemiesPerBeat, enemy.end());
  }
}

}  // namespace rg
