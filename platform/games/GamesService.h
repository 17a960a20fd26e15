#pragma once
/// The games service: a local stand-in for the device's games service, with one signed-in local
/// player, leaderboards and achievements kept in "games.sqlite" in the data directory, and its own
/// leaderboard and achievement screens drawn by the scene as an overlay.
///
/// Using it, in order:
///   1. Construct with the data directory, the main loop and a mode (Local, or Offline: sign-in fails).
///   2. Register the leaderboards and achievements the app owns. A real service rejects identifiers it
///      did not issue, and so does this one: requests for unknown ids answer false.
///   3. Initialize (a default configuration), optionally SetDebugLogging(true), Activate.
///   4. Authenticate. Then ReportScore, ReportProgress, LoadScores, and the Show…UI screens.
///
/// Answers: every request returns at once; its callback runs on the main loop at a later Pump, never
/// inside the request. Requests are handled in the order they were made, so a score reported right
/// after Authenticate is handled after the sign-in. A request without a signed-in player answers
/// false (LoadScores: invalid data). Callbacks still queued when the service is destroyed are dropped.
///
/// Scores: the service keeps the player's best per leaderboard (a lower submission succeeds and
/// changes nothing), for all time, this week and today (UTC). Values are shown as plain whole
/// numbers ("800", "-5"). There is one player, so every page of a leaderboard holds at most one entry
/// (rank 1) whatever the start, collection or row count. Achievements: progress only rises; 100 percent
/// or more unlocks, and the first unlock time is kept.
///
/// Screens: Show…UI fill the overlay state (title and text lines) and make it visible; the scene draws
/// it and its close button calls CloseOverlay. OverlayRevision changes with every change of the state,
/// so a scene can rebuild its text only when needed. Without a signed-in player no screen opens.
///
/// Online (UseServer): every request goes to the games server through OnlineGames (OnlineGames.h)
/// and is answered when the server answers. Scores and unlocks are also kept in the local store and
/// wait in a durable queue until the server takes them, so they succeed while the server is away;
/// the boards and achievements come from the server, with the players' names, ranks and shares.
///
/// Use from the main loop only.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/MainLoop.h"
#include "platform/games/GamesStore.h"

namespace platform {

enum class GamesServiceMode {
  Local,    ///< a local player signs in
  Offline,  ///< the service cannot be reached: sign-in fails, so every request fails
  Online,   ///< a games server (UseServer); the local store keeps the player's own bests as well
};

/// Where a page of scores starts.
enum class LeaderboardStart { TopScores, PlayerCentered };
/// Whose scores a page holds.
enum class LeaderboardCollection { Public, Social };

/// Optional features a game can ask of the client. The local service has none to offer, so the
/// default configuration is the only one; the type keeps the sign-in sequence of a real client.
struct GamesServiceConfig {};

/// One score entry of a leaderboard.
struct LeaderboardScore {
  std::string leaderboardID;
  std::string userID;
  std::int64_t value = 0;
  std::string formattedValue;  ///< the value as a plain whole number, "800"
  std::int64_t rank = 0;       ///< 1 for the best
  std::int64_t date = 0;       ///< when the score was submitted, Unix seconds
  std::string displayName;     ///< the name the player chose, or the service's name for them

  /// "Rank: 1, Value: 800, userID: local-player".
  std::string ToString() const;
};

/// The answer to LoadScores.
class LeaderboardScoreData {
 public:
  LeaderboardScoreData() = default;
  LeaderboardScoreData(std::string id, bool valid, std::optional<LeaderboardScore> playerScore,
                       std::vector<LeaderboardScore> scores, std::int64_t playerCount = -1,
                       std::string failure = {})
      : id_(std::move(id)),
        valid_(valid),
        playerScore_(std::move(playerScore)),
        scores_(std::move(scores)),
        playerCount_(playerCount),
        failure_(std::move(failure)) {}

  /// False when the load failed (no signed-in player, unknown leaderboard, no store).
  bool Valid() const { return valid_; }
  const std::string& Id() const { return id_; }
  /// The signed-in player's own entry; empty when the player has no score in the asked span.
  const std::optional<LeaderboardScore>& PlayerScore() const { return playerScore_; }
  /// The page of entries asked for, best first.
  const std::vector<LeaderboardScore>& Scores() const { return scores_; }
  /// How many players have a score in the asked span.
  std::int64_t ApproximateCount() const {
    return playerCount_ >= 0 ? playerCount_ : static_cast<std::int64_t>(scores_.size());
  }
  /// Why the load failed, in words a player can read ("The games server cannot be reached."); empty
  /// when it succeeded.
  const std::string& Failure() const { return failure_; }

 private:
  std::string id_;
  bool valid_ = false;
  std::optional<LeaderboardScore> playerScore_;
  std::vector<LeaderboardScore> scores_;
  std::int64_t playerCount_ = -1;  // -1: the page's own size
  std::string failure_;
};

/// The player's state of one registered achievement.
struct AchievementState {
  std::string id;
  std::string title;
  double percent = 0;  ///< 0..100
  bool unlocked = false;
  std::int64_t unlockedAt = 0;  ///< Unix seconds; 0 while locked
  double playerShare = -1;      ///< percent of all players who have it unlocked; -1 when not known
};

/// What the service is doing, for the state dump and for screens that say it in words.
struct GamesServiceStatus {
  bool online = false;      ///< talks to a games server (false: the local service)
  bool signedIn = false;    ///< a player is signed in
  std::size_t pending = 0;  ///< scores and unlocks waiting to be sent
  std::string lastError;    ///< the last failure, one line; empty when the last request succeeded
};

/// The answer to SetDisplayName: ok, or the reason it was refused in words a player can read.
struct DisplayNameResult {
  bool ok = false;
  std::string message;
};

/// What the service's screen shows; drawn by the scene while visible.
struct OverlayState {
  bool visible = false;
  std::string title;
  std::vector<std::string> lines;
};

/// Why a display name is refused, in words a player can read; empty when it is allowed. The local
/// rule: 1 to 24 of the ASCII letters and digits, spaces (not at either end) and "._-".
std::string DisplayNameRefusal(const std::string& name);

class Downloader;
class OnlineGames;

class GamesService {
 public:
  /// The local player's identifier.
  static constexpr const char* kLocalUserId = "local-player";

