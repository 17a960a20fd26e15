// The local games service. Requests are queued on the main loop and served there in order, so the
// service's state (signed in or not) at serving time decides each answer, as it would for a remote
// service that receives requests in the order they were sent. The SQLite work is small and runs on
// the main loop inside the served request; the callback follows at once in the same queued entry.
#include "platform/games/GamesService.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "engine/Debug.h"
#include "platform/games/OnlineGames.h"

namespace platform {
namespace {

// The local record lives in this file, and it is used in online mode too, where scores and
// progress are written here beside what goes to the server.
constexpr const char* kStoreFile = "games.sqlite";
constexpr const char* kOnlineStoreFile = "online.sqlite";
constexpr std::size_t kMaxNameLength = 64;
// Counted in bytes, which equal characters here because DisplayNameRefusal allows only ASCII. The
// messages spell the number 24 out, so they must change together with this constant.
constexpr std::size_t kMaxDisplayNameLength = 24;

// Wall-clock time in whole seconds. It follows the system clock, so it can step backwards when
// that clock is set.
std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The login name when it is a sensible display name, otherwise "Player".
std::string LocalDisplayName() {
  const char* user = std::getenv("USER");
  if (!user || !*user) {
    return "Player";
  }
  std::string name(user);
  if (name.size() > kMaxNameLength) {
    return "Player";
  }
  // The unsigned type matters: where char is signed, the bytes of a UTF-8 letter such as é would
  // be negative, count as below 0x20 and turn the name into "Player".
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) {
      return "Player";
    }
  }
  return name;
}

std::string ScoreText(const std::optional<GamesStore::Score>& score) {
  return score ? std::to_string(score->value) : "no score yet";
}

}  // namespace

std::string LeaderboardScore::ToString() const {
  return "Rank: " + std::to_string(rank) + ", Value: " + formattedValue + ", userID: " + userID;
}

// In a mode other than Local store_ stays null until UseServer opens it, so code that reads store_
// must first pass RefusalFor or know that online_ is set.
GamesService::GamesService(std::filesystem::path dataDir, MainLoop& loop, GamesServiceMode mode,
                           const std::string& storeReadOnlyReason)
    : dataDir_(std::move(dataDir)), loop_(loop), mode_(mode) {
  // An unreachable service has no data of its own to open.
  if (mode_ == GamesServiceMode::Local) {
    store_ = std::make_unique<GamesStore>(dataDir_ / kStoreFile,
                                          GamesStore::Options{.readOnlyReason = storeReadOnlyReason});
  }
}

// Defined here, where OnlineGames is a complete type, as a unique_ptr needs in order to delete it.
GamesService::~GamesService() = default;

// Turns the service into a client of the server. The store is opened before online_ is set, so
// wherever online_ is set, store_ is too; several methods rely on that. A store that is already
// open is kept, with the read-only reason it was opened with.
void GamesService::UseServer(const std::string& server, Downloader& downloader,
                             const std::string& storeReadOnlyReason) {
  mode_ = GamesServiceMode::Online;
  if (!store_) {
    store_ = std::make_unique<GamesStore>(dataDir_ / kStoreFile,
                                          GamesStore::Options{.readOnlyReason = storeReadOnlyReason});
  }
  online_ = std::make_unique<OnlineGames>(server, dataDir_ / kOnlineStoreFile, loop_, downloader,
                                          storeReadOnlyReason);
  // An account that is new starts with what the player already reached on this device.
  online_->OnNewAccount([this] { QueueLocalRecord(); });
}

// Online, the player can count as signed in before Authenticate has set authenticated_, because
// OnlineGames keeps a sign-in state of its own.
bool GamesService::IsAuthenticated() const {
  return authenticated_ || (online_ && online_->SignedIn());
}

// Walks the registered entries, so a score or unlock in the store whose id has not been registered
// by now is not queued. Needs both store_ and online_.
void GamesService::QueueLocalRecord() {
  const std::int64_t now = UnixNow();
  for (const Entry& e : leaderboards_) {
    if (const auto best = store_->BestScore(e.id, kLocalUserId, LeaderboardTimeSpan::AllTime, now)) {
      online_->QueueScore(e.id, best->value);
    }
  }
  // Only finished achievements go to the server: one at 60% has no unlockedAt and stays in the
  // local record.
  for (const Entry& e : achievements_) {
    if (const auto progress = store_->AchievementProgress(e.id, kLocalUserId);
        progress && progress->unlockedAt) {
      online_->QueueUnlock(e.id);
    }
  }
}

