#pragma once
/// The base state object of `dump` and `--dump-state`, until the app adds its own keys:
/// {"frame": frames begun, "scene": the active scene's name, "time": game seconds}.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/Runtime.h"

namespace engine::automation {

nlohmann::json BaseState(const Runtime& runtime);
/// BaseState as one line of JSON.
std::string BaseStateLine(const Runtime& runtime);

}  // namespace engine::automation
