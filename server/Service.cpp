/*
 * Answers parsed API requests: it turns each one into a storage call and writes the outcome as
 * JSON. Handle picks the work by route and returns without waiting for a result; the Answer goes
 * to the `done` callback, from inside the storage or verifier callback where one is involved. A
 * submitted score passes through Submit, then through the verifier if there is one, and reaches
 * storage in Enter. Top keeps a copy of first pages, guarded by a mutex for each copy and matched
 * by the storage's version number. Callbacks use the Service's members, so it must outlive every
 * pending call.
 */
#include "server/Service.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "server/Catalog.h"
#include "server/Clock.h"
#include "server/Json.h"

namespace server {

namespace {

// All leaves the switch and shares the final return, so the function returns a name for whatever
// value it is given.
const char* WindowName(Window w) {
  switch (w) {
    case Window::Week:
      return "week";
    case Window::Day:
      return "day";
    case Window::All:
      break;
  }
  return "all";
}

// "all", "2027-W01", "2027-01-03"
std::string PeriodText(Period p) {
  // Keys pack the date as decimal digits. The week key 202701 splits into 2027 and 01; the day key
  // 20270103 gives 2027 by / 10000, 01 by / 100 % 100 and 03 by % 100.
  char text[16];
  if (p.window == Window::Week) {
    std::snprintf(text, sizeof text, "%04d-W%02d", p.key / 100, p.key % 100);
  } else if (p.window == Window::Day) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.key / 10000, p.key / 100 % 100, p.key % 100);
  } else {
    return "all";
  }
  return text;
}

// Maps a failed storage call to an answer; callers handle success first. `why` reaches the client
// for NotFound only. Conflict gets a fixed text about names, and any other status becomes a 503
// with a retry hint that leaves out the storage's own message.
Answer StoreError(StoreStatus status, const std::string& why) {
  switch (status) {
    case StoreStatus::NotFound:
      return ErrorAnswer(404, "not_found", why);
    case StoreStatus::Conflict:
      return ErrorAnswer(409, "name_taken", "another player has that name");
    default:
      break;
  }
  Answer a = ErrorAnswer(503, "unavailable", "the database cannot take this now; try again shortly");
  a.retryAfter = 1;
  return a;
}

// The largest 64-bit value has 20 digits, so the buffer cannot run out and the error code of
// to_chars needs no check. Signed callers cast first and must not pass negatives: -1 would be
// written as 18446744073709551615.
void AppendNumber(std::string& out, std::uint64_t v) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  out.append(digits, end);
}

// Appends one object to the caller's string, which avoids a temporary for each entry of a page.
// The name goes through AppendJsonString for escaping, and the comma between entries is left to
// the caller.
void EntryJson(std::string& out, const Entry& e) {
  out += "{\"rank\":";
  AppendNumber(out, e.rank);
  out += ",\"id\":";
  AppendNumber(out, static_cast<std::uint64_t>(e.player));
  out += ",\"name\":";
  AppendJsonString(out, e.name);
  out += ",\"score\":";
  AppendNumber(out, static_cast<std::uint64_t>(e.score));
  out += ",\"achieved_at\":\"";
  out += IsoTime(e.achievedAt);
  out += "\"}";
}

// The head shared by the leaderboard reads: board, window, period, players.
std::string BoardHead(int board, Period period, std::uint64_t players) {
  // Leaves the object open: the caller adds its own members, each starting with a comma, and the
  // closing brace. `board` indexes kBoards unchecked, so it must already be in range.
  std::string out = "{\"board\":";
  AppendJsonString(out, kBoards[static_cast<std::size_t>(board)]);
  out += ",\"window\":\"" + std::string(WindowName(period.window)) + "\",\"period\":\"" + PeriodText(period) +
         "\",\"players\":" + std::to_string(players);
  return out;
}

Period RequestedPeriod(const ApiRequest& r) {
  // A date is a count of days, turned into the microsecond at which that day starts: day 1 becomes
  // 86,400,000,000. Without a date, the window around the present moment is used.
  const Micros t = r.date ? *r.date * 86'400'000'000LL : Now();
  return PeriodOf(r.window, t);
}

}  // namespace

