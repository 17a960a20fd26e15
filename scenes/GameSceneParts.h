#pragma once
// The parts of the game scene, shared by its two builder files: the field geometry and the two halves of
// the build (the world in GameScene.cpp, the canvases in GameSceneUi.cpp).
#include <string>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Runtime.h"
#include "game/Rules.h"

namespace rg {

class GameManager;

namespace field {
// World units; the camera shows at least 10.8 units across (1 unit = 100 pixels on a 1080x1920 screen).
inline constexpr float kViewHalfHeight = 9.6f;  // orthographic size on the reference screen
inline constexpr float kViewHalfWidth = 5.4f;   // kept visible on any aspect
inline constexpr float kGunRadius = 4.2f;       // guns sit on this circle around the centre
inline constexpr float kMuzzleInset = 0.35f;    // muzzles sit this much inside the guns
inline constexpr float kEndRadius = 4.6f;       // the end ring, just outside the guns
inline constexpr float kCenterRadius = 0.6f;    // the core: bullets retire at its rim, enemies emerge from it
inline constexpr float kBulletRadius = 0.12f;
inline constexpr float kEnemyRadius = 0.5f;  // at scale 1; enemies grow to rules::kEnemyFullScale
inline constexpr float kPickupRadius = 0.35f;
inline constexpr float kPickupCircle = 2.2f;  // pickups appear on this circle, between centre and guns
}  // namespace field

/// A slow ambient backdrop of drifting sparks (the menu's and the play field's particle effects).
engine::GameObject& BuildBackdrop(const std::string& name, engine::Color color, bool active);

/// The world half of the scene; fills the controller's field wiring. `fieldLoad` as BuildGameScene's.
void BuildField(GameManager& gm, int fieldLoad);

/// The canvases: the main one (play field panel, play and game-over panels, then the menu side) and
/// the rotary control's. Fills the controller's UI wiring and makes the panel registry last.
void BuildCanvases(const engine::Ref<GameManager>& gm);

}  // namespace rg