// Registering an id again only changes its title and keeps its place, so ids stay unique and the
// overlay lists boards in the order of their first registration.
void GamesService::RegisterLeaderboard(const std::string& id, const std::string& title) {
  for (Entry& e : leaderboards_) {
    if (e.id == id) {
      e.title = title;
      return;
    }
  }
  leaderboards_.push_back({id, title});
}

// Works as for leaderboards; this order is also the order of the states that AchievementStates
// returns.
void GamesService::RegisterAchievement(const std::string& id, const std::string& title) {
  for (Entry& e : achievements_) {
    if (e.id == id) {
      e.title = title;
      return;
    }
  }
  achievements_.push_back({id, title});
}

void GamesService::Initialize(const GamesServiceConfig& /*config*/) {
  initialized_ = true;
  DebugLog(std::string("GamesService: initialized (") +
           (mode_ == GamesServiceMode::Local ? "local player" : "offline") + ").");
}

std::filesystem::path GamesService::StorePath() const {
  return dataDir_ / kStoreFile;
}

// Posted work can outlive the service, so it holds a weak_ptr to alive_ and is dropped, its
// callback uncalled, once the service is gone. The test does not keep the service alive while work
// runs, so the service must be destroyed on the thread that runs the loop.
void GamesService::Defer(std::function<void()> work) {
  loop_.Post([alive = std::weak_ptr<int>(alive_), work = std::move(work)] {
    if (!alive.expired()) {
      work();
    }
  });
}

// Returns the reason a request cannot be served, or an empty string when it can. Deferred requests
// call it when they are served, not when they are made, so an Authenticate queued just before a
// ReportScore already counts.
std::string GamesService::RefusalFor(const char* request) const {
  if (!initialized_) {
    return std::string(request) + " was called before Initialize";
  }
  // Online, the queue takes scores and unlocks while no player is signed in, and loads sign in first.
  if (!authenticated_ && !online_) {
    return "no player is signed in";
  }
  // Callers use store_ without a test of their own once this function has returned an empty
  // string.
  if (!store_) {
    return "the service has no store";
  }
  return {};
}

// The pointer goes into leaderboards_, and registering another board may move the vector's
// elements, so use it at once and do not keep it. Null means the id is not registered.
const GamesService::Entry* GamesService::FindLeaderboard(const std::string& id) const {
  for (const Entry& e : leaderboards_) {
    if (e.id == id) {
      return &e;
    }
  }
  return nullptr;
}

// The same limit holds for this pointer: it lasts only until the next new achievement is
// registered.
const GamesService::Entry* GamesService::FindAchievement(const std::string& id) const {
  for (const Entry& e : achievements_) {
    if (e.id == id) {
      return &e;
    }
  }
  return nullptr;
}

// Only routine lines pass through here and depend on debugLogging_; warnings and errors go to
// engine::Debug directly and appear either way.
void GamesService::DebugLog(const std::string& line) const {
  if (debugLogging_) {
    engine::Debug::Log(line);
  }
}

