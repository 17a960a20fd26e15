#pragma once
/// The game controller: one per game scene, published in `GameManager::Instance` when it is created.
///
/// It owns the life of one game. The states are not stored; they are read from three flags:
///
///   state      gameStart gamePause startPauseGame   what runs
///   Menu/Armed   false     false      false          nothing moves (Armed: the beats run idle)
///   Running      true      false      false          firing, enemy release, movement, power-ups
///   Paused       true      true       true           everything held; the next touch starts the countdown
///   Countdown    true      true       false          "StartGameFromPause" shows 3, 2, 1
///   Ending/Over  false     true       false          an enemy reached the end; then the game-over panel
///
/// Every mover, beat and effect timer reads these flags itself; pause never touches the time scale.
/// A finished game is never cleaned up: restart, continue and home all reload the scene, and what must
/// survive the reload (level, restart marker, score to restore, continue count) lives in UIManager.
///
/// Routines of the controller, by name: "MoveBullet" (0.2 s firing beat), "MoveEnemy" (1 s release beat),
/// "StartGameFromPause", "InfoTxt" (the two-second message), and the effect countdowns
/// "BackToNormalEnemySpeed", "BackToNormalBulletSpeed", "DisableTriple". All end with the scene.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/Data.h"
#include "game/Rules.h"
#include "services/RewardAds.h"

namespace rg {

class RateUs;
class LevelsType;
class CameraShake;
class ControlTwo;

class GameManager : public engine::Component, public RewardedGame {
 public:
  /// The controller of the loaded game scene; empty once that scene is gone.
  static engine::Ref<GameManager> Instance;

  engine::Ref<RateUs> rateUs;
  engine::Ref<engine::GameObject> gun;
  engine::Ref<engine::GameObject> center;
  engine::Ref<engine::GameObject> btnMain;
  engine::Ref<engine::GameObject> panelGameOver;
  engine::Ref<engine::GameObject> panelGamePlay;
  engine::Ref<engine::GameObject> gamePlayPartcleEffect;
  engine::Ref<engine::GameObject> menuPartcleEffect;
  engine::Ref<engine::ui::Text> txtScore;
  engine::Ref<engine::ui::Text> txtScoreGameOver;
  engine::Ref<engine::ui::Text> txtHighScoreGameOver;
  std::vector<engine::Ref<engine::GameObject>> bullets;  ///< pool; the front one is used next
  std::vector<engine::Ref<engine::GameObject>> enemy;    ///< pool; the front one is used next
  bool gameStart = false;
  bool gamePause = false;
  bool drag = false;
  engine::Ref<CameraShake> cameraShake;
  /// Enemy base speed, units per second; set by level on activation.
  float moveForwardSpeed = rules::kLevelEnemySpeed[0];
  float bulletSpeed = rules::kBulletSpeed;  ///< units per second; the scene gives the starting value
  int bulletsPerGun = 1;                    ///< fired by each gun at each beat; the scene sets it
  int enemiesPerBeat = 1;                   ///< released at each release beat; the scene sets it
  engine::Ref<engine::GameObject> player2_1;
  engine::Ref<engine::GameObject> player3_1, player3_2;
  engine::Ref<engine::GameObject> player4_1, player4_2, player4_3;
  engine::Ref<engine::GameObject> player5_1, player5_2, player5_3, player5_4;
  engine::Ref<engine::GameObject> slowEffect, tripleEffect;
  engine::Ref<engine::GameObject> powerupParent;
  engine::Ref<engine::GameObject> CanvasControl2;
  engine::Ref<engine::ui::Text> txtControls;
  engine::Ref<engine::ui::Text> txtInfo;
  engine::Ref<engine::GameObject> bulletHitEffect;
  engine::Ref<engine::GameObject> gameEndEffect;
  engine::Ref<engine::ui::Button> btnShowVideo;
  engine::Ref<engine::ui::Image> btnPause;
  engine::Ref<engine::Transform> controlTwo;
  engine::Ref<ControlTwo> controlTwoS;
  int score = 0;
  int highScore = 0;
  engine::Ref<engine::ui::Text> txtTimer;
  bool startPauseGame = false;
  engine::Ref<LevelsType> levelsType;
  bool score250 = false, score500 = false, score750 = false, score1000 = false, score1250 = false,
       score1500 = false;

  GameManager();

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  /// The gun carrier (this object) takes the rotary control's rotation at every physics step.
  void FixedUpdate() override;
  /// The app was interrupted (a lost focus, a hidden page, a turn): a running game pauses as its pause
  /// button does, and a resume countdown goes back to the pause, so the player resumes when back.
  void OnInterrupted() override;

  // Flow of a game.
  void OnStartGameButtonTap();
  void OnGamePauseButtonTap();
  void OnRestartGameButtonTap();
  void OnContinueGameButtonTap();
  /// The advert network granted the reward: reload the scene and go on with this score.
  void OnContinueGame() override;
  void ContinueButtonInteractable(bool interactable) override { btnShowVideo->interactable(interactable); }
  void OnHomeButtonTap();
  void GameOver();
  void DisableAllObject();

  // Pointer handlers of the play area.
  void OnPointerDown();
  void InputIsHeld();
  void OnPointerUp();

  // Scoring.
  int Score() const { return score; }
  void Score(int value);
  int HighScore() const { return highScore; }
  void HighScore(int value);
  int HighScoreMedium() const { return highScore; }
  void HighScoreMedium(int value);
  int HighScoreHard() const { return highScore; }
  void HighScoreHard(int value);
  /// Shows `text` in place of the score for two seconds.
  void InfoTxtUpdate(const std::string& text);

  // Power-up effects.
  void EnemySpeedNormal();
  void BulletSpeedNormal();
  void EnableTriple();

  // Routines (started by name).
  engine::Routine MoveBullet();
  engine::Routine MoveEnemy();
  engine::Routine StartGameFromPause();
  engine::Routine InfoTxt();
  engine::Routine BackToNormalEnemySpeed();
  engine::Routine BackToNormalBulletSpeed();
  engine::Routine DisableTriple();

 private:
  /// Puts bulletsPerGun bullets of the pool, from index `next` on, at the muzzle (first child) of `fromGun`
  /// and activates them; returns the index after them. The volley then sends the fired ones to the back.
  size_t FireFrom(engine::GameObject& fromGun, size_t next);
  /// Assigns `value` through the level's best-score property.
  void SetLevelBest(int level, int value);
  /// Stores `value` as the best of the key's level and requests the achievements it earns.
  void WriteBest(const char* key, int value);
  void PostBest();
  void ReloadScene();
  /// Keyboard and controller play (GameManagerKeys.cpp).
  void PlayKeys();
};

}  // namespace rg
