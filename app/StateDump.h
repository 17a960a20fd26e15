#pragma once
// The state object of `--dump-state` and the script verb `dump`: one JSON object that tests and QA
// tools read to see what the game is doing, without reaching into its fields.
#include <nlohmann/json.hpp>

#include "engine/Runtime.h"

namespace rg {

/// The game's state name from the controller's flags and panels: Menu, Armed, Running, Paused,
/// Countdown, Ending or Over; "None" outside the game scene.
std::string GameStateName();

/// The whole state object (keys documented in the README's automation section).
nlohmann::json StateObject(engine::Runtime& runtime);

}  // namespace rg
