#pragma once
/// The numbers that the game's rules fix, each written once: the game's code, its scene and its tests
/// all read them here. Times are game seconds, speeds world units per second, scores points.
///
/// Values that are only a choice of the scene (geometry, pool sizes, colours of the field) live in
/// scenes/GameSceneParts.h instead; the scene takes the bullets' starting speed from here because the
/// slow-bullet effect restores exactly that speed.
namespace rg::rules {

// --- beats and delays ---
inline constexpr float kFiringBeat = 0.2f;         ///< between two volleys of the armed guns
inline constexpr float kReleaseBeat = 1.0f;        ///< between two enemies leaving the centre
inline constexpr float kResumeStepSeconds = 1.0f;  ///< each of the resume countdown's steps
inline constexpr int kResumeSteps = 3;             ///< the countdown shows 3, 2, 1
inline constexpr float kGameOverDelay = 0.5f;      ///< from an enemy at the end ring to the game-over panel
inline constexpr float kMessageSeconds = 2.0f;     ///< a play message shows in place of the score
/// Effect and pickup countdowns count running play in steps of this.
inline constexpr float kEffectCheckSeconds = 0.5f;
inline constexpr float kSlowEnemySeconds = 2.5f;   ///< running play that the slow-enemy effect lasts
inline constexpr float kSlowBulletSeconds = 4.0f;  ///< running play that the slow-bullet effect lasts
inline constexpr float kTripleSeconds = 4.0f;      ///< running play that the extra guns last
inline constexpr float kPickupLifeSeconds = 5.0f;  ///< running play that an uncollected pickup stays

// --- speeds ---
/// The enemies' base speed by level (easy, medium, hard), set whenever the controller is activated.
inline constexpr float kLevelEnemySpeed[] = {0.5f, 0.7f, 0.9f};
inline constexpr int kLevels = 3;
/// The base speed of a level; any value past the last level plays as the hardest.
constexpr float LevelEnemySpeed(int levelType) {
  return levelType == 0 ? kLevelEnemySpeed[0] : levelType == 1 ? kLevelEnemySpeed[1] : kLevelEnemySpeed[2];
}
inline constexpr float kScoreSpeedDivisor = 10000;  ///< enemies gain score / this on their base speed
inline constexpr float kEnemyGrowthFactor = 1.5f;   ///< growth per second, times the base speed
inline constexpr float kEnemyFullScale = 0.5f;      ///< enemies stop growing at this scale
inline constexpr float kBulletSpeed = 7.5f;         ///< the bullets' normal speed
inline constexpr float kSlowBulletSpeed = 1.0f;     ///< while the slow-bullet effect lasts
inline constexpr float kSlowEnemySpeed = 0.4f;      ///< the base speed while the slow-enemy effect lasts

// --- scores and limits ---
inline constexpr int kPointsPerKill = 5;
inline constexpr int kOpenHeadingsScore = 30;  ///< from this score on, enemies may head anywhere
inline constexpr int kEarlyHeadingMin = 120;   ///< early enemies head between these whole degrees
inline constexpr int kEarlyHeadingMax = 329;
inline constexpr int kContinueLimit = 5;  ///< continues in a row before the advert button is withheld

// --- pickups ---
/// Seconds between two pickup checks, drawn as a whole number in [min, max] by level.
struct PickupWait {
  int min, max;
};
inline constexpr PickupWait kPickupWait[] = {{7, 9}, {9, 11}, {10, 13}};
constexpr PickupWait PickupWaitOfLevel(int levelType) {
  return levelType == 0 ? kPickupWait[0] : levelType == 1 ? kPickupWait[1] : kPickupWait[2];
}
inline constexpr int kSlowPickupScore = 30;         ///< above this, slow-enemy pickups come
inline constexpr int kTriplePickupScore = 100;      ///< above this, extra-gun pickups come too
inline constexpr int kSlowBulletPickupScore = 400;  ///< above this, slow-bullet pickups come too
/// The extra guns that a collected extra-gun pickup arms go by the score: fewer points, more guns.
inline constexpr int kFourExtraGunsUpTo = 300;
inline constexpr int kThreeExtraGunsUpTo = 400;
inline constexpr int kTwoExtraGunsUpTo = 500;  ///< above this, one extra gun

}  // namespace rg::rules
