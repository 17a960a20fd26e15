#pragma once
/// The games service's identifiers of the app's leaderboards and achievements, settings of the build.
/// The local games service knows only the identifiers registered with it: RegisterGamesServiceIds
/// registers these ten with their titles, as the service's configuration of the app does.
namespace platform {
class GamesService;
}

namespace rg {

class GPGSIds {
 public:
  static constexpr const char* leaderboard_easy = "rg.leaderboard.easy";
  static constexpr const char* achievement_snailed_it = "rg.achievement.snailed_it";
  static constexpr const char* achievement_incredible = "rg.achievement.incredible";
  static constexpr const char* leaderboard_hard = "rg.leaderboard.hard";
  static constexpr const char* achievement_invincible = "rg.achievement.invincible";
  static constexpr const char* achievement_howdy = "rg.achievement.howdy";
  static constexpr const char* achievement_wohooo = "rg.achievement.wohooo";
  static constexpr const char* leaderboard_medium = "rg.leaderboard.medium";
  static constexpr const char* achievement_fantastic = "rg.achievement.fantastic";
  static constexpr const char* achievement_first_quarter = "rg.achievement.first_quarter";
};

/// Registers the three leaderboards and seven achievements with the service (idempotent).
void RegisterGamesServiceIds(platform::GamesService& service);

}  // namespace rg