// With a server the answer comes from OnlineGames; otherwise, and also before Initialize, the
// request goes through the queue, where a missing Initialize is reported as an error.
void GamesService::Authenticate(std::function<void(bool)> callback) {
  if (online_ && initialized_) {
    online_->SignIn([this, callback = std::move(callback)](bool ok) {
      // A failed attempt leaves authenticated_, userId_ and userName_ as they were, so an earlier
      // sign-in stays in force.
      if (ok) {
        authenticated_ = true;
        userId_ = online_->PlayerId();
        // An account without a display name is shown by its id: player id 42 becomes "Player 42".
        userName_ = online_->DisplayName().empty() ? "Player " + userId_ : online_->DisplayName();
        DebugLog("GamesService: signed in to the games server as " + userName_ + " (" + userId_ + ").");
      } else {
        DebugLog("GamesService: the games server cannot be reached; sign-in failed.");
      }
      if (callback) {
        callback(ok);
      }
    });
    return;
  }
  Defer([this, callback = std::move(callback)] {
    bool ok = false;
    if (!initialized_) {
      engine::Debug::LogError("GamesService: Authenticate was called before Initialize; sign-in failed.");
    } else if (mode_ == GamesServiceMode::Offline) {
      DebugLog("GamesService: the service cannot be reached; sign-in failed.");
    } else {
      // Signing in again succeeds but keeps the present name; otherwise it would overwrite one
      // chosen through SetDisplayName with the login name.
      if (!authenticated_) {
        authenticated_ = true;
        userId_ = kLocalUserId;
        userName_ = LocalDisplayName();
      }
      DebugLog("GamesService: signed in as " + userName_ + " (" + userId_ + ").");
      ok = true;
    }
    if (callback) {
      callback(ok);
    }
  });
}

// The arguments are copied into the queued work, since the caller's strings may be gone when it
// runs. The callback is called once on each path, with false for a refusal or an unknown board.
void GamesService::ReportScore(std::int64_t score, const std::string& leaderboardId,
                               std::function<void(bool)> callback) {
  Defer([this, score, leaderboardId, callback = std::move(callback)] {
    bool ok = false;
    if (const std::string refusal = RefusalFor("ReportScore"); !refusal.empty()) {
      DebugLog("GamesService: score " + std::to_string(score) + " to " + leaderboardId +
               " refused: " + refusal + ".");
    } else if (!FindLeaderboard(leaderboardId)) {
      engine::Debug::LogWarning("GamesService: unknown leaderboard \"" + leaderboardId + "\"; score " +
                                std::to_string(score) + " was not submitted.");
    } else if (online_) {
      // Kept here first, so that nothing is lost while the server is away.
      store_->SubmitScore(leaderboardId, kLocalUserId, score, UnixNow());
      online_->QueueScore(leaderboardId, score);
      // Online, true means that the score was queued, not that the server has accepted it.
      ok = true;
      DebugLog("GamesService: score " + std::to_string(score) + " to " + leaderboardId +
               " queued for the games server.");
    } else {
      // Without a server the callback gets the store's own answer.
      ok = store_->SubmitScore(leaderboardId, userId_, score, UnixNow());
      DebugLog("GamesService: score " + std::to_string(score) + " to " + leaderboardId + " => " +
               engine::BoolText(ok));
    }
    if (callback) {
      callback(ok);
    }
  });
}

// Online, progress is recorded under kLocalUserId in the local store and only completion is passed
// on to the server.
void GamesService::ReportProgress(const std::string& achievementId, double percent,
                                  std::function<void(bool)> callback) {
  Defer([this, achievementId, percent, callback = std::move(callback)] {
    bool ok = false;
    if (const std::string refusal = RefusalFor("ReportProgress"); !refusal.empty()) {
      DebugLog("GamesService: progress on " + achievementId + " refused: " + refusal + ".");
    } else if (!FindAchievement(achievementId)) {
      engine::Debug::LogWarning("GamesService: unknown achievement \"" + achievementId +
                                "\"; the progress was not reported.");
    } else if (std::isnan(percent)) {
      engine::Debug::LogWarning("GamesService: progress on " + achievementId + " is not a number; ignored.");
    } else {
      // 250 becomes 100 and -5 becomes 0. NaN has to be caught above, because it compares false
      // with both bounds and clamp would hand it back unchanged.
      const double clamped = std::clamp(percent, 0.0, 100.0);
      ok = store_->ReportProgress(achievementId, kLocalUserId, clamped, UnixNow());
      if (online_) {
        // A report of 99.9 stays local; 100, or anything clamped to it, queues the unlock.
        if (clamped >= 100.0) {
          online_->QueueUnlock(achievementId);
        }
        // Replaces the store's answer, so online a valid report always counts as taken.
        ok = true;
      }
      DebugLog("GamesService: progress " + std::to_string(clamped) + "% on " + achievementId + " => " +
               engine::BoolText(ok));
    }
    if (callback) {
      callback(ok);
    }
  });
}

