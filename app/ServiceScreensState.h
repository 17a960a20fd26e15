#pragma once
// The state object's keys for the game's games-service screens: "boards", "achievements" and
// "displayName" (null outside a scene that has them).
#include <nlohmann/json.hpp>

#include "engine/Runtime.h"

namespace rg {

/// Adds the three keys to the state object `s`.
void AddServiceScreensState(engine::Runtime& runtime, nlohmann::json& s);

}  // namespace rg
