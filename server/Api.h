#pragma once
/// The routes of /v1 and the checks of every request before it reaches the storage: the path and its
/// board or achievement, the query's parameters, the body's fields with their types and ranges. A plain
/// function of the request's text, so that the fuzzer drives it alone.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/DisplayName.h"
#include "server/Storage.h"

namespace server {

enum class Route {
  Health,
  Metrics,
  NewPlayer,
  Token,
  SetName,
  Submit,
  Top,
  Around,
  Me,
  Unlock,
  Achievements,
  Replay,
  Unknown,  ///< no route: answered 404 (or 405)
};
inline constexpr int kRouteCount = static_cast<int>(Route::Unknown) + 1;

/// The route as /metrics and the access log name it: "/v1/leaderboards/{board}/scores".
std::string_view RouteLabel(Route route);

/// An error answer: status, the code of the JSON body and its message.
struct ApiError {
  int status = 400;
  std::string code;
  std::string message;
  std::string allow;  ///< 405: the methods the route takes
};

struct ApiRequest {
  Route route = Route::Unknown;
  bool needsPlayer = false;  ///< the route acts for the player of the access token
  int board = 0;             ///< Catalog.h index
  int achievement = 0;
  Window window = Window::All;
  std::optional<std::int64_t> date;  ///< `date=`: a day number since the epoch
  int limit = 10;
  int count = 5;
  std::optional<Cursor> cursor;
  PlayerId id = 0;                        ///< Token
  std::array<std::uint8_t, 32> secret{};  ///< Token
  CheckedName name;                       ///< SetName
  std::int64_t score = 0;                 ///< Submit
  std::optional<std::string> replay;      ///< Submit: the replay's bytes, when the body had one
  PlayerId entry = 0;                     ///< Replay: the player whose best game is asked for
};

/// The longest base64 text of a replay that a submit takes (replays are about 32 KiB at most).
inline constexpr std::size_t kMaxReplayText = 96 * 1024;

struct Parsed {
  Route route = Route::Unknown;  ///< known as soon as the path is, even when the request is refused
  std::optional<ApiRequest> request;
  ApiError error;  ///< when request is empty
};

/// Standard base64 with its padding; nullopt for any other text.
std::optional<std::string> FromBase64(std::string_view text);
std::string ToBase64(std::string_view bytes);

/// Reads one request: method ("GET"), target ("/v1/leaderboards/rg.leaderboard.easy?limit=5") and body.
Parsed ParseApiRequest(std::string_view method, std::string_view target, std::string_view body);

/// The text of a cursor and back: "score.achieved_us.player".
std::string CursorText(const Cursor& cursor);
std::optional<Cursor> ParseCursor(std::string_view text);

}  // namespace server