void GamesService::LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rows,
                              LeaderboardCollection /*collection*/, LeaderboardTimeSpan timeSpan,
                              std::function<void(const LeaderboardScoreData&)> callback) {
  // An unknown board or a call before Initialize falls through to the queued path below, which
  // logs the reason and answers with invalid data.
  if (online_ && initialized_ && FindLeaderboard(leaderboardId)) {
    // The server has no social graph: both collections are the public board.
    online_->LoadScores(leaderboardId, start, rows, timeSpan,
                        [this, callback = std::move(callback)](const LeaderboardScoreData& data) {
                          DebugLog("GamesService: scores of " + data.Id() +
                                   " loaded from the games server, " +
                                   (data.Valid() ? std::to_string(data.Scores().size()) + " entries of " +
                                                       std::to_string(data.ApproximateCount()) + " players"
                                                 : data.Failure()) +
                                   ".");
                          if (callback) {
                            callback(data);
                          }
                        });
    return;
  }
  // With one player, the top page, the page around the player and the public and social collections
  // are all the same page: the player's entry, if any, which any row count of one or more holds.
  Defer([this, leaderboardId, timeSpan, callback = std::move(callback)] {
    // Starts out invalid; a refusal or an unknown board hands it to the callback as it is.
    LeaderboardScoreData data(leaderboardId, false, std::nullopt, {});
    if (const std::string refusal = RefusalFor("LoadScores"); !refusal.empty()) {
      DebugLog("GamesService: scores of " + leaderboardId + " refused: " + refusal + ".");
    } else if (!FindLeaderboard(leaderboardId)) {
      engine::Debug::LogWarning("GamesService: unknown leaderboard \"" + leaderboardId +
                                "\"; no scores were loaded.");
    } else {
      std::optional<LeaderboardScore> mine;
      std::vector<LeaderboardScore> page;
      // The time span is the one filter that matters here: a best score from last month is found
      // for AllTime but not for Daily.
      if (const auto best = store_->BestScore(leaderboardId, userId_, timeSpan, UnixNow())) {
        // The only player is always first, so a best of 1200 gives rank 1 and the formatted value
        // "1200".
        mine = LeaderboardScore{leaderboardId,     userId_,  best->value, std::to_string(best->value), 1,
                                best->submittedAt, userName_};
        page.push_back(*mine);
      }
      // Having no score is not a failure: the data is valid, with no player entry and an empty
      // page.
      data = LeaderboardScoreData(leaderboardId, true, mine, std::move(page));
      DebugLog("GamesService: scores of " + leaderboardId + " loaded, " +
               (mine ? mine->ToString() : std::string("no entry for the player")) + ".");
    }
    if (callback) {
      callback(data);
    }
  });
}

// Gives one state for each registered achievement, including those without any progress, from the
// local store alone. It uses store_ unchecked, so callers come through RefusalFor or have online_
// set.
std::vector<AchievementState> GamesService::AchievementStates() {
  std::vector<AchievementState> states;
  states.reserve(achievements_.size());
  for (const Entry& e : achievements_) {
    AchievementState state{e.id, e.title};
    if (const auto progress = store_->AchievementProgress(e.id, kLocalUserId)) {
      state.percent = progress->percent;
      state.unlocked = progress->unlockedAt.has_value();
      // 0 stands for "not unlocked"; read it together with unlocked.
      state.unlockedAt = progress->unlockedAt.value_or(0);
    }
    // The one local player is all the players there are.
    state.playerShare = state.unlocked ? 100.0 : 0.0;
    states.push_back(std::move(state));
  }
  return states;
}

