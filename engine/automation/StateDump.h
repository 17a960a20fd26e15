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
/// A state object as one line of JSON, as `dump` and `--dump-state` print it: control characters
/// escaped as JSON escapes them, and text that is not UTF-8 (a damaged store's key) written as
/// U+FFFD instead of refusing the whole line.
std::string StateLine(const nlohmann::json& state);

}  // namespace engine::automation
