/*
 * Pairs the leaderboard and achievement ids with their titles and hands them to the given service,
 * keeping nothing itself.
 */
#include "services/GPGSIds.h"

#include "platform/games/GamesService.h"

namespace rg {

void RegisterGamesServiceIds(platform::GamesService& service) {
  // An id added to GPGSIds needs a line here as well, because the local service does not know it
  // until it is registered.
  service.RegisterLeaderboard(GPGSIds::leaderboard_easy, "Easy");
  service.RegisterLeaderboard(GPGSIds::leaderboard_medium, "Medium");
  service.RegisterLeaderboard(GPGSIds::leaderboard_hard, "Hard");
  service.RegisterAchievement(GPGSIds::achievement_first_quarter, "First Quarter");
  service.RegisterAchievement(GPGSIds::achievement_wohooo, "Wohooo!");
  service.RegisterAchievement(GPGSIds::achievement_fantastic, "Fantastic!");
  service.RegisterAchievement(GPGSIds::achievement_howdy, "Howdy!");
  service.RegisterAchievement(GPGSIds::achievement_incredible, "Incredible!");
  service.RegisterAchievement(GPGSIds::achievement_invincible, "Invincible!");
  service.RegisterAchievement(GPGSIds::achievement_snailed_it, "Snailed It!");
}

}  // namespace rg