// Online, the local states are the base and the server's answers are laid over them, so the list
// keeps its order and length whatever the server returns.
void GamesService::LoadAchievements(std::function<void(const std::vector<AchievementState>&)> callback) {
  if (online_ && initialized_) {
    online_->LoadAchievements([this, callback = std::move(callback)](
                                  bool known, const std::vector<OnlineGames::AchievementAnswer>& answers) {
      // The local record gives the titles and progress; the server what it holds and the shares.
      std::vector<AchievementState> states = AchievementStates();
      for (AchievementState& state : states) {
        // -1 marks the share as unknown. It replaces the local 100 or 0, which would be wrong
        // among many players, and stays when the server gave no answer.
        state.playerShare = -1;
        if (!known) {
          continue;
        }
        // The server did answer, so an achievement it does not mention has a share of 0 rather
        // than an unknown one.
        state.playerShare = 0;
        for (const OnlineGames::AchievementAnswer& a : answers) {
          if (a.id != state.id) {
            continue;
          }
          state.playerShare = std::clamp(a.share, 0.0, 100.0);
          // The server can add an unlock but not take one away. Locally at 60% and unlocked there,
          // it becomes 100% with the server's time; unlocked only locally, it stays unlocked.
          if (a.unlocked) {
            state.unlocked = true;
            state.percent = 100;
            state.unlockedAt = a.unlockedAt;
          }
        }
      }
      if (callback) {
        callback(states);
      }
    });
    return;
  }
  Defer([this, callback = std::move(callback)] {
    // A refused request answers with this empty list, the same as when no achievement is
    // registered; only the debug log tells them apart.
    std::vector<AchievementState> states;
    if (const std::string refusal = RefusalFor("LoadAchievements"); !refusal.empty()) {
      DebugLog("GamesService: achievements refused: " + refusal + ".");
    } else {
      states = AchievementStates();
    }
    if (callback) {
      callback(states);
    }
  });
}

// Returns the text to show the player, or an empty string when the name is accepted.
std::string DisplayNameRefusal(const std::string& name) {
  if (name.empty()) {
    return "Type a name of 1 to 24 characters.";
  }
  if (name.size() > kMaxDisplayNameLength) {
    return "A name has at most 24 characters.";
  }
  // Explicit ranges keep the locale out of it, and each byte of a non-ASCII letter is refused.
  for (unsigned char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         c == ' ' || c == '.' || c == '_' || c == '-';
    if (!allowed) {
      return "A name may have only letters, digits, spaces and . _ -";
    }
  }
  // front() and back() need a non-empty string, which the first check ensures. "A B" passes; " A"
  // and a name of spaces alone do not.
  if (name.front() == ' ' || name.back() == ' ') {
    return "A name cannot start or end with a space.";
  }
  return {};
}

void GamesService::SetDisplayName(const std::string& name,
                                  std::function<void(const DisplayNameResult&)> callback) {
  if (online_ && initialized_) {
    // Only a coarse limit of 4 * 24 = 96 bytes applies here; a name of 25 to 96 bytes still goes
    // to OnlineGames, whose message is passed to the callback.
    if (name.empty() || name.size() > 4 * kMaxDisplayNameLength) {
      // Deferred so that the callback runs after SetDisplayName has returned, as it does for a
      // refusal without a server.
      Defer([callback = std::move(callback)] {
        if (callback) {
          callback({false, "Type a name of 1 to 24 characters."});
        }
      });
      return;
    }
    online_->SetDisplayName(name,
                            [this, callback = std::move(callback)](bool ok, const std::string& message) {
                              if (ok) {
                                // Taken from OnlineGames and not from the argument, so both hold
                                // the same name.
                                userName_ = online_->DisplayName();
                                DebugLog("GamesService: display name set at the games server.");
                              }
                              if (callback) {
                                callback({ok, message});
                              }
                            });
    return;
  }
  Defer([this, name, callback = std::move(callback)] {
    DisplayNameResult result;
    if (const std::string refusal = RefusalFor("SetDisplayName"); !refusal.empty()) {
      // The player gets this fixed text whatever the refusal was; the actual reason goes to the
      // debug log.
      result.message = "Sign in to set a name.";
      DebugLog("GamesService: display name refused: " + refusal + ".");
    } else if (std::string why = DisplayNameRefusal(name); !why.empty()) {
      result.message = std::move(why);
    } else {
      // The name is kept in memory only; nothing here writes it to the store.
      userName_ = name;
      result.ok = true;
      DebugLog("GamesService: display name set.");
    }
    if (callback) {
      callback(result);
    }
  });
}

