// Routing is a match on the path's segments; each route then reads its query and body with the same
// few helpers, so that every refusal has one code and one message shape.
#include "server/Api.h"

#include <charconv>
#include <vector>

#include "server/Catalog.h"
#include "server/Clock.h"
#include "server/Crypto.h"
#include "server/Json.h"

namespace server {

namespace {

// Indexed by the numeric value of Route, so the order must be that of the enum. A label too many
// fails to compile, but one too few leaves an empty label at the end.
constexpr std::array<std::string_view, kRouteCount> kLabels = {
    "/v1/health",
    "/metrics",
    "/v1/players",
    "/v1/tokens",
    "/v1/players/me",
    "/v1/leaderboards/{board}/scores",
    "/v1/leaderboards/{board}",
    "/v1/leaderboards/{board}/around-me",
    "/v1/leaderboards/{board}/me",
    "/v1/achievements/{id}/unlock",
    "/v1/achievements",
    "/v1/leaderboards/{board}/entries/{player}/replay",
    "other",
};

ApiError Error(int status, std::string code, std::string message) {
  return {status, std::move(code), std::move(message), {}};
}

// A shown piece of outside text: printable ASCII only, at most 40 bytes.
std::string Shown(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size() && i < 40; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  if (s.size() > 40) out += "...";
  return out;
}

// Empty pieces are kept: "/v1/health" gives "", "v1" and "health", and an empty text gives one
// empty piece. The pieces are views into s, so s must outlive them.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// A decimal whole number without sign or leading zeros (but "0"), within [min, max].
std::optional<std::int64_t> Whole(std::string_view text, std::int64_t min, std::int64_t max) {
  // INT64_MAX has 19 digits, so a longer text cannot fit. Refusing leading zeros leaves each
  // number a single spelling.
  if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  std::int64_t v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  if (v < min || v > max) return std::nullopt;
  return v;
}

// The pairs are views into the request's target and last only as long as it does.
struct Query {
  std::vector<std::pair<std::string_view, std::string_view>> params;
};

// key=value pairs joined by '&'; every key once. Values are used as they stand (none of ours needs
// percent-decoding), so a '%' or '+' makes a value that no parameter takes.
std::optional<ApiError> ReadQuery(std::string_view text, std::initializer_list<std::string_view> known,
                                  Query& q) {
  if (text.empty()) return std::nullopt;
  for (auto pair : Split(text, '&')) {
    // Without a '=' the whole piece is the key and its value is empty. A stray '&' as in
    // "window=day&" leaves an empty piece, whose empty key is refused as unknown.
    const std::size_t eq = pair.find('=');
    const std::string_view key = pair.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    bool isKnown = false;
    for (auto k : known) isKnown = isKnown || k == key;
    if (!isKnown) return Error(400, "bad_request", "unknown query parameter '" + Shown(key) + "'");
    for (const auto& [k, v] : q.params)
      if (k == key) return Error(400, "bad_request", "query parameter '" + Shown(key) + "' given twice");
    q.params.emplace_back(key, value);
  }
  return std::nullopt;
}

std::optional<std::string_view> Param(const Query& q, std::string_view key) {
  for (const auto& [k, v] : q.params)
    if (k == key) return v;
  return std::nullopt;
}

// window, date: shared by the leaderboard reads.
std::optional<ApiError> ReadWindow(const Query& q, ApiRequest& r) {
  // The window is settled before the date is looked at, whatever their order in the query, because
  // the date check depends on it. A date alone is refused, since r.window then still has its
  // default All.
  if (auto w = Param(q, "window")) {
    if (*w == "all")
      r.window = Window::All;
    else if (*w == "week")
      r.window = Window::Week;
    else if (*w == "day")
      r.window = Window::Day;
    else
      return Error(400, "bad_request", "window must be all, week or day, not '" + Shown(*w) + "'");
  }
  if (auto d = Param(q, "date")) {
    if (r.window == Window::All) return Error(400, "bad_request", "date goes with window=week or window=day");
    r.date = ParseDate(*d);
    if (!r.date)
      return Error(400, "bad_request", "date must be a date as YYYY-MM-DD, not '" + Shown(*d) + "'");
  }
  return std::nullopt;
}

// The wording completes the "must be ..., not ..." message of ReadBody.
const char* KindName(JsonValue::Kind k) {
  switch (k) {
    case JsonValue::Kind::String:
      return "a string";
    case JsonValue::Kind::Whole:
      return "a whole number";
    case JsonValue::Kind::Number:
      return "a number with a fraction or exponent";
    case JsonValue::Kind::Bool:
      return "true or false";
    case JsonValue::Kind::Null:
      return "null";
    case JsonValue::Kind::Object:
      return "an object";
    case JsonValue::Kind::Array:
      return "an array";
  }
  return "a value";
}

// The body's fields, each of the given names and kinds, all required; unknown fields are refused.
struct FieldRule {
  std::string_view name;
  JsonValue::Kind kind;
  bool optional = false;  ///< a missing one is left Null
};
// Each value lands at the index of its rule, not at its place in the body: for the rules id,
// secret the id is values[0] even when the body names the secret first. Callers therefore read by
// rule position, and reordering a rule list means renumbering its reads. After an error the values
// may be only partly filled.
std::optional<ApiError> ReadBody(std::string_view body, std::initializer_list<FieldRule> rules,
                                 std::vector<JsonValue>& values, bool emptyIsObject = false) {
  std::string why;
  auto fields = ParseJsonObject(body, why, emptyIsObject);
  // Text that does not parse is a 400; an object that parses but has the wrong fields is a 422.
  if (!fields) return Error(400, "bad_json", "the body is not a JSON object: " + why);
  values.assign(rules.size(), {});
  std::vector<bool> seen(rules.size(), false);
  for (auto& f : *fields) {
    std::size_t i = 0;
    // Counts i along with the rules, so i equal to rules.size() afterwards means that no rule has
    // this name.
    for (const auto& s : rules) {
      if (s.name == f.key) break;
      ++i;
    }
    if (i == rules.size()) return Error(422, "invalid_field", "unknown field '" + Shown(f.key) + "'");
    const FieldRule& rule = *(rules.begin() + static_cast<std::ptrdiff_t>(i));
    if (f.value.kind != rule.kind)
      return Error(422, "invalid_field",
                   "'" + std::string(rule.name) + "' must be " + KindName(rule.kind) + ", not " +
                       KindName(f.value.kind));
    values[i] = std::move(f.value);
    seen[i] = true;
  }
  std::size_t i = 0;
  // The i++ stands to the left of the && so that it advances for every rule, seen or not; on the
  // right it would fall out of step with the rules.
  for (const auto& s : rules)
    if (!seen[i++] && !s.optional)
      return Error(422, "invalid_field", "the field '" + std::string(s.name) + "' is missing");
  return std::nullopt;
}

}  // namespace

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each letter pushes six bits into acc, and a byte is taken off as soon as eight are waiting; bits
// counts those not yet written. For "TWE=", T (19) and W (22) make 1238 with 12 bits, which yields
// 1238 >> 4 = 77, 'M', and leaves 4. E (4) brings it to 10 bits and yields 97, 'a'. The last 2
// bits are dropped, so the result is "Ma".
std::optional<std::string> FromBase64(std::string_view text) {
  // An empty text passes and decodes to an empty string, so a caller that needs bytes has to test
  // for that itself, as the Submit route does.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t acc = 0;
  int bits = 0;
  std::size_t pad = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      // Padding only closes the last group, at most two of it.
      if (i + 2 < text.size() || ++pad > 2) return std::nullopt;
      continue;
    }
    // A letter after padding, as in "TQ=A", is refused.
    if (pad > 0) return std::nullopt;
    int v = -1;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    if (c >= '0' && c <= '9') v = c - '0' + 52;
    if (c == '+') v = 62;
    if (c == '/') v = 63;
    if (v < 0) return std::nullopt;
    // Bits already written are shifted out at the top of the unsigned acc. That is harmless, as at
    // most 12 low bits are still waiting at this point.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

// Works in groups of three bytes to four letters; the rest of one or two bytes is padded, so the
// length is always a multiple of four, as FromBase64 requires.
std::string ToBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The cast through unsigned char keeps a byte of 0x80 or more from being sign-extended over
    // the other bytes of the group.
    const std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                            static_cast<unsigned char>(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out += kBase64[(v >> k) & 63];
  }
  // One byte left over gives two letters and "==", two give three letters and "=". The missing low
  // bits are zero.
  if (i < bytes.size()) {
    std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string_view RouteLabel(Route route) {
  return kLabels[static_cast<std::size_t>(route)];
}

std::string CursorText(const Cursor& c) {
  return std::to_string(c.score) + "." + std::to_string(c.achievedAt) + "." + std::to_string(c.player);
}

// Takes the three parts in the order CursorText writes them: "500.1700000000000000.7" is score
// 500, reached at 1700000000000000 microseconds, by player 7. The text comes back from the client,
// so each part is held to its range again; player ids start at 1.
std::optional<Cursor> ParseCursor(std::string_view text) {
  const auto parts = Split(text, '.');
  if (parts.size() != 3) return std::nullopt;
  const auto score = Whole(parts[0], 0, kMaxScore);
  const auto at = Whole(parts[1], 0, INT64_MAX);
  const auto player = Whole(parts[2], 1, INT64_MAX);
  if (!score || !at || !player) return std::nullopt;
  return Cursor{*score, *at, *player};
}

// Checks go from the outside in: path (404), method (405), the names inside the path (404), query
// (400), then body. The first refusal is the answer, and later checks are skipped once err is set.
// A request is handed out only when all of them pass, so its presence tells success from error.
Parsed ParseApiRequest(std::string_view method, std::string_view target, std::string_view body) {
  Parsed out;
  const std::size_t q = target.find('?');
  const std::string_view path = target.substr(0, q);
  const std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
  const auto seg = Split(path, '/');  // "", "v1", ...
  ApiRequest r;
  std::string_view allow;
  // The leading slash makes seg[0] empty, hence the one extra piece and the start at 1. "*" takes
  // any segment, even an empty one, and leaves it to the lookups below to judge. A trailing slash
  // adds a piece, so "/v1/health/" does not match.
  auto is = [&](std::initializer_list<std::string_view> parts) {
    if (seg.size() != parts.size() + 1 || !seg[0].empty()) return false;
    std::size_t i = 1;
    for (auto p : parts) {
      if (p != "*" && seg[i] != p) return false;
      ++i;
    }
    return true;
  };
  // No two patterns fit the same path, as they differ in length or in a fixed segment, so the
  // order of the branches does not matter. Each branch also sets the single method its route
  // takes.
  if (is({"v1", "health"})) {
    r.route = Route::Health, allow = "GET";
  } else if (is({"metrics"})) {
    r.route = Route::Metrics, allow = "GET";
  } else if (is({"v1", "players"})) {
    r.route = Route::NewPlayer, allow = "POST";
  } else if (is({"v1", "tokens"})) {
    r.route = Route::Token, allow = "POST";
  } else if (is({"v1", "players", "me"})) {
    r.route = Route::SetName, allow = "PUT";
  } else if (is({"v1", "leaderboards", "*", "scores"})) {
    r.route = Route::Submit, allow = "POST";
  } else if (is({"v1", "leaderboards", "*"})) {
    r.route = Route::Top, allow = "GET";
  } else if (is({"v1", "leaderboards", "*", "around-me"})) {
    r.route = Route::Around, allow = "GET";
  } else if (is({"v1", "leaderboards", "*", "me"})) {
    r.route = Route::Me, allow = "GET";
  } else if (is({"v1", "achievements", "*", "unlock"})) {
    r.route = Route::Unlock, allow = "POST";
  } else if (is({"v1", "achievements"})) {
    r.route = Route::Achievements, allow = "GET";
  } else if (is({"v1", "leaderboards", "*", "entries", "*", "replay"})) {
    r.route = Route::Replay, allow = "GET";
  }
  // Set before any refusal, so that a refused request still carries its route's label.
  out.route = r.route;
  if (r.route == Route::Unknown) {
    out.error = Error(404, "not_found", "no such route: " + Shown(path));
    return out;
  }
  if (method != allow) {
    out.error =
        Error(405, "method_not_allowed", std::string(allow) + " only on " + std::string(RouteLabel(r.route)));
    out.error.allow = std::string(allow);
    return out;
  }
  // The board is seg[3], after "", "v1" and "leaderboards". A new route with a board must be added
  // to this condition, or r.board would silently stay 0, the first board.
  if (r.route == Route::Submit || r.route == Route::Top || r.route == Route::Around || r.route == Route::Me ||
      r.route == Route::Replay) {
    const auto board = IndexOf(kBoards, seg[3]);
    if (!board) {
      out.error = Error(404, "not_found", "no such board: " + Shown(seg[3]));
      return out;
    }
    r.board = *board;
  }
  if (r.route == Route::Replay) {
    // Pieces count from the empty one before the first slash, which puts the player after
    // "entries" at index 5.
    const auto entry = Whole(seg[5], 1, INT64_MAX);
    if (!entry) {
      out.error = Error(404, "not_found", "no such player: " + Shown(seg[5]));
      return out;
    }
    r.entry = *entry;
  }
  if (r.route == Route::Unlock) {
    const auto a = IndexOf(kAchievements, seg[3]);
    if (!a) {
      out.error = Error(404, "not_found", "no such achievement: " + Shown(seg[3]));
      return out;
    }
    r.achievement = *a;
  }
  // Only marks the need for a player; no token is looked at here. Top and Replay are not in the
  // list, so they can be asked for without one.
  r.needsPlayer = r.route == Route::SetName || r.route == Route::Submit || r.route == Route::Around ||
                  r.route == Route::Me || r.route == Route::Unlock || r.route == Route::Achievements;

  Query params;
  std::optional<ApiError> err;
  // Each leaderboard read names the parameters it knows. Other routes refuse a query, though a
  // bare '?' with nothing behind it passes, because the query text is then empty.
  switch (r.route) {
    case Route::Top:
      err = ReadQuery(query, {"window", "date", "limit", "cursor"}, params);
      break;
    case Route::Around:
      err = ReadQuery(query, {"window", "date", "count"}, params);
      break;
    case Route::Me:
      err = ReadQuery(query, {"window", "date"}, params);
      break;
    default:
      if (!query.empty())
        err = Error(400, "bad_request", std::string(RouteLabel(r.route)) + " takes no query");
  }
  if (!err && (r.route == Route::Top || r.route == Route::Around || r.route == Route::Me))
    err = ReadWindow(params, r);
  if (!err && r.route == Route::Top) {
    if (auto l = Param(params, "limit")) {
      const auto v = Whole(*l, 1, 100);
      if (!v)
        err = Error(400, "bad_request", "limit must be a whole number from 1 to 100");
      else
        r.limit = static_cast<int>(*v);
    }
    // The !err keeps a refused limit as the answer instead of replacing it with the cursor's
    // error.
    if (auto c = Param(params, "cursor"); !err && c) {
      r.cursor = ParseCursor(*c);
      if (!r.cursor) err = Error(400, "bad_request", "cursor is not one this server gave");
    }
  }
  if (!err && r.route == Route::Around) {
    if (auto c = Param(params, "count")) {
      // Unlike limit, count may be 0.
      const auto v = Whole(*c, 0, 50);
      if (!v)
        err = Error(400, "bad_request", "count must be a whole number from 0 to 50");
      else
        r.count = static_cast<int>(*v);
    }
  }

  std::vector<JsonValue> v;
  if (!err) {
    switch (r.route) {
      case Route::NewPlayer:
      case Route::Unlock:
        // With no rules every field is unknown, so {} passes and {"a":1} gets a 422. The final
        // true is emptyIsObject, which no other route passes.
        err = ReadBody(body, {}, v, true);
        break;
      case Route::Token:
        err = ReadBody(body, {{"id", JsonValue::Kind::Whole}, {"secret", JsonValue::Kind::String}}, v);
        if (!err) {
          // wholeTooBig is asked first, so that whole is not relied on for a number outside its
          // range.
          if (v[0].wholeTooBig || v[0].whole < 1) {
            err = Error(422, "invalid_field", "'id' must be a player id, a whole number from 1");
          } else if (auto s = ParseHex32(v[1].text); !s) {
            err = Error(422, "invalid_field", "'secret' must be 64 hexadecimal digits");
          } else {
            r.id = v[0].whole;
            r.secret = *s;
          }
        }
        break;
      case Route::SetName:
        err = ReadBody(body, {{"name", JsonValue::Kind::String}}, v);
        if (!err) {
          std::string why;
          if (auto name = CheckName(v[0].text, why))
            r.name = std::move(*name);
          else
            err = Error(422, "invalid_name", why);
        }
        break;
      case Route::Submit:
        // The indexes follow the rule list: v[0] is the score and v[1] the replay. The replay is
        // optional, so its kind is tested before its text is read, and r.replay stays empty when
        // the body had none.
        err =
            ReadBody(body, {{"score", JsonValue::Kind::Whole}, {"replay", JsonValue::Kind::String, true}}, v);
        if (!err) {
          // The message spells out the value of kMaxScore, so the two must change together.
          if (v[0].wholeTooBig || v[0].whole < 0 || v[0].whole > kMaxScore)
            err = Error(422, "invalid_field", "'score' must be a whole number from 0 to 1000000000");
          else
            r.score = v[0].whole;
        }
        if (!err && v[1].kind == JsonValue::Kind::String) {
          // The length is tested before decoding, so an oversized text costs no decoding. The
          // limit of 98304 letters allows at most 73728 bytes.
          if (v[1].text.size() > kMaxReplayText) {
            err = Error(413, "body_too_large", "'replay' is longer than 96 KiB of base64");
          } else {
            r.replay = FromBase64(v[1].text);
            if (!r.replay || r.replay->empty())
              err = Error(422, "invalid_field", "'replay' must be the replay's bytes in base64");
          }
        }
        break;
      default:
        // The routes that end here are the GET ones, and a body on any of them is refused.
        if (!body.empty())
          err = Error(400, "bad_request", std::string(RouteLabel(r.route)) + " takes no body");
    }
  }
  if (err) {
    out.error = std::move(*err);
    return out;
  }
  out.request = std::move(r);
  return out;
}

}  // namespace server
