#pragma once
/// The games-service manager: signs the player in on its first frame, submits best scores to one
/// leaderboard per level, unlocks achievements, opens the service's screens, and once per app run
/// brings the stored best scores and the service's scores into line (the score sync).
///
/// Every request returns at once; answers arrive on the main loop through callbacks that log a line
/// (and, for the sync, write the preference store or submit). Nothing waits for the service, and a
/// failed request changes nothing. The sync never lowers a stored best: a lower score at the service
/// is raised by submitting the stored one, a higher or equal one replaces the stored one.
///
/// Creation: the first manager publishes itself in Instance and survives scene loads; a copy brought
/// by a later load destroys its own object, so sign-in and sync happen once per run.
#include <optional>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Object.h"

namespace platform {
class LeaderboardScoreData;
}

namespace rg {

class GPGSManager : public engine::Component {
 public:
  static engine::Ref<GPGSManager> Instance;

  void Awake() override;
  /// Initialises the client (default configuration, debug logging on), activates it, signs in.
  void Start() override;

  void LoginUser();
  bool LoginStatus();
  void PostScore(int score);        ///< leaderboard_easy
  void PostScoreMedium(int score);  ///< leaderboard_medium
  void PostScoreHard(int score);    ///< leaderboard_hard
  void ShowLeaderboardAll();
  void ShowAchievements();
  /// Reports 100 percent progress on the achievement.
  void UnlockAchievement(const std::string& achievementId);
  void ShowLeaderboard(const std::string& leaderboardId);
  /// Load the player's all-time score of a leaderboard and sync it with the stored best.
  void GetPlayerScore();
  void GetPlayerScoreMedium();
  void GetPlayerScoreHard();

  /// A score's formatted value as a whole number: optional surrounding white space and an optional
  /// leading sign, then digits only (no grouping, no fraction), within 32 bits; nullopt otherwise.
  static std::optional<int> ParseScore(std::string_view text);

 private:
  void Submit(int score, const char* leaderboardId);
  void Fetch(const char* leaderboardId, const char* prefKey, void (GPGSManager::*submit)(int));
  void OnSignedIn(bool success);
  void SyncScore(const platform::LeaderboardScoreData& data, const char* prefKey,
                 void (GPGSManager::*submit)(int));
};

}  // namespace rg