GamesServiceStatus GamesService::Status() const {
  if (online_) {
    return GamesServiceStatus{.online = true,
                              .signedIn = IsAuthenticated(),
                              .pending = online_->Pending(),
                              .lastError = online_->LastError()};
  }
  return GamesServiceStatus{.online = false, .signedIn = authenticated_, .pending = 0, .lastError = {}};
}

// Replaces any overlay already on show. visible then stays true, so the revision is what tells a
// reader that the content changed.
void GamesService::ShowOverlay(std::string title, std::vector<std::string> lines) {
  overlay_ = OverlayState{true, std::move(title), std::move(lines)};
  ++overlayRevision_;
}

// Runs at once and not through the queue, so a score reported just before, whose request is still
// waiting, is not in the list yet. The values come from the local record, with a server too.
void GamesService::ShowLeaderboardUI() {
  if (const std::string refusal = RefusalFor("ShowLeaderboardUI"); !refusal.empty()) {
    engine::Debug::LogWarning("GamesService: the leaderboards cannot be shown: " + refusal + ".");
    return;
  }
  std::vector<std::string> lines;
  const std::int64_t now = UnixNow();
  for (const Entry& e : leaderboards_) {
    lines.push_back(e.title + ": " +
                    ScoreText(store_->BestScore(e.id, kLocalUserId, LeaderboardTimeSpan::AllTime, now)));
  }
  if (lines.empty()) {
    lines.emplace_back("No leaderboards.");
  }
  ShowOverlay("Leaderboards", std::move(lines));
}

void GamesService::ShowLeaderboardUI(const std::string& leaderboardId) {
  if (const std::string refusal = RefusalFor("ShowLeaderboardUI"); !refusal.empty()) {
    engine::Debug::LogWarning("GamesService: the leaderboard cannot be shown: " + refusal + ".");
    return;
  }
  const Entry* board = FindLeaderboard(leaderboardId);
  if (!board) {
    engine::Debug::LogWarning("GamesService: unknown leaderboard \"" + leaderboardId +
                              "\"; nothing to show.");
    return;
  }
  // One time for all three rows, so that they agree on the day and week even when midnight passes
  // between the lookups.
  const std::int64_t now = UnixNow();
  ShowOverlay(
      board->title,
      {"Player: " + userName_,
       "All time: " +
           ScoreText(store_->BestScore(board->id, kLocalUserId, LeaderboardTimeSpan::AllTime, now)),
       "This week: " +
           ScoreText(store_->BestScore(board->id, kLocalUserId, LeaderboardTimeSpan::Weekly, now)),
       "Today: " + ScoreText(store_->BestScore(board->id, kLocalUserId, LeaderboardTimeSpan::Daily, now))});
}

// Also built at once from the local record: unlocks known only to the server are not merged in
// here, as LoadAchievements does.
void GamesService::ShowAchievementsUI() {
  if (const std::string refusal = RefusalFor("ShowAchievementsUI"); !refusal.empty()) {
    engine::Debug::LogWarning("GamesService: the achievements cannot be shown: " + refusal + ".");
    return;
  }
  const std::vector<AchievementState> states = AchievementStates();
  std::vector<std::string> lines;
  int unlocked = 0;
  for (const AchievementState& s : states) {
    if (s.unlocked) {
      ++unlocked;
      lines.push_back(s.title + ": Unlocked");
    } else if (s.percent > 0) {
      // The cast drops the fraction, so 99.7 reads 99% and a locked achievement is not rounded up
      // to 100%; 0.4 reads 0%.
      lines.push_back(s.title + ": Locked (" + std::to_string(static_cast<int>(s.percent)) + "%)");
    } else {
      lines.push_back(s.title + ": Locked");
    }
  }
  if (lines.empty()) {
    lines.emplace_back("No achievements.");
  }
  ShowOverlay(
      "Achievements (" + std::to_string(unlocked) + "/" + std::to_string(states.size()) + " unlocked)",
      std::move(lines));
}

// Closing a hidden overlay leaves the revision alone, so repeated calls do not look like changes.
// Otherwise the title and lines are cleared along with visible.
void GamesService::CloseOverlay() {
  if (!overlay_.visible) {
    return;
  }
  overlay_ = OverlayState{};
  ++overlayRevision_;
}

}  // namespace platform
