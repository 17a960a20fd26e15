#pragma once
/// The game scene ("Game"): the surviving managers, the camera, the play field (centre, gun carrier with
/// eleven guns, end ring, bullet and enemy pools, pickups and effects), the main canvas with the play and
/// game-over panels and the menu side, the rotary control's canvas, and the panel registry.
#include "engine/Runtime.h"

namespace rg {

/// Builds every object of the game scene into `rt`. Called by the scene list at each (re)load.
/// `fieldLoad` scales the field: each gun fires that many bullets a beat, that many enemies leave the centre
/// a beat, and the pools hold that many times as many. 1 is the game; only the bench builds more.
void BuildGameScene(engine::Runtime& rt, int fieldLoad = 1);

}  // namespace rg
