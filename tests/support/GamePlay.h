#pragma once
// Playing the game scene in the scenario tests: a player who starts games, aims by dragging on the play
// area, and waits for the states the game shows. Everything goes through the harness's input; the
// player only reads what is on the field (enemy and pickup positions, the carrier's rotation).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/AutoPlayer.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/render/Camera.h"
#include "game/GameManager.h"
#include "support/GameHarness.h"
#include "support/ScenarioSteps.h"

namespace gameplay {

using testsupport::GameHarness;
using testsupport::HarnessOptions;
using testsupport::RunUntil;
using testsupport::StateName;

/// A returning player: the first-launch instructions were seen already.
inline HarnessOptions Returning(HarnessOptions o = {}) {
  o.prefs.emplace("Instrution", 1);
  return o;
}

/// The running game's score (0 while no controller is up).
inline int Score() {
  rg::GameManager* gm = rg::GameManager::Instance.Get();
  return gm ? gm->score : 0;
}

/// The middle of the screen, where the field's centre and the rotary control's centre appear.
inline engine::Vector2 ScreenCentre(GameHarness& h) {
  engine::Camera* cam = engine::Camera::main(h.rt());
  const engine::Vector3 p = cam->WorldToScreenPoint({0, 0, 0});
  return {p.x, p.y};
}

inline engine::Vector2 ScreenOf(GameHarness& h, engine::Vector3 world) {
  const engine::Vector3 p = engine::Camera::main(h.rt())->WorldToScreenPoint(world);
  return {p.x, p.y};
}

/// The screen point at `headingDegrees` (0 up, counter-clockwise) and `pixels` from the centre: a finger
/// there turns the main gun onto that heading.
inline engine::Vector2 FingerAtHeading(GameHarness& h, float headingDegrees, float pixels = 350) {
  const float phi = (headingDegrees + 90) * engine::Mathf::Deg2Rad;
  const engine::Vector2 c = ScreenCentre(h);
  return {c.x + pixels * engine::Mathf::Cos(phi), c.y + pixels * engine::Mathf::Sin(phi)};
}

/// The carrier's z angle in degrees, (-180, 180].
inline float CarrierAngle() {
  float z = rg::GameManager::Instance->transform().eulerAngles().z;
  return z > 180 ? z - 360 : z;
}

inline bool RunUntilState(GameHarness& h, const std::string& state, double maxSeconds) {
  return RunUntil(
      h, [&] { return StateName(h) == state; }, maxSeconds);
}

/// Menu → Armed through the start button.
inline void StartFromMenu(GameHarness& h) {
  ASSERT_EQ(StateName(h), "Menu");
  h.Click("btnStart");
  ASSERT_EQ(StateName(h), "Armed");
}

/// Holds a finger on the play area and moves it by `aim` every frame, until `done` holds or `maxSeconds`
/// pass; then lifts it. The first frame's press also starts an armed game.
inline bool HoldAndAim(GameHarness& h, const std::function<engine::Vector2()>& aim,
                       const std::function<bool()>& done, double maxSeconds) {
  engine::Vector2 p = FingerAtHeading(h, 45, 150);
  h.Down(p.x, p.y);
  const int frames = static_cast<int>(maxSeconds * 60);
  bool reached = false;
  for (int i = 0; i < frames && !reached; ++i) {
    p = aim();
    h.Move(p.x, p.y);
    reached = done();
  }
  h.Up(p.x, p.y);
  return reached;
}

/// Where a hunting player points: the enemy furthest out (it reaches the end first), else `idle`.
/// With `pickupsFirst`, an uncollected pickup comes before any enemy.
inline engine::Vector2 HuntTarget(GameHarness& h, bool pickupsFirst, engine::Vector2 idle) {
  rg::GameManager* gm = rg::GameManager::Instance.Get();
  if (!gm) return idle;
  if (pickupsFirst && gm->powerupParent && gm->powerupParent->activeInHierarchy()) {
    for (engine::Transform* c : gm->powerupParent->transform().children())
      if (!c->gameObject().destroyPending()) return ScreenOf(h, c->position());
  }
  const engine::GameObject* target = rg::FurthestEnemy(*gm);
  return target ? ScreenOf(h, target->transform().position()) : idle;
}

/// Plays a started (Armed or Running) game, shooting enemies, until `done` holds.
inline bool Hunt(GameHarness& h, const std::function<bool()>& done, double maxSeconds,
                 bool pickupsFirst = false) {
  const engine::Vector2 idle = FingerAtHeading(h, 180);
  return HoldAndAim(
      h, [&] { return HuntTarget(h, pickupsFirst, idle); }, done, maxSeconds);
}

/// Plays a started game until the score reaches at least `score`.
inline bool ScoreAtLeast(GameHarness& h, int score, double maxSeconds = 120) {
  return Hunt(
      h, [&] { return Score() >= score; }, maxSeconds);
}

/// Lets a started game be lost without a kill while the score is below 30: the main gun points to the
/// heading no early enemy takes, until an enemy reaches the end zone.
inline bool LoseWithoutKill(GameHarness& h, double maxSeconds = 30) {
  const engine::Vector2 away = FingerAtHeading(h, 45);
  return HoldAndAim(
      h, [&] { return away; }, [&] { return StateName(h) == "Ending"; }, maxSeconds);
}

}  // namespace gameplay
