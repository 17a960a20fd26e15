#include "engine/automation/StateDump.h"

#include <cmath>

namespace engine::automation {

nlohmann::json BaseState(const Runtime& runtime) {
  // Frame times add up in float steps; microseconds are all a reader needs.
  const double time = std::round(runtime.time().time * 1e6) / 1e6;
  return {{"time", time}, {"frame", runtime.time().frameCount}, {"scene", runtime.ActiveSceneName()}};
}

std::string BaseStateLine(const Runtime& runtime) {
  return StateLine(BaseState(runtime));
}

std::string StateLine(const nlohmann::json& state) {
  return state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace engine::automation
