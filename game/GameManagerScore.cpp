// The controller's score and best scores, its two-second messages, and the power-up effects with their
// countdowns.
//
// The best of a level only ever rises. The score sync of the games service may raise a level's stored best
// after this scene loaded its own copy, and a continued game assigns its restored score before the
// controller's first frame loads that copy. So the score update raises the best only when the score beats
// both the scene's copy and the stored value: the best-score property itself stores what it is given, and
// nothing in a game scene ever writes a lower best over a higher stored one.
#include <algorithm>
#include <string>

#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "game/GameManager.h"
#include "game/Rules.h"
#include "platform/PlayerPrefs.h"
#include "screens/UIManager.h"
#include "services/GPGSIds.h"
#include "services/GPGSManager.h"
#include "services/PrefKeys.h"

namespace rg {

namespace {
using rules::kEffectCheckSeconds;

/// Score values that show a message, with the message's field in UIManager.
struct Milestone {
  int score;
  std::string UIManager::*message;
};
constexpr Milestone kMilestones[] = {{5, &UIManager::hereYouGo},    {250, &UIManager::score250},
                                     {500, &UIManager::score500},   {750, &UIManager::score750},
                                     {1000, &UIManager::score1000}, {1250, &UIManager::score1250},
                                     {1500, &UIManager::score1500}};

/// Best-score thresholds and their achievements, from the highest down.
struct BestAchievement {
  int threshold;
  bool GameManager::*requested;
  std::string id;
};
const std::vector<BestAchievement>& BestAchievements() {
  static const std::vector<BestAchievement> table = {
      {1500, &GameManager::score1500, GPGSIds::achievement_invincible},
      {1250, &GameManager::score1250, GPGSIds::achievement_incredible},
      {1000, &GameManager::score1000, GPGSIds::achievement_howdy},
      {750, &GameManager::score750, GPGSIds::achievement_fantastic},
      {500, &GameManager::score500, GPGSIds::achievement_wohooo},
      {250, &GameManager::score250, GPGSIds::achievement_first_quarter}};
  return table;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Score and best scores

void GameManager::Score(int value) {
  score = value;
  const std::string digits = std::to_string(value);
  txtScore->text(digits);
  txtScoreGameOver->text(digits);
  const int level = UIManager::Instance->levelType;
  const int best =
      std::max(highScore, platform::PlayerPrefs::GetInt(PrefKeys::HighScoreKeyForLevel(level), 0));
  if (score > best) SetLevelBest(level, score);  // an equal score is not a new best
  for (const Milestone& m : kMilestones)
    if (score == m.score) InfoTxtUpdate(UIManager::Instance.Get()->*m.message);
}

void GameManager::SetLevelBest(int level, int value) {
  if (level == 0)
    HighScore(value);
  else if (level == 1)
    HighScoreMedium(value);
  else
    HighScoreHard(value);
}

void GameManager::HighScore(int value) {
  WriteBest(PrefKeys::HighScore, value);
}
void GameManager::HighScoreMedium(int value) {
  WriteBest(PrefKeys::HighScoreMedium, value);
}
void GameManager::HighScoreHard(int value) {
  WriteBest(PrefKeys::HighScoreHard, value);
}

void GameManager::WriteBest(const char* key, int value) {
  highScore = value;
  platform::PlayerPrefs::SetInt(key, value);
  txtHighScoreGameOver->text(std::to_string(highScore));
  for (const BestAchievement& a : BestAchievements()) {
    if (highScore >= a.threshold && !(this->*a.requested)) {
      this->*a.requested = true;
      GPGSManager::Instance->UnlockAchievement(a.id);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Messages

void GameManager::InfoTxtUpdate(const std::string& text) {
  txtInfo->text(text);
  StopCoroutine("InfoTxt");
  // A restored score is assigned before the controller's object is first activated; a milestone message
  // then has no object to run on and is simply not shown (the first touch brings its own message).
  if (gameObject().activeInHierarchy()) StartCoroutine("InfoTxt");
}

engine::Routine GameManager::InfoTxt() {
  txtInfo->gameObject().SetActive(true);
  txtScore->gameObject().SetActive(false);
  co_await engine::WaitForSeconds(rules::kMessageSeconds);
  txtInfo->gameObject().SetActive(false);
  txtScore->gameObject().SetActive(true);
}

// ---------------------------------------------------------------------------------------------
// Power-up effects. Each countdown takes half a second off at every check that finds the game running,
// so pauses, the resume countdown and the end of a game hold the effect.

void GameManager::EnemySpeedNormal() {
  StartCoroutine("BackToNormalEnemySpeed");
}

void GameManager::BulletSpeedNormal() {
  StartCoroutine("BackToNormalBulletSpeed");
}

void GameManager::EnableTriple() {
  UIManager& ui = *UIManager::Instance;
  // Fewer points, more guns: 4, 3, 2 or 1 extra.
  if (score <= rules::kFourExtraGunsUpTo) {
    InfoTxtUpdate(ui.bullet5);
    for (auto* g : {&player5_1, &player5_2, &player5_3, &player5_4}) (*g)->SetActive(true);
  } else if (score <= rules::kThreeExtraGunsUpTo) {
    InfoTxtUpdate(ui.bullet4);
    for (auto* g : {&player4_1, &player4_2, &player4_3}) (*g)->SetActive(true);
  } else if (score <= rules::kTwoExtraGunsUpTo) {
    InfoTxtUpdate(ui.bullet3);
    for (auto* g : {&player3_1, &player3_2}) (*g)->SetActive(true);
  } else {
    InfoTxtUpdate(ui.bullet2);
    player2_1->SetActive(true);
  }
  StartCoroutine("DisableTriple");
}

engine::Routine GameManager::BackToNormalEnemySpeed() {
  float temp = rules::kSlowEnemySeconds;
  while (temp > 0) {
    if (gameStart && !gamePause) temp -= kEffectCheckSeconds;
    co_await engine::WaitForSeconds(kEffectCheckSeconds);
  }
  slowEffect->SetActive(false);
  // Back to the level's speed; an unknown level keeps the speed it has.
  const int level = UIManager::Instance->levelType;
  if (level >= 0 && level < rules::kLevels) moveForwardSpeed = rules::kLevelEnemySpeed[level];
}

engine::Routine GameManager::BackToNormalBulletSpeed() {
  float temp = rules::kSlowBulletSeconds;
  while (temp > 0) {
    if (gameStart && !gamePause) temp -= kEffectCheckSeconds;
    co_await engine::WaitForSeconds(kEffectCheckSeconds);
  }
  slowEffect->SetActive(false);
  bulletSpeed = rules::kBulletSpeed;
}

engine::Routine GameManager::DisableTriple() {
  float temp = rules::kTripleSeconds;
  while (temp > 0) {
    if (gameStart && !gamePause) temp -= kEffectCheckSeconds;
    co_await engine::WaitForSeconds(kEffectCheckSeconds);
  }
  for (auto* g : {&player2_1, &player3_1, &player3_2, &player4_1, &player4_2, &player4_3, &player5_1,
                  &player5_2, &player5_3, &player5_4})
    (*g)->SetActive(false);
  tripleEffect->SetActive(false);
}

}  // namespace rg