Answer ErrorAnswer(int status, std::string code, std::string message) {
  Answer a;
  a.status = status;
  a.body = "{\"error\":";
  AppendJsonString(a.body, code);
  a.body += ",\"message\":";
  AppendJsonString(a.body, message);
  a.body += "}";
  // The move has to come last, because the body above is still built from `code`.
  a.error = std::move(code);
  return a;
}

Answer ErrorAnswer(const ApiError& e) {
  Answer a = ErrorAnswer(e.status, e.code, e.message);
  // The other overload knows nothing of `allow`, so it is carried over here.
  a.allow = e.allow;
  return a;
}

// Runs one request; `player` is the caller for the routes that act on one. Callbacks may run after
// this returns, so they capture copies of what they need and never `r` itself.
void Service::Handle(const ApiRequest& r, PlayerId player, std::function<void(Answer)> done) {
  switch (r.route) {
    case Route::NewPlayer: {
      std::array<std::uint8_t, 32> secret{};
      // Without random bytes no account is made: a secret left at zeros would be the same for
      // everyone.
      if (!RandomBytes(secret.data(), secret.size()))
        return done(ErrorAnswer(503, "unavailable", "no random secret could be drawn"));
      // Storage gets just the keyed hash. The secret itself goes into this one answer and cannot
      // be read back from the stored hash later.
      const KeyedHash hash = key_.HashSecret(secret);
      const std::string shown = Hex(secret.data(), secret.size());
      return storage_.CreatePlayer(hash, Now(), [done, shown](Outcome<PlayerId> o) {
        if (!o.ok()) return done(StoreError(o.status, o.message));
        Answer a;
        a.status = 201;
        a.body = "{\"id\":" + std::to_string(o.value) + ",\"secret\":\"" + shown + "\"}";
        done(std::move(a));
      });
    }
    case Route::Token: {
      const KeyedHash given = key_.HashSecret(r.secret);
      const PlayerId id = r.id;
      // Captured by reference below, so key_ must still exist when the storage answers.
      const ServerKey& key = key_;
      return storage_.SecretHash(id, [done, given, id, &key](Outcome<KeyedHash> o) {
        // An unknown id and a wrong secret get the same 401, so the answer does not reveal which
        // players exist. The test must come before StoreError, which would turn NotFound into a
        // 404.
        if (o.status == StoreStatus::NotFound ||
            (o.ok() && !SameBytes(o.value.data(), given.data(), given.size())))
          return done(ErrorAnswer(401, "bad_credentials", "unknown player or wrong secret"));
        if (!o.ok()) return done(StoreError(o.status, o.message));
        // Now() counts microseconds, while tokens expire in whole seconds. The clock is read after
        // the secret has matched, so time spent waiting for storage does not shorten the token's
        // life.
        const std::int64_t expires = Now() / 1'000'000 + kTokenSeconds;
        Answer a;
        a.body = "{\"token\":\"" + key.MakeToken(id, expires) + "\",\"expires_at\":\"" +
                 IsoTime(expires * 1'000'000) + "\",\"expires_in\":" + std::to_string(kTokenSeconds) + "}";
        done(std::move(a));
      });
    }
    case Route::SetName: {
      const std::string name = r.name.name;
      return storage_.SetName(player, r.name.name, r.name.key, [done, player, name](Outcome<Nothing> o) {
        if (!o.ok()) return done(StoreError(o.status, o.message));
        Answer a;
        a.body = "{\"id\":" + std::to_string(player) + ",\"name\":";
        AppendJsonString(a.body, name);
        a.body += "}";
        done(std::move(a));
      });
    }
    case Route::Submit:
      return Submit(r, player, std::move(done));
    case Route::Replay:
      return storage_.Replay(r.board, r.entry, [done](Outcome<std::string> o) {
        if (o.status == StoreStatus::NotFound)
          return done(ErrorAnswer(404, "no_replay", "no replay is kept for this player on this board"));
        if (!o.ok()) return done(StoreError(o.status, o.message));
        Answer a;
        // The replay is sent as raw bytes, not JSON, hence the content type below.
        a.body = std::move(o.value);
        a.contentType = "application/octet-stream";
        done(std::move(a));
      });
    case Route::Top:
      return Top(r, std::move(done));
    case Route::Around: {
      // Worked out once and captured, so the answer names the same period that storage was asked
      // for even if midnight passes in between.
      const Period period = RequestedPeriod(r);
      const int board = r.board;
      return storage_.Around(board, period, player, r.count, [done, board, period](Outcome<Neighbourhood> o) {
        if (o.status == StoreStatus::NotFound)
          return done(ErrorAnswer(404, "no_score", "the player has no score in this window"));
        if (!o.ok()) return done(StoreError(o.status, o.message));
        Answer a;
        a.body = BoardHead(board, period, o.value.players) + ",\"self\":" + std::to_string(o.value.self) +
                 ",\"entries\":[";
        for (std::size_t i = 0; i < o.value.entries.size(); ++i) {
          if (i > 0) a.body += ',';
          EntryJson(a.body, o.value.entries[i]);
        }
        a.body += "]}";
        done(std::move(a));
      });
    }
    case Route::Me: {
      const Period period = RequestedPeriod(r);
      const int board = r.board;
      return storage_.Me(board, period, player, [done, board, period](Outcome<Standing> o) {
        if (o.status == StoreStatus::NotFound)
          return done(ErrorAnswer(404, "no_score", "the player has no score in this window"));
        if (!o.ok()) return done(StoreError(o.status, o.message));
        const Standing& s = o.value;
        // The share of the window's players that the player ranks at or above.
        const double percentile = s.players == 0 ? 0
                                                 : 100.0 * static_cast<double>(s.players - s.rank + 1) /
                                                       static_cast<double>(s.players);
        char pct[32];
        // Cuts to two decimals before printing, so that rounding cannot lift anyone to 100: rank 2
        // of 30000 is 99.9966..., cut to 99.99, where %.4g alone would print 100. Rank 3 of 7
        // gives 71.42.
        std::snprintf(pct, sizeof pct, "%.4g", std::floor(percentile * 100) / 100);
        Answer a;
        a.body = BoardHead(board, period, s.players) + ",\"score\":" + std::to_string(s.score) +
                 ",\"rank\":" + std::to_string(s.rank) + ",\"percentile\":" + pct + ",\"achieved_at\":\"" +
                 IsoTime(s.achievedAt) + "\"}";
        done(std::move(a));
      });
    }
    case Route::Unlock: {
      const int achievement = r.achievement;
      return storage_.Unlock(player, achievement, Now(), [done, achievement](Outcome<UnlockAnswer> o) {
        if (!o.ok()) return done(StoreError(o.status, o.message));
        Answer a;
        a.body = "{\"id\":";
        AppendJsonString(a.body, kAchievements[static_cast<std::size_t>(achievement)]);
        a.body += ",\"unlocked_at\":\"" + IsoTime(o.value.firstUnlockedAt) +
                  "\",\"newly_unlocked\":" + (o.value.newlyUnlocked ? "true" : "false") + "}";
        done(std::move(a));
      });
    }
    case Route::Achievements:
      return storage_.Achievements(player, [done](Outcome<AchievementsAnswer> o) {
        if (!o.ok()) return done(StoreError(o.status, o.message));
        Answer a;
        a.body = "{\"players\":" + std::to_string(o.value.players) + ",\"achievements\":[";
        for (std::size_t i = 0; i < o.value.achievements.size(); ++i) {
          // The position in the list is the achievement's number, so storage must return the
          // states in the order of kAchievements.
          const AchievementState& s = o.value.achievements[i];
          if (i > 0) a.body += ',';
          a.body += "{\"id\":";
          AppendJsonString(a.body, kAchievements[i]);
          a.body += std::string(",\"unlocked\":") + (s.unlockedAt ? "true" : "false") + ",\"unlocked_at\":" +
                    (s.unlockedAt ? "\"" + IsoTime(*s.unlockedAt) + "\"" : std::string("null"));
          char share[32];
          // The share is a fraction from 0 to 1 with six significant digits, 0.333333 for one
          // holder among three players. With no players it is 0, which avoids dividing by zero.
          std::snprintf(share, sizeof share, "%.6g",
                        o.value.players == 0
                            ? 0.0
                            : static_cast<double>(s.holders) / static_cast<double>(o.value.players));
          a.body += ",\"holders\":" + std::to_string(s.holders) + ",\"share\":" + share + "}";
        }
        a.body += "]}";
        done(std::move(a));
      });
    default:
      return done(ErrorAnswer(404, "not_found", "no such route"));
  }
}

