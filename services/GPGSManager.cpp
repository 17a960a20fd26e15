/*
 * Passes scores, unlocks and screen requests to the installed games service, which is looked up
 * afresh for each request. Start registers the ids, brings the client up and signs in; the sign-in
 * answer then starts one score load per level. Fetch sends each load's preference key and submit
 * method along to SyncScore, which compares the service's score with the stored one and either
 * submits or overwrites. Without a service, LoginStatus answers false and the other requests log a
 * warning and stop.
 */
#include "services/GPGSManager.h"

#include <cstdint>
#include <limits>
#include <string>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "platform/PlayerPrefs.h"
#include "platform/Services.h"
#include "platform/games/GamesService.h"
#include "services/GPGSIds.h"
#include "services/PrefKeys.h"

namespace rg {

engine::Ref<GPGSManager> GPGSManager::Instance;

namespace {

/// The installed games service; a warning naming the request when there is none.
platform::GamesService* Games(const char* request) {
  platform::GamesService* games = platform::CurrentServices().games;
  if (!games) engine::Debug::LogWarning(std::string("No games service installed: ") + request + " ignored");
  return games;
}

// Spelled out so that the result does not depend on the locale and a negative char needs no cast,
// as it would for std::isspace.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

void GPGSManager::Awake() {
  // Gives false for a copy, so anything added below this line runs only for the surviving manager.
  if (!engine::PublishSurvivor(Instance, *this)) return;  // the copy that a reload brings along
}

void GPGSManager::Start() {
  platform::GamesService* games = Games("sign-in");
  if (!games) return;
  // The ids go in before sign-in, because the sign-in answer starts loads that name these
  // leaderboards.
  RegisterGamesServiceIds(*games);
  games->Initialize(platform::GamesServiceConfig{});
  games->SetDebugLogging(true);
  games->Activate();
  LoginUser();
}

void GPGSManager::LoginUser() {
  platform::GamesService* games = Games("LoginUser");
  if (!games) return;
  engine::Ref<GPGSManager> self(this);
  // The answer can arrive after this component was destroyed; self then tests false and the answer
  // is dropped.
  games->Authenticate([self](bool success) {
    if (self) self->OnSignedIn(success);
  });
}

void GPGSManager::OnSignedIn(bool success) {
  engine::Debug::Log(std::string("Google user Login => ") + engine::BoolText(success));
  // Fetched whether or not the sign-in succeeded.
  GetPlayerScore();
  // The three loads are started without waiting for one another. Each answer touches only its own
  // key and leaderboard, so their order does not matter.
  GetPlayerScoreMedium();
  GetPlayerScoreHard();
}

bool GPGSManager::LoginStatus() {
  // Goes past Games() so that merely asking for the status logs no warning when no service is
  // installed.
  platform::GamesService* games = platform::CurrentServices().games;
  return games && games->IsAuthenticated();
}

void GPGSManager::PostScore(int score) {
  Submit(score, GPGSIds::leaderboard_easy);
}
void GPGSManager::PostScoreMedium(int score) {
  Submit(score, GPGSIds::leaderboard_medium);
}
void GPGSManager::PostScoreHard(int score) {
  Submit(score, GPGSIds::leaderboard_hard);
}

void GPGSManager::Submit(int score, const char* leaderboardId) {
  platform::GamesService* games = Games("PostScore");
  if (!games) return;
  // The callback captures nothing and only logs, so unlike the sign-in and load callbacks it needs
  // no check that the manager still exists.
  games->ReportScore(static_cast<std::int64_t>(score), leaderboardId, [](bool success) {
    engine::Debug::Log(std::string("Google PostScore => ") + engine::BoolText(success));
  });
}

void GPGSManager::ShowLeaderboardAll() {
  if (platform::GamesService* games = Games("ShowLeaderboardAll")) games->ShowLeaderboardUI();
}

void GPGSManager::ShowAchievements() {
  if (platform::GamesService* games = Games("ShowAchievements")) games->ShowAchievementsUI();
}

void GPGSManager::ShowLeaderboard(const std::string& leaderboardId) {
  if (platform::GamesService* games = Games("ShowLeaderboard")) games->ShowLeaderboardUI(leaderboardId);
}

void GPGSManager::UnlockAchievement(const std::string& achievementId) {
  platform::GamesService* games = Games("UnlockAchievement");
  if (!games) return;
  // No record of earlier unlocks is kept here, so a repeated call sends the same report again.
  games->ReportProgress(achievementId, 100.0, [](bool success) {
    engine::Debug::Log(std::string("Achievement unlock => ") + engine::BoolText(success));
  });
}

void GPGSManager::GetPlayerScore() {
  Fetch(GPGSIds::leaderboard_easy, PrefKeys::HighScore, &GPGSManager::PostScore);
}
void GPGSManager::GetPlayerScoreMedium() {
  Fetch(GPGSIds::leaderboard_medium, PrefKeys::HighScoreMedium, &GPGSManager::PostScoreMedium);
}
void GPGSManager::GetPlayerScoreHard() {
  Fetch(GPGSIds::leaderboard_hard, PrefKeys::HighScoreHard, &GPGSManager::PostScoreHard);
}

// The three arguments must belong to the same level, or one level's best would be written or
// submitted as another's. The callback keeps prefKey as a bare pointer, so the text must outlive
// the request; the PrefKeys literals do.
void GPGSManager::Fetch(const char* leaderboardId, const char* prefKey, void (GPGSManager::*submit)(int)) {
  platform::GamesService* games = Games("GetPlayerScore");
  if (!games) return;
  engine::Ref<GPGSManager> self(this);
  games->LoadScores(leaderboardId, platform::LeaderboardStart::TopScores, 1,
                    platform::LeaderboardCollection::Public, platform::LeaderboardTimeSpan::AllTime,
                    [self, prefKey, submit](const platform::LeaderboardScoreData& data) {
                      if (self) self->SyncScore(data, prefKey, submit);
                    });
}

// The score sync of one level. The stored best never goes down: a lower score at the service gets the
// stored one submitted, an equal or higher one replaces the stored one. The validity flag is only logged.
void GPGSManager::SyncScore(const platform::LeaderboardScoreData& data, const char* prefKey,
                            void (GPGSManager::*submit)(int)) {
  using engine::Debug::Log;
  Log(std::string("Valid ") + engine::BoolText(data.Valid()));
  Log("Id " + data.Id());
  const std::optional<platform::LeaderboardScore>& entry = data.PlayerScore();
  // Without an entry there is nothing to compare, so the stored best is neither changed nor
  // submitted.
  if (!entry) {
    engine::Debug::LogWarning("No player score on leaderboard " + data.Id() + ": nothing to sync");
    return;
  }
  Log("PlayerScore " + entry->ToString());
  Log("PlayerScore.userID " + entry->userID);
  Log("PlayerScore.formattedValue " + entry->formattedValue);
  Log(std::string(prefKey) + " " + std::to_string(platform::PlayerPrefs::GetInt(prefKey, 0)));

  const int local = platform::PlayerPrefs::GetInt(prefKey, 0);
  const std::optional<int> remote = ParseScore(entry->formattedValue);
  if (!remote) {
    engine::Debug::LogWarning("Score \"" + entry->formattedValue + "\" of leaderboard " + data.Id() +
                              " is not a plain whole number: nothing to sync");
    return;
  }
  // With 120 stored, a service score of 90 gets 120 submitted, while 150 is written to the store.
  if (*remote < local) {
    (this->*submit)(platform::PlayerPrefs::GetInt(prefKey, 0));
  } else {
    platform::PlayerPrefs::SetInt(prefKey, *remote);
  }
}

std::optional<int> GPGSManager::ParseScore(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate as a negative number, so that the most negative 32-bit value parses too.
  constexpr std::int64_t kMin = std::numeric_limits<int>::min();
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // "42" runs through -4 and -42 and is negated at the end. Checking the range after every digit
    // keeps the 64-bit value from overflowing, however long the text is.
    value = value * 10 - (c - '0');
    if (value < kMin) return std::nullopt;
  }
  if (!negative) {
    value = -value;
    // The negative range reaches one further than the positive: "2147483648" passes the check in
    // the loop but is refused here, while "-2147483648" is accepted.
    if (value > std::numeric_limits<int>::max()) return std::nullopt;
  }
  return static_cast<int>(value);
}

}  // namespace rg
