#pragma once
/// What a games-service screen is doing, and the words it says when it cannot show anything.
#include <string>

namespace platform {
class GamesService;
}

namespace rg {

enum class ServiceScreenPhase { Loading, Shown, Empty, Failed };
/// "loading", "shown", "empty", "failed".
const char* PhaseName(ServiceScreenPhase phase);

inline constexpr const char* kNoGamesService = "There is no games service in this game.";

/// The run's games service; without one, `phase` turns Failed and `message` says so.
platform::GamesService* GamesFor(ServiceScreenPhase& phase, std::string& message);

/// Why nothing came, from the service's status: nobody signed in (with the service's last error when
/// it has one), else that `what` ("scores") could not be loaded.
std::string UnavailableText(const platform::GamesService& games, const std::string& what);

}  // namespace rg
