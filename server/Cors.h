#pragma once
/// Cross-origin answers, for the browser game when its page comes from another origin than the server.
///
/// Only the origins named with `--allow-origin` (none by default) are answered as allowed: their
/// requests get Access-Control-Allow-Origin (with Vary: Origin, and Retry-After exposed so that the
/// page can honour it), and their preflight (OPTIONS with Access-Control-Request-Method) is answered
/// 204 with the methods and request headers the API takes. A request from any other origin is served
/// as before, with no cross-origin header, so that the browser withholds the answer from that page.
/// The game's requests carry no cookies: credentials are never allowed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

/// Whether `origin` ("http://host:port", compared exactly, case-insensitively in scheme and host) is
/// one of `allowed`; "*" allows every origin.
bool OriginAllowed(const std::vector<std::string>& allowed, std::string_view origin);

/// Why an --allow-origin entry is refused ("" when it is a scheme://host[:port] without a path, or "*").
std::string CheckOrigin(std::string_view origin);

/// The headers of an allowed origin's answer, name and value.
std::vector<std::pair<std::string, std::string>> CorsHeaders(std::string_view origin);
/// The extra headers of an allowed origin's preflight answer.
std::vector<std::pair<std::string, std::string>> PreflightHeaders();

}  // namespace server
