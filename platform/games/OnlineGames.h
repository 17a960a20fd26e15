#pragma once
/// The games server's client: what the games service does in its Online mode (GamesService.h). It
/// speaks the server's JSON API (docs/server-api.md) through the platform's downloader, so every
/// request is asynchronous and its answer is applied on the main loop at the start of a frame.
///
/// The account: the first sign-in makes an anonymous player on the server and keeps its id and secret
/// in OnlineStore; each sign-in trades them for an access token kept in memory only. A request that
/// meets 401 gets a new token and is sent once more; a secret the server no longer knows makes a new
/// account (the caller is told, so that it can queue the player's local bests again). Neither the
/// secret nor the token is ever logged or shown.
///
/// The outbox: scores and unlocks wait in OnlineStore and are sent one at a time, oldest first. A
/// failure to reach the server (or its 5xx) waits with exponential back-off (1 s doubling up to 60 s,
/// each wait drawn between half and all of it); 429 and 503 wait for their Retry-After; 400, 404 and
/// 422 drop the item with one log line, since sending it again cannot change the answer. The waits
/// are wall-clock seconds, looked at from the main loop: a page that runs no frames sends nothing.
/// What the server took is remembered, so the same best or unlock is never sent twice.
///
/// Errors are told once: a failure logs one warning when its kind (away: unreachable, busy or
/// stopping; timed out; too large; a refusal's status; a malformed answer) differs from the last one
/// logged, and the next success clears it; LastError always holds the latest line. Use from the main
/// loop only.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/games/GamesService.h"
#include "platform/games/OnlineStore.h"

namespace platform {

class MainLoop;
class Downloader;
class DownloadRequest;

/// The answer of one request: the HTTP status (0 when none came), its JSON body (null when it had
/// none or it was not JSON) and, for failures, one line saying why.
struct ServerAnswer {
  long status = 0;
  bool reached = false;  ///< an HTTP answer arrived (any status)
  std::string bodyText;
  double retryAfter = -1;
  std::string failure;     ///< empty on 2xx
  std::string kind;        ///< what kind of failure ("away", "HTTP 409", "malformed"); logged once
  std::uint64_t sent = 0;  ///< the request's number in the order requests were sent; 0: made here
  bool ok() const { return reached && status >= 200 && status < 300; }
};

class OnlineGames {
 public:
  /// `server`: the base address ("http://127.0.0.1:8080"); `storeFile` the account and outbox file.
  OnlineGames(std::string server, const std::filesystem::path& storeFile, MainLoop& loop,
              Downloader& downloader, const std::string& storeReadOnlyReason = {});
  ~OnlineGames();
  OnlineGames(const OnlineGames&) = delete;
  OnlineGames& operator=(const OnlineGames&) = delete;

  /// Called when a new account replaced one the server no longer knew (to queue the local bests).
  void OnNewAccount(std::function<void()> hook) { onNewAccount_ = std::move(hook); }

  /// Signs in (making the account first when there is none); answers whether a token was had.
  void SignIn(std::function<void(bool)> done);
  bool SignedIn() const { return !token_.empty(); }
  /// The server's id of the player ("" before the first account) and the chosen name ("" when none).
  std::string PlayerId() const { return account_ ? std::to_string(account_->id) : std::string(); }
  const std::string& DisplayName() const { return displayName_; }

  /// Queues the score (one per board: the highest) or the unlock, and starts sending.
  void QueueScore(const std::string& board, std::int64_t score);
  void QueueUnlock(const std::string& achievement);
  std::size_t Pending() const { return pending_; }

  /// One page of a board: the top (`rows` from rank 1) or around the player, with the player's entry.
  void LoadScores(const std::string& board, LeaderboardStart start, int rows, LeaderboardTimeSpan span,
                  std::function<void(const LeaderboardScoreData&)> done);
  /// The player's achievements as the server knows them; `known` false when it could not be asked.
  struct AchievementAnswer {
    std::string id;
    bool unlocked = false;
    std::int64_t unlockedAt = 0;
    double share = -1;  ///< percent of players
  };
  void LoadAchievements(std::function<void(bool known, const std::vector<AchievementAnswer>&)> done);
  /// Sets the name at the server; the answer carries the server's refusal in words.
  void SetDisplayName(const std::string& name, std::function<void(bool ok, const std::string& message)> done);

  /// The last failure, one line; empty after a success.
  const std::string& LastError() const { return lastError_; }

 private:
  using Handler = std::function<void(const ServerAnswer&)>;

  void Send(const char* method, const std::string& path, std::string body, bool withToken, Handler handler);
  void Authorized(const char* method, const std::string& path, std::string body, Handler handler,
                  bool retried = false);
  void WithToken(std::function<void(bool)> next);
  void RequestToken(bool madeNow);
  void MakeAccount();
  void FinishSignIn(bool ok);
  void Flush();
  void Sent(const OnlineStore::Item& item, const ServerAnswer& answer);
  void WaitThenFlush(double seconds);
  void CheckWait();
  void Failed(const ServerAnswer& answer);
  void Failed(const std::string& line, const std::string& kind, std::uint64_t sent = 0);
  void Succeeded(const ServerAnswer& answer);

  std::string server_;
  MainLoop& loop_;
  Downloader& downloader_;
  OnlineStore store_;
  std::optional<OnlineStore::Account> account_;
  std::string displayName_;
  std::string token_;
  bool signingIn_ = false;
  std::vector<std::function<void(bool)>> waiting_;  // for the token being fetched
  bool sending_ = false;                            // an outbox item is on its way
  bool waitingToFlush_ = false;                     // a back-off timer is set
  std::chrono::steady_clock::time_point flushAt_;   // when it ends
  int failures_ = 0;                                // back-off steps since the last success
  std::size_t pending_ = 0;
  std::string lastError_;
  std::string lastLogged_;
  std::uint64_t sent_ = 0;        // requests sent so far
  std::uint64_t loggedSent_ = 0;  // the number of the request whose failure was logged last
  std::function<void()> onNewAccount_;
  std::minstd_rand jitter_;
  std::list<std::unique_ptr<DownloadRequest>> inFlight_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // queued timers hold a weak_ptr to this
};

}  // namespace platform