// Enters a score that needs no further checks and reports the player's standing in each window.
// The fields the answer needs are copied first, because `s` may be gone when the callback runs.
void Service::Enter(const ScoreSubmit& s, std::function<void(Answer)> done) {
  const int board = s.board;
  const std::int64_t score = s.score;
  const std::int32_t week = s.week, day = s.day;
  storage_.SubmitScore(s, [done, board, score, week, day](Outcome<SubmitAnswer> o) {
    if (!o.ok()) return done(StoreError(o.status, o.message));
    Answer a;
    a.body = "{\"board\":";
    AppendJsonString(a.body, kBoards[static_cast<std::size_t>(board)]);
    a.body += ",\"score\":" + std::to_string(score) + ",\"windows\":{";
    // Must keep the order of the storage's `standings` and `improved` arrays, which the loop reads
    // by the same index. All comes first, and the w > 0 test below relies on that to leave out its
    // period.
    const Period periods[] = {{Window::All, 0}, {Window::Week, week}, {Window::Day, day}};
    for (int w = 0; w < kWindowCount; ++w) {
      const Standing& st = o.value.standings[w];
      if (w > 0) a.body += ',';
      a.body += "\"" + std::string(WindowName(periods[w].window)) + "\":{";
      if (w > 0) a.body += "\"period\":\"" + PeriodText(periods[w]) + "\",";
      a.body += "\"best\":" + std::to_string(st.score) + ",\"rank\":" + std::to_string(st.rank) +
                ",\"players\":" + std::to_string(st.players) +
                ",\"improved\":" + (o.value.improved[w] ? "true" : "false") + "}";
    }
    a.body += "}}";
    done(std::move(a));
  });
}

