#pragma once
/// The scenes' ambient parts: the game scene's background with its colour cycle, and the menu's
/// decorations (drifting clouds, rising balloons, a bird hopping between perches, spinning sparkles on a
/// floating title, and a spark burst from the field's centre every few seconds). None of it takes the
/// pointer or touches the game's state.
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Runtime.h"

namespace engine {
class Camera;
}

namespace rg {

class LerpedColor;

/// The background picture ("bgImg") as a child of `camera`, covering its whole view behind the field,
/// with the colour cycle on it. Call after the camera's size is set; returns the cycle.
engine::Ref<LerpedColor> AddAmbience(engine::Runtime& rt, engine::Camera& camera);

/// The menu's decorations under `panelMenu`, behind its widgets; the title ("txtTitle", if the menu has
/// one) floats and carries the sparkles. The spark burst is a world object at the field's centre.
void AddMenuAmbience(engine::Runtime& rt, engine::GameObject& panelMenu);

}  // namespace rg
