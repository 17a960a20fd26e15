/*
 * Gives games-service screens their shared phase names, service lookup and failure sentences.
 */
#include "screens/ServiceScreenPhase.h"

#include "platform/Services.h"
#include "platform/games/GamesService.h"

namespace rg {

const char* PhaseName(ServiceScreenPhase phase) {
  switch (phase) {
    case ServiceScreenPhase::Loading:
      return "loading";
    case ServiceScreenPhase::Shown:
      return "shown";
    case ServiceScreenPhase::Empty:
      return "empty";
    case ServiceScreenPhase::Failed:
      return "failed";
  }
  // Reached only by a value outside the enum, which reads as loading.
  return "loading";
}

// Callers must test the result for null; phase and message stay untouched when a service exists.
platform::GamesService* GamesFor(ServiceScreenPhase& phase, std::string& message) {
  platform::GamesService* games = platform::CurrentServices().games;
  if (!games) {
    phase = ServiceScreenPhase::Failed;
    message = kNoGamesService;
  }
  return games;
}

std::string UnavailableText(const platform::GamesService& games, const std::string& what) {
  const platform::GamesServiceStatus status = games.Status();
  // Sign-in is tested first, so lastError is used only while nobody is signed in; a signed-in
  // failure gets the general sentence.
  if (!status.signedIn) {
    return status.lastError.empty() ? "Not signed in to the games service: the " + what + " cannot be loaded."
                                    : "Not signed in to the games service: " + status.lastError;
  }
  return "The " + what + " could not be loaded. Try again later.";
}

}  // namespace rg