// The verifier's codes ("score-differs") as the API's ("score_differs").
static std::string ReasonCode(std::string reason) {
  for (char& c : reason)
    if (c == '-') c = '_';
  // An empty reason would give the client an error without a code, so a general one takes its
  // place.
  return reason.empty() ? "replay_rejected" : reason;
}

void Service::Submit(const ApiRequest& r, PlayerId player, std::function<void(Answer)> done) {
  // One clock reading sets the time, week and day together, so they cannot disagree, and a replay
  // judged after midnight still counts for the day it was submitted.
  const Micros now = Now();
  // Shared because the callback outlives this call and `r`, and std::function needs captures that
  // can be copied.
  auto submit = std::make_shared<ScoreSubmit>(
      ScoreSubmit{player, r.board, r.score, now, WeekOf(now), DayOf(now), r.replay.value_or(std::string())});
  // Without a verifier the score is entered as claimed, and a missing replay is simply stored as
  // an empty string.
  if (!verifier_) return Enter(*submit, std::move(done));
  if (!r.replay)
    return done(
        ErrorAnswer(422, "replay_required", "this server enters a score only with the replay of its game"));
  // The replay is played on a verifier's thread; the score is entered from there once it is judged.
  const bool queued = verifier_->Submit(submit->replay, [this, submit, done](VerifyVerdict v) {
    // Not being able to judge is kept apart from a rejection: the client may send the same replay
    // again after a 503, while the 422 answers below are verdicts on the replay itself.
    if (v.kind == VerifyVerdict::Kind::Unavailable) {
      Answer a = ErrorAnswer(503, "unavailable", "the replay cannot be verified now: " + v.message);
      a.retryAfter = 1;
      return done(std::move(a));
    }
    if (v.kind == VerifyVerdict::Kind::Rejected)
      return done(ErrorAnswer(422, ReasonCode(v.reason), v.message));
    // An accepted replay only shows that some game was played. Its level and then its score must
    // also equal what was claimed; a mismatch is refused, not corrected.
    if (v.level != submit->board)
      return done(ErrorAnswer(422, "board_mismatch",
                              "the replay is a game of level " + std::to_string(v.level) + ", not of " +
                                  std::string(kBoards[static_cast<std::size_t>(submit->board)])));
    if (v.score != submit->score)
      return done(ErrorAnswer(422, "score_differs",
                              "played again, the game ends at " + std::to_string(v.score) + ", not " +
                                  std::to_string(submit->score)));
    Enter(*submit, done);
  });
  // The callback took a copy of `done`, so the original can still be called here. This relies on
  // the verifier not running the callback when it returns false; otherwise the request would be
  // answered twice.
  if (!queued) {
    Answer a =
        ErrorAnswer(503, "verify_busy", "every verifier is busy and the queue is full; try again shortly");
    a.retryAfter = 1;
    done(std::move(a));
  }
}

