// The games server's client. Three small machines share the main loop:
//  - the token: WithToken runs its continuation at once when a token is held, else queues it behind
//    the one sign-in in flight (account first when there is none);
//  - Authorized: a request with the token, sent again once with a fresh token after a 401;
//  - the outbox: one item on its way at a time (sending_), or a timer set (waitingToFlush_); a new
//    item only starts sending when neither holds, so a back-off is never cut short.
// Requests are kept in inFlight_ until their answer; destroying the client cancels them all.
#include "platform/games/OnlineGames.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Debug.h"
#include "engine/PrintableText.h"
#include "platform/MainLoop.h"
#include "platform/net/Downloader.h"

namespace platform {
namespace {

// Bounds of the outbox's back-off, which Sent computes. The longest wait doubles with each failure
// in a row (1, 2, 4, 8, 16, 32 seconds) and stays at 60 from the seventh on.
constexpr double kFirstWaitSeconds = 1;
constexpr double kLongestWaitSeconds = 60;
constexpr double kLongestRetryAfterSeconds = 3600;
// The longest step between two looks at the steady clock while a wait runs, see CheckWait.
constexpr double kWaitCheckSeconds = 0.25;
constexpr std::size_t kMaxTokenBytes = 4096;
constexpr const char* kUnreachable = "The games server cannot be reached.";

using Json = nlohmann::json;

// Never throws: text that is not JSON, an empty body included, gives a discarded value, for which
// is_object() and contains() are false. Callers therefore test the shape before reading a field,
// since value() throws on anything but an object.
Json ParseJson(const std::string& text) {
  return Json::parse(text, nullptr, false);
}

// A request body; text that is not UTF-8 (a typed name) is sent with replacement characters.
std::string Dump(const Json& body) {
  // The library's default handler throws on text that is not UTF-8, hence the explicit one.
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The UTC time of "2027-01-03T12:00:00.000000Z" in Unix seconds; 0 when it is not one.
std::int64_t UnixSeconds(const Json& value) {
  if (!value.is_string()) return 0;
  const std::string& t = value.get_ref<const std::string&>();
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // 19 characters reach just to the end of the seconds. What follows them, the fraction and the
  // zone letter, is not read.
  if (t.size() < 19 || std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6)
    return 0;
  // Days from the civil date (proleptic Gregorian).
  y -= mo <= 2;
  // Years are counted from March here, so January and February belong to the year before and a
  // leap day comes last. For 2027-01-03, y is 2026, era (the 400-year block) is 5 and yoe (the
  // year within it) is 26. The y - 399 makes the division round down for negative years.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The day of the year counted from March 1. January is month 10 of such a year, and (153 * 10 +
  // 2) / 5 = 306 days come before it, so January 3 gives 306 + 3 - 1 = 308.
  const unsigned doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 years, and 719468 shifts the count so that 1970-01-01 is
  // day 0. The example goes on: doe = 26 * 365 + 6 - 0 + 308 = 9804, days = 730485 + 9804 - 719468
  // = 20821, and with 12:00:00 the result is 1798977600.
  const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + static_cast<std::int64_t>(doe) - 719468;
  return days * 86400 + h * 3600 + mi * 60 + s;
}

// The value of the "window" query parameter. AllTime leaves the switch and shares the last return
// with a value outside the enum.
const char* WindowOf(LeaderboardTimeSpan span) {
  switch (span) {
    case LeaderboardTimeSpan::Daily:
      return "day";
    case LeaderboardTimeSpan::Weekly:
      return "week";
    case LeaderboardTimeSpan::AllTime:
      break;
  }
  return "all";
}

// One entry of a board's answer; none when it does not have the fields it must.
std::optional<LeaderboardScore> EntryOf(const std::string& board, const Json& e) {
  // Each contains() has to come before its [], because reading a missing key of a const Json is
  // undefined behaviour. Rank, score and id must be integers; the name and the date are optional.
  if (!e.is_object() || !e.contains("rank") || !e["rank"].is_number_integer() || !e.contains("score") ||
      !e["score"].is_number_integer() || !e.contains("id") || !e["id"].is_number_integer())
    return std::nullopt;
  LeaderboardScore score;
  score.leaderboardID = board;
  score.userID = std::to_string(e["id"].get<std::int64_t>());
  score.value = e["score"].get<std::int64_t>();
  score.formattedValue = std::to_string(score.value);
  score.rank = e["rank"].get<std::int64_t>();
  // A missing date becomes a null Json, which UnixSeconds turns into 0.
  score.date = UnixSeconds(e.value("achieved_at", Json()));
  if (e.contains("name") && e["name"].is_string()) score.displayName = e["name"].get<std::string>();
  return score;
}

// The number of players on the board, or -1 when the answer does not give it as an integer.
std::int64_t PlayersOf(const Json& body) {
  return body.contains("players") && body["players"].is_number_integer() ? body["players"].get<std::int64_t>()
                                                                         : -1;
}

// What a player reads when a load failed.
std::string PlayerText(const ServerAnswer& answer) {
  // Asked first, because without an answer there is neither a status nor a body to quote. After
  // that the server's own message wins over the general text with the status.
  if (!answer.reached) return kUnreachable;
  const Json body = ParseJson(answer.bodyText);
  if (body.is_object() && body.contains("message") && body["message"].is_string())
    return body["message"].get<std::string>();
  return "The games server could not answer (HTTP " + std::to_string(answer.status) + ").";
}

}  // namespace

// Loads the account, the name and the outbox's count from the store but sends nothing. Items left
// from an earlier run go out with the next Flush, which a queued item or a successful sign-in
// brings.
OnlineGames::OnlineGames(std::string server, const std::filesystem::path& storeFile, MainLoop& loop,
                         Downloader& downloader, const std::string& storeReadOnlyReason)
    : server_(std::move(server)),
      loop_(loop),
      downloader_(downloader),
      store_(storeFile, storeReadOnlyReason),
      jitter_(std::random_device{}()) {
  while (!server_.empty() && server_.back() == '/') server_.pop_back();
  account_ = store_.LoadAccount();
  displayName_ = store_.DisplayName();
  pending_ = store_.Count();
}

OnlineGames::~OnlineGames() = default;

// The one way out for all requests. It numbers each request, keeps its handle in inFlight_ and
// turns the download's result into a ServerAnswer for the handler. With withToken set, token_ must
// already hold a token, which Authorized sees to.
void OnlineGames::Send(const char* method, const std::string& path, std::string body, bool withToken,
                       Handler handler) {
  HttpRequest request{.method = method,
                      .url = server_ + path,
                      .headers = {{"Accept", "application/json"}},
                      .body = std::move(body)};
  if (!request.body.empty()) request.headers.emplace_back("Content-Type", "application/json");
  if (withToken) request.headers.emplace_back("Authorization", "Bearer " + token_);
  const std::string what = std::string(method) + " " + path;
  // The empty slot is made first so that the callback can capture its place and erase it later.
  // This relies on the callback running only after downloader_.Send has returned, as the handle is
  // assigned to the slot after that.
  auto slot = inFlight_.insert(inFlight_.end(), nullptr);
  // Numbers rise in the order of sending; Succeeded compares them to tell an old answer from a new
  // one.
  const std::uint64_t number = ++sent_;
  *slot = downloader_.Send(
      std::move(request), [this, slot, what, number, handler = std::move(handler)](Download d) {
        inFlight_.erase(slot);
        ServerAnswer answer;
        answer.sent = number;
        answer.status = d.status;
        // An HTTP error status still counts as reached. A transfer that broke off after the status
        // line does not, even if that status was 200, because its error is another one than
        // HttpStatus.
        answer.reached = d.status > 0 && (d.ok() || d.error == DownloadError::HttpStatus);
        answer.bodyText.assign(d.body.begin(), d.body.end());
        answer.retryAfter = d.retryAfter;
        if (!d.ok()) {
          answer.failure = d.message;
          // A server that cannot be reached, is busy or stopping is one state ("away"), however it shows;
          // a refusal is told by its status, a cut-off answer by its kind.
          const bool away = d.error == DownloadError::Unreachable ||
                            (d.error == DownloadError::HttpStatus && (d.status >= 500 || d.status == 429));
          // The kind decides whether Failed logs again. A server that first answers 503 and then
          // refuses connections is "away" both times and gives one line, while a 404 after that is
          // "HTTP 404" and gives another.
          answer.kind = away                                   ? std::string("away")
                        : d.error == DownloadError::HttpStatus ? "HTTP " + std::to_string(d.status)
                                                               : std::to_string(static_cast<int>(d.error));
          // An error code in the body makes a more telling log line than the download's message.
          // It is text from outside, so it is cut to 64 bytes and passed through PrintableText
          // before it is logged.
          const Json error = ParseJson(answer.bodyText);
          if (d.error == DownloadError::HttpStatus && error.is_object() && error.contains("error") &&
              error["error"].is_string())
            answer.failure = what + ": the games server answered " + std::to_string(d.status) + " " +
                             engine::PrintableText(error["error"].get<std::string>().substr(0, 64));
        }
        handler(answer);
      });
}

// The handler is called once, with the final answer: after a sign-in that failed, after the first
// answer, or after the second when the first was a 401. method is kept as a pointer until then, so
// it must be a string literal or live as long.
void OnlineGames::Authorized(const char* method, const std::string& path, std::string body, Handler handler,
                             bool retried) {
  WithToken([this, method, path, body, handler = std::move(handler), retried](bool ok) mutable {
    // The handler runs here too, so that a caller such as Flush is not left with sending_ set.
    // Passing on lastLogged_ as the kind lets the handler hand this answer to Failed without a
    // second log line.
    if (!ok) {
      // The sign-in's own failure, already told.
      handler(ServerAnswer{.failure = lastError_.empty() ? std::string("no player is signed in") : lastError_,
                           .kind = lastLogged_});
      return;
    }
    Send(method, path, body, true,
         [this, method, path, body, handler = std::move(handler),
          retried](const ServerAnswer& answer) mutable {
           // The token must be cleared before the repeat, or WithToken would go on at once with
           // the refused one. The retried flag ends this after one round: a second 401 goes to the
           // handler.
           if (answer.reached && answer.status == 401 && !retried) {
             // The token ran out (or the server's key changed): a new one, and this once more.
             token_.clear();
             Authorized(method, path, std::move(body), std::move(handler), true);
             return;
           }
           handler(answer);
         });
  });
}

// next may run before this returns, when a token is held. Otherwise it waits in waiting_ until
// FinishSignIn calls it with the outcome.
void OnlineGames::WithToken(std::function<void(bool)> next) {
  if (!token_.empty()) {
    next(true);
    return;
  }
  waiting_.push_back(std::move(next));
  // Only the first caller starts a sign-in; those that come while it runs just join the queue.
  if (signingIn_) return;
  signingIn_ = true;
  if (account_) {
    RequestToken(false);
  } else {
    MakeAccount();
  }
}

// The first half of a sign-in without an account. Each way out must end in FinishSignIn or go on
// to RequestToken, or signingIn_ would stay set and the queued continuations would never run.
void OnlineGames::MakeAccount() {
  Send("POST", "/v1/players", "", false, [this](const ServerAnswer& answer) {
    const Json body = ParseJson(answer.bodyText);
    if (!answer.ok()) {
      Failed(answer);
      FinishSignIn(false);
      return;
    }
    const bool valid = body.is_object() && body.contains("id") && body["id"].is_number_integer() &&
                       body.contains("secret") && body["secret"].is_string() &&
                       body["secret"].get_ref<const std::string&>().size() == 64;
    if (!valid) {
      Failed("POST /v1/players: the games server's answer is not a new player", "malformed");
      FinishSignIn(false);
      return;
    }
    // The account is kept before a token is asked for. If that request fails, the next sign-in
    // finds account_ set and asks for a token again instead of making another player.
    account_ = OnlineStore::Account{body["id"].get<std::int64_t>(), body["secret"].get<std::string>()};
    store_.SaveAccount(*account_);
    engine::Debug::Log("Games server account: player " + std::to_string(account_->id) + " was made.");
    RequestToken(true);
  });
}

// Trades the account's id and secret for a token. madeNow says that MakeAccount has just made the
// account in this same sign-in.
void OnlineGames::RequestToken(bool madeNow) {
  const std::string body = Dump(Json{{"id", account_->id}, {"secret", account_->secret}});
  Send("POST", "/v1/tokens", body, false, [this, madeNow](const ServerAnswer& answer) {
    // Without the madeNow test, a server that refuses even new players would have this and
    // MakeAccount call each other without end. With it, the second 401 is an ordinary failure.
    if (answer.reached && answer.status == 401 && !madeNow) {
      // The server no longer knows this player (a new server, a lost database): a new account, to
      // which the local bests are sent again.
      engine::Debug::LogWarning("Games server: player " + std::to_string(account_->id) +
                                " is not known there any more; a new player is made.");
      store_.ForgetAccount();
      // signingIn_ stays set and waiting_ untouched, so the continuations wait on through the new
      // account's sign-in.
      account_.reset();
      MakeAccount();
      return;
    }
    const Json reply = ParseJson(answer.bodyText);
    const bool valid = answer.ok() && reply.is_object() && reply.contains("token") &&
                       reply["token"].is_string() && !reply["token"].get_ref<const std::string&>().empty() &&
                       reply["token"].get_ref<const std::string&>().size() <= kMaxTokenBytes;
    if (!valid) {
      Failed(answer.ok()
                 ? ServerAnswer{.failure = "POST /v1/tokens: the games server's answer holds no token",
                                .kind = "malformed"}
                 : answer);
      FinishSignIn(false);
      return;
    }
    token_ = reply["token"].get<std::string>();
    Succeeded(answer);
    // token_ is already set, so this request and those that onNewAccount_ may make go out at once,
    // ahead of the continuations that FinishSignIn releases below.
    if (madeNow) {
      if (!displayName_.empty()) {
        // The name chosen before goes with the new account (a refusal leaves it unset there).
        Authorized("PUT", "/v1/players/me", Dump(Json{{"name", displayName_}}), [](const ServerAnswer&) {});
      }
      if (onNewAccount_) onNewAccount_();
    }
    FinishSignIn(true);
  });
}

void OnlineGames::FinishSignIn(bool ok) {
  // The flag is cleared and the queue moved out before any continuation runs, because one may call
  // WithToken again. That would start a new sign-in and add to waiting_, which must not happen to
  // a vector being looped over.
  signingIn_ = false;
  std::vector<std::function<void(bool)>> waiting;
  waiting.swap(waiting_);
  for (auto& next : waiting) next(ok);
  // Sends what an earlier run left in the outbox. When an item was itself waiting for this
  // sign-in, sending_ is still set and this does nothing. After a failure, that item's handler
  // sets the back-off instead.
  if (ok) Flush();
}

void OnlineGames::SignIn(std::function<void(bool)> done) {
  WithToken(std::move(done));
}

void OnlineGames::QueueScore(const std::string& board, std::int64_t score) {
  // The score is in the store before anything is sent. Flush then takes the store's front item,
  // which need not be this one.
  store_.QueueScore(board, score);
  pending_ = store_.Count();
  Flush();
}

void OnlineGames::QueueUnlock(const std::string& achievement) {
  store_.QueueUnlock(achievement);
  pending_ = store_.Count();
  Flush();
}

void OnlineGames::Flush() {
  if (sending_ || waitingToFlush_) return;
  const std::optional<OnlineStore::Item> item = store_.Front();
  if (!item) return;
  // Set before Authorized, which may only queue the request behind a sign-in; a Flush in the
  // meantime must not send the item twice. The item stays in the store until Sent removes it.
  sending_ = true;
  const bool score = item->kind == OnlineStore::Kind::Score;
  Authorized(
      "POST",
      score ? "/v1/leaderboards/" + item->target + "/scores" : "/v1/achievements/" + item->target + "/unlock",
      score ? Dump(Json{{"score", item->score}}) : std::string(),
      [this, item = *item](const ServerAnswer& answer) { Sent(item, answer); });
}

void OnlineGames::Sent(const OnlineStore::Item& item, const ServerAnswer& answer) {
  sending_ = false;
  // These statuses refuse the item itself, so sending it again would bring the same answer and
  // hold up those behind it. Other failures, among them a 401 after the fresh token, keep the item
  // for another try.
  const bool final = answer.reached && (answer.status == 400 || answer.status == 404 || answer.status == 422);
  if (answer.ok() || final) {
    if (final) {
      engine::Debug::LogWarning("Games server: " +
                                (item.kind == OnlineStore::Kind::Score
                                     ? "the score " + std::to_string(item.score) + " to " + item.target
                                     : "the unlock of " + item.target) +
                                " was refused (" + answer.failure + "); it is dropped.");
    }
    // Delivered is told of accepted items only; a refused one is just removed.
    if (answer.ok()) store_.Delivered(item);
    store_.Remove(item);
    pending_ = store_.Count();
    failures_ = 0;
    if (answer.ok()) Succeeded(answer);
    Flush();
    return;
  }
  Failed(answer);
  // A server that names its own wait is obeyed up to an hour: a Retry-After of 7200 waits 3600
  // seconds. A negative retryAfter counts as none given. failures_ is left alone, so such waits do
  // not lengthen the back-off.
  if (answer.reached && (answer.status == 429 || answer.status == 503) && answer.retryAfter >= 0) {
    WaitThenFlush(std::min(answer.retryAfter, kLongestRetryAfterSeconds));
    return;
  }
  // With failures_ at 3, longest is 8 and the wait is drawn from 4 to 8 seconds; at 6, 64 is cut
  // to 60 and the wait is 30 to 60. The random half keeps many clients from coming back at the
  // same moment after an outage.
  const double longest =
      std::min(kLongestWaitSeconds, kFirstWaitSeconds * std::ldexp(1.0, std::min(failures_, 16)));
  ++failures_;
  WaitThenFlush(std::uniform_real_distribution<double>(longest / 2, longest)(jitter_));
}

void OnlineGames::WaitThenFlush(double seconds) {
  waitingToFlush_ = true;
  flushAt_ =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  CheckWait();
}

// The wait is the wall clock's (a server's Retry-After means seconds, however fast the game runs),
// looked at from the main loop a few times a second of game time; a page that runs no frames waits.
void OnlineGames::CheckWait() {
  const double left = std::chrono::duration<double>(flushAt_ - std::chrono::steady_clock::now()).count();
  if (left <= 0) {
    // Cleared before Flush, which would otherwise return at once.
    waitingToFlush_ = false;
    Flush();
    return;
  }
  // The step is measured in the loop's time and may take longer or shorter on the steady clock, so
  // each look computes what is left anew. The weak pointer makes a callback that outlives the
  // client do nothing.
  loop_.PostAt(loop_.Now() + std::min(left, kWaitCheckSeconds), [this, alive = std::weak_ptr<int>(alive_)] {
    if (!alive.expired()) CheckWait();
  });
}

void OnlineGames::Failed(const ServerAnswer& answer) {
  Failed(answer.failure, answer.kind, answer.sent);
}

void OnlineGames::Failed(const std::string& line, const std::string& kind, std::uint64_t sent) {
  // Updated even when nothing is logged, because Authorized hands it to requests that fail for
  // want of a token.
  lastError_ = line.empty() ? std::string("the games server failed") : line;
  const std::string said = kind.empty() ? std::string("other") : kind;
  if (said == lastLogged_) return;
  lastLogged_ = said;
  // A failure without a request number counts as being as new as the last request sent.
  loggedSent_ = sent ? sent : sent_;
  engine::Debug::LogWarning("Games server: " + lastError_ + "; " + std::to_string(pending_) +
                            " waiting to be sent, the game plays on.");
}

void OnlineGames::Succeeded(const ServerAnswer& answer) {
  // Answers can arrive out of order: one to a request sent before the logged failure says nothing of
  // the server since (a stopping server answers what it holds, then its port closes).
  if (answer.sent != 0 && answer.sent < loggedSent_) return;
  if (!lastLogged_.empty()) engine::Debug::Log("The games server answers again.");
  lastError_.clear();
  lastLogged_.clear();
}

namespace {

// What to log when `answer` is not a page of a board: the failure itself, or a malformed answer to
// `what`; nothing when it is one.
std::optional<ServerAnswer> NotABoard(const ServerAnswer& answer, const Json& body, const std::string& what) {
  // Mind the sense: a value means failure, an empty result means that body holds an "entries"
  // array and may be read as a board.
  if (!answer.ok()) return answer;
  if (body.is_object() && body.contains("entries") && body["entries"].is_array()) return std::nullopt;
  return ServerAnswer{.failure = what + ": the answer is not a board", .kind = "malformed"};
}

}  // namespace

// Answers through done, once. Around the player it falls back to the top of the board when the
// player has no score there, which is why the top load is a lambda that both ways can call.
void OnlineGames::LoadScores(const std::string& board, LeaderboardStart start, int rows,
                             LeaderboardTimeSpan span,
                             std::function<void(const LeaderboardScoreData&)> done) {
  const std::string window = WindowOf(span);
  auto fail = [board, done](const ServerAnswer& answer) {
    done(LeaderboardScoreData(board, false, std::nullopt, {}, -1, PlayerText(answer)));
  };
  // Captures copies, since it may run from an answer that arrives long after LoadScores has
  // returned.
  auto top = [this, board, window, rows, done, fail] {
    const int limit = std::clamp(rows, 1, 100);
    Send("GET", "/v1/leaderboards/" + board + "?window=" + window + "&limit=" + std::to_string(limit), "",
         false, [this, board, window, done, fail](const ServerAnswer& answer) {
           const Json body = ParseJson(answer.bodyText);
           if (auto failure = NotABoard(answer, body, "GET /v1/leaderboards/" + board)) {
             Failed(*failure);
             fail(answer);
             return;
           }
           Succeeded(answer);
           std::vector<LeaderboardScore> page;
           for (const Json& e : body["entries"])
             if (auto entry = EntryOf(board, e)) page.push_back(std::move(*entry));
           const std::int64_t players = PlayersOf(body);
           // The player's own standing, which the top page may not hold.
           Authorized("GET", "/v1/leaderboards/" + board + "/me?window=" + window, "",
                      [this, board, page, players, done](const ServerAnswer& me) {
                        std::optional<LeaderboardScore> mine;
                        const Json m = ParseJson(me.bodyText);
                        // The board is already loaded, so a failure here is no failure of the
                        // load: done still gets the page, with no standing of the player's own.
                        if (me.ok() && m.is_object() && m.contains("rank") && m["rank"].is_number_integer() &&
                            m.contains("score") && m["score"].is_number_integer()) {
                          mine = LeaderboardScore{board,
                                                  PlayerId(),
                                                  m["score"].get<std::int64_t>(),
                                                  std::to_string(m["score"].get<std::int64_t>()),
                                                  m["rank"].get<std::int64_t>(),
                                                  UnixSeconds(m.value("achieved_at", Json())),
                                                  displayName_};
                        }
                        done(LeaderboardScoreData(board, true, mine, page, players));
                      });
         });
  };
  if (start == LeaderboardStart::TopScores) {
    top();
    return;
  }
  // Half the rows asked for: 11 rows give a count of 5, 1 row gives 0, and 200 rows are held to
  // 50.
  const int count = std::clamp(rows / 2, 0, 50);
  Authorized("GET",
             "/v1/leaderboards/" + board + "/around-me?window=" + window + "&count=" + std::to_string(count),
             "", [this, board, done, fail, top](const ServerAnswer& answer) {
               const Json body = ParseJson(answer.bodyText);
               // Must come before NotABoard, which would take the 404 for a failure and have it
               // logged and shown.
               if (answer.reached && answer.status == 404) {
                 top();  // no score of the player's in the window: the top is what there is to show
                 return;
               }
               if (auto failure = NotABoard(answer, body, "GET around-me of " + board)) {
                 Failed(*failure);
                 fail(answer);
                 return;
               }
               Succeeded(answer);
               std::vector<LeaderboardScore> page;
               std::optional<LeaderboardScore> mine;
               const std::int64_t self =
                   body.value("self", Json(-1)).is_number_integer() ? body["self"].get<std::int64_t>() : -1;
               for (std::size_t i = 0; i < body["entries"].size(); ++i) {
                 std::optional<LeaderboardScore> entry = EntryOf(board, body["entries"][i]);
                 if (!entry) continue;
                 // "self" is a position in the server's list, not a player id. It is compared with
                 // the index in that list, so an entry skipped as malformed does not shift it. The
                 // copy is taken before the entry is moved into the page.
                 if (static_cast<std::int64_t>(i) == self) mine = *entry;
                 page.push_back(std::move(*entry));
               }
               done(LeaderboardScoreData(board, true, mine, std::move(page), PlayersOf(body)));
             });
}

void OnlineGames::LoadAchievements(std::function<void(bool, const std::vector<AchievementAnswer>&)> done) {
  Authorized("GET", "/v1/achievements", "", [this, done](const ServerAnswer& answer) {
    const Json body = ParseJson(answer.bodyText);
    if (!answer.ok() || !body.is_object() || !body.contains("achievements") ||
        !body["achievements"].is_array()) {
      Failed(answer.ok()
                 ? ServerAnswer{.failure = "GET /v1/achievements: the answer is not a list of achievements",
                                .kind = "malformed"}
                 : answer);
      done(false, {});
      return;
    }
    Succeeded(answer);
    std::vector<AchievementAnswer> list;
    for (const Json& a : body["achievements"]) {
      // An entry without a usable id is left out; the rest of the list still counts.
      if (!a.is_object() || !a.contains("id") || !a["id"].is_string()) continue;
      AchievementAnswer item;
      item.id = a["id"].get<std::string>();
      item.unlocked = a.value("unlocked", Json(false)).is_boolean() && a["unlocked"].get<bool>();
      item.unlockedAt = UnixSeconds(a.value("unlocked_at", Json()));
      // The server sends a fraction, kept here as a percentage: 0.25 becomes 25.
      if (a.contains("share") && a["share"].is_number()) item.share = 100.0 * a["share"].get<double>();
      list.push_back(std::move(item));
    }
    done(true, list);
  });
}

void OnlineGames::SetDisplayName(const std::string& name,
                                 std::function<void(bool, const std::string&)> done) {
  Authorized("PUT", "/v1/players/me", Dump(Json{{"name", name}}), [this, done](const ServerAnswer& answer) {
    const Json body = ParseJson(answer.bodyText);
    if (answer.ok()) {
      Succeeded(answer);
      // The name in the server's answer is the one kept and stored, as it may differ from what was
      // typed.
      displayName_ = body.is_object() && body.contains("name") && body["name"].is_string()
                         ? body["name"].get<std::string>()
                         : displayName_;
      store_.SaveDisplayName(displayName_);
      done(true, {});
      return;
    }
    // A refused name is the player's to read, through done, and says nothing about the server's
    // health, so only a failure to reach it is logged.
    if (!answer.reached) Failed(answer);
    done(false,
         answer.reached ? PlayerText(answer) : std::string(kUnreachable) + " The name was not changed.");
  });
}

}  // namespace platform
