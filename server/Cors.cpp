/*
 * Checks browser origins and builds the CORS headers for them. CheckOrigin judges the form of an
 * origin, and OriginAllowed compares a request's origin with a list. The header functions check
 * nothing themselves, so OriginAllowed belongs before CorsHeaders.
 */
#include "server/Cors.h"

#include <algorithm>
#include <cctype>

namespace server {
namespace {

constexpr std::size_t kMaxOriginBytes = 256;

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

// Returns an empty string when the origin is well formed, else the reason it is not.
std::string CheckOrigin(std::string_view origin) {
  if (origin == "*") return {};
  if (origin.empty() || origin.size() > kMaxOriginBytes) return "an origin has 1 to 256 characters";
  const std::string lower = Lower(origin);
  std::string_view rest;
  if (lower.rfind("http://", 0) == 0) {
    rest = std::string_view(origin).substr(7);
  } else if (lower.rfind("https://", 0) == 0) {
    rest = std::string_view(origin).substr(8);
  } else {
    return "an origin starts with http:// or https://";
  }
  if (rest.empty()) return "an origin names a host";
  // Brackets and colons let in an IPv6 host with a port, as in "[::1]:8080". A slash is refused,
  // even a single one at the end.
  for (unsigned char c : rest)
    if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']'))
      return "an origin is scheme://host[:port], without a path";
  return {};
}

bool OriginAllowed(const std::vector<std::string>& allowed, std::string_view origin) {
  if (origin.empty() || origin.size() > kMaxOriginBytes) return false;
  const std::string asked = Lower(origin);
  return std::any_of(allowed.begin(), allowed.end(),
                     [&asked](const std::string& one) { return one == "*" || Lower(one) == asked; });
}

// Names the asking origin rather than "*", so the answer differs by origin; Vary tells caches to
// keep those answers apart.
std::vector<std::pair<std::string, std::string>> CorsHeaders(std::string_view origin) {
  return {{"Access-Control-Allow-Origin", std::string(origin)},
          {"Vary", "Origin"},
          {"Access-Control-Expose-Headers", "Retry-After"}};
}

std::vector<std::pair<std::string, std::string>> PreflightHeaders() {
  return {{"Access-Control-Allow-Methods", "GET, POST, PUT"},
          {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
          {"Access-Control-Max-Age", "600"}};
}

}  // namespace server