// Answers a page of a leaderboard, from the kept copy when nothing has changed. Each board and
// window has one slot, so a request with another date or limit misses and then competes for the
// same slot.
void Service::Top(const ApiRequest& r, std::function<void(Answer)> done) {
  const Period period = RequestedPeriod(r);
  const int board = r.board;
  // Only a first page is kept: pages after a cursor are as many as the cursors.
  TopCopy* copy =
      r.cursor ? nullptr : &tops_[static_cast<std::size_t>(board)][static_cast<int>(period.window)];
  // Read before the page is: a write after it changes the number, so a page that already holds the
  // write is kept under the older number and never reused.
  const std::uint64_t version = copy ? storage_.Version(board, period) : 0;
  // 0 means that nothing is kept: the request has a cursor, or the storage gives no usable number.
  // In both cases the page is read afresh and not stored.
  if (version != 0) {
    std::shared_ptr<const std::string> body;
    {
      // The lock covers only the comparison and the copy of the pointer. The text is const and
      // shared, so it can be read after unlocking even while another thread replaces the slot.
      std::lock_guard lock(copy->mutex);
      if (copy->version == version && copy->period == period.key && copy->limit == r.limit) body = copy->body;
    }
    if (body) {
      Answer a;
      a.body = *body;
      return done(std::move(a));
    }
  }
  storage_.Top(board, period, r.cursor, r.limit,
               [done, board, period, copy, version, limit = r.limit](Outcome<Page> o) {
                 if (!o.ok()) return done(StoreError(o.status, o.message));
                 Answer a;
                 a.body.reserve(128 + o.value.entries.size() * 112);
                 a.body = BoardHead(board, period, o.value.players) + ",\"entries\":[";
                 for (std::size_t i = 0; i < o.value.entries.size(); ++i) {
                   if (i > 0) a.body += ',';
                   EntryJson(a.body, o.value.entries[i]);
                 }
                 a.body += "],\"next_cursor\":";
                 // The cursor holds the last entry's score, time and player, from which the next
                 // page goes on. The check for an empty page keeps back() from being called on an
                 // empty list.
                 if (o.value.more && !o.value.entries.empty()) {
                   const Entry& last = o.value.entries.back();
                   a.body += "\"" + CursorText({last.score, last.achievedAt, last.player}) + "\"";
                 } else {
                   a.body += "null";
                 }
                 a.body += "}";
                 if (version != 0) {
                   // Copied before locking, so that other readers do not wait for the allocation;
                   // a.body itself is still needed for the answer.
                   auto kept = std::make_shared<const std::string>(a.body);
                   std::lock_guard lock(copy->mutex);
                   // A slow read that finishes late with an older number must not push out a newer
                   // page. Equal numbers do replace, which lets a page with another limit take the
                   // slot.
                   if (version >= copy->version) {
                     copy->version = version;
                     copy->period = period.key;
                     copy->limit = limit;
                     copy->body = std::move(kept);
                   }
                 }
                 // Called after the lock above has been released, so a slow receiver does not hold
                 // up other requests for this board.
                 done(std::move(a));
               });
}

}  // namespace server