  /// Opens (Local mode) dataDir/"games.sqlite", creating the directory when missing. The loop must
  /// outlive the service. A storeReadOnlyReason opens the file read-only (GamesStore::Options).
  GamesService(std::filesystem::path dataDir, MainLoop& loop, GamesServiceMode mode = GamesServiceMode::Local,
               const std::string& storeReadOnlyReason = {});
  ~GamesService();
  GamesService(const GamesService&) = delete;
  GamesService& operator=(const GamesService&) = delete;

  /// Makes an identifier known, with the title its screens show. Registering an id again renames it.
  void RegisterLeaderboard(const std::string& id, const std::string& title);
  void RegisterAchievement(const std::string& id, const std::string& title);

  /// Must come before Authenticate; Authenticate without it answers false with an error logged.
  void Initialize(const GamesServiceConfig& config = {});
  bool IsInitialized() const { return initialized_; }
  /// With debug logging on, every request and its answer are written to the log.
  void SetDebugLogging(bool enabled) { debugLogging_ = enabled; }
  /// Makes this client the app's active games service. The game reaches the run's client through
  /// the `games` service (platform/Services.h); this only records that the app activated it.
  void Activate() { activated_ = true; }
  bool IsActivated() const { return activated_; }

  GamesServiceMode Mode() const { return mode_; }
  /// Sends every request to the games server at `server` ("http://host:port") from now on, with the
  /// account and the queue in dataDir/"online.sqlite". Call before Authenticate. The downloader
  /// must outlive the service.
  void UseServer(const std::string& server, Downloader& downloader,
                 const std::string& storeReadOnlyReason = {});

  /// Signs the local player in (Local) or fails (Offline); answers true when already signed in.
  void Authenticate(std::function<void(bool)> callback);
  bool IsAuthenticated() const;
  /// The signed-in player ("local-player" and the user's login name, or "Player"); empty when signed out.
  const std::string& UserId() const { return userId_; }
  const std::string& UserName() const { return userName_; }

  /// Submits a score; answers true when the service took it (a score below the best changes nothing).
  void ReportScore(std::int64_t score, const std::string& leaderboardId, std::function<void(bool)> callback);
  /// Reports achievement progress in percent; 100 or more unlocks. Answers false for a NaN percent.
  void ReportProgress(const std::string& achievementId, double percent, std::function<void(bool)> callback);
  /// Loads a page of scores. With one player every page is the player's entry or nothing, so start,
  /// rows and collection do not change the answer; the span does.
  void LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rows,
                  LeaderboardCollection collection, LeaderboardTimeSpan timeSpan,
                  std::function<void(const LeaderboardScoreData&)> callback);
  /// Every registered achievement with the player's progress, in registration order; empty when the
  /// player is not signed in.
  void LoadAchievements(std::function<void(const std::vector<AchievementState>&)> callback);

  /// Sets the signed-in player's display name (1 to 24 letters, digits, spaces and "._-"). The answer
  /// says why a name was refused; an accepted name is UserName() from then on.
  void SetDisplayName(const std::string& name, std::function<void(const DisplayNameResult&)> callback);

  /// What the service is doing now.
  GamesServiceStatus Status() const;

  /// Opens the screen of all leaderboards with the player's best of each.
  void ShowLeaderboardUI();
  /// Opens the screen of one leaderboard (all time, this week, today). Unknown ids open nothing.
  void ShowLeaderboardUI(const std::string& leaderboardId);
  /// Opens the screen of every achievement, unlocked or locked.
  void ShowAchievementsUI();
  /// Hides the screen (the overlay's close button).
  void CloseOverlay();
  const OverlayState& Overlay() const { return overlay_; }
  std::uint64_t OverlayRevision() const { return overlayRevision_; }

  /// The store's file, and whether it is kept on disk (false: in memory for this run, or Offline).
  std::filesystem::path StorePath() const;
  bool IsStorePersistent() const { return store_ && store_->IsPersistent(); }

 private:
  struct Entry {
    std::string id;
    std::string title;
  };

  // Queues work for the next Pump; dropped when the service is gone by then.
  void Defer(std::function<void()> work);
  // Why a request cannot be served now, or "" when it can.
  std::string RefusalFor(const char* request) const;
  const Entry* FindLeaderboard(const std::string& id) const;
  const Entry* FindAchievement(const std::string& id) const;
  std::vector<AchievementState> AchievementStates();
  void DebugLog(const std::string& line) const;
  void ShowOverlay(std::string title, std::vector<std::string> lines);
  // After the server made a new account: the local bests and unlocks go to it.
  void QueueLocalRecord();

  std::filesystem::path dataDir_;
  MainLoop& loop_;
  GamesServiceMode mode_;
  std::unique_ptr<GamesStore> store_;
  std::unique_ptr<OnlineGames> online_;  // Online only
  std::vector<Entry> leaderboards_;
  std::vector<Entry> achievements_;
  bool initialized_ = false;
  bool activated_ = false;
  bool debugLogging_ = false;
  bool authenticated_ = false;
  std::string userId_;
  std::string userName_;
  OverlayState overlay_;
  std::uint64_t overlayRevision_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // queued work holds a weak_ptr to this
};

}  // namespace platform
