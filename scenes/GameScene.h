#pragma once
/// The game scene ("Game"): the surviving managers, the camera, the play field (centre, gun carrier with
/// eleven guns, end ring, bullet and enemy pools, pickups and effects), the main canvas with the play and
/// game-over panels and the menu side, the rotary control's canvas, and the panel registry.
#include "engine/Runtime.h"

namespace rg {

/// Builds every object of the game scene into `rt`. Called by the scene list at each (re)load.
void BuildGameScene(engine::Runtime& rt);

}  // namespace rg
