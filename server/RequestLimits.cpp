/*
 * Bounds the size of a request and turns each breach into an API error. The parser's own limits
 * act while it reads, and ParserError translates its failures; CheckHeader then tests a parsed
 * header for what the parser's single header limit does not tell apart, such as the request line
 * and the number of fields.
 */
#include "server/RequestLimits.h"

#include <string>

namespace server {

namespace http = boost::beast::http;

void LimitParser(RequestParser& parser) {
  parser.header_limit(static_cast<std::uint32_t>(kMaxRequestLine + kMaxHeaderBytes));
  parser.body_limit(kMaxBodyBytes);
}

std::size_t BodyLimit(std::string_view target) {
  const std::string_view path = target.substr(0, target.find('?'));
  constexpr std::string_view kHead = "/v1/leaderboards/", kTail = "/scores";
  // The size test refuses an empty board name, and also "/v1/leaderboards/scores", where head and
  // tail would share a slash and the length below would wrap around.
  if (path.size() > kHead.size() + kTail.size() && path.starts_with(kHead) && path.ends_with(kTail) &&
      path.substr(kHead.size(), path.size() - kHead.size() - kTail.size()).find('/') ==
          std::string_view::npos)
    return kMaxSubmitBodyBytes;
  return kMaxBodyBytes;
}

std::optional<ApiError> CheckHeader(const RequestParser& parser) {
  const auto& req = parser.get();
  if (req.target().size() > kMaxRequestLine - 16)
    return ApiError{414, "uri_too_long", "the request line is longer than 4 KiB", {}};
  std::size_t fields = 0, bytes = 0;
  for (const auto& f : req) {
    ++fields;
    // The 4 stands for the colon, the space and the line break of each field.
    bytes += f.name_string().size() + f.value().size() + 4;
  }
  if (fields > kMaxHeaderFields || bytes > kMaxHeaderBytes)
    return ApiError{431, "headers_too_large", "the header is over 8 KiB or 64 fields", {}};
  if (req.version() != 11 && req.version() != 10) return ApiError{505, "bad_request", "HTTP/1.1 only", {}};
  return std::nullopt;
}

ApiError ParserError(const boost::beast::error_code& ec, std::string_view buffered, std::size_t bodyLimit) {
  if (ec == http::error::header_limit) {
    // The parser has one limit for the request line and the fields together, so the position of
    // the first line break tells which of them was too long.
    const std::size_t eol = buffered.find("\r\n");
    if (eol == std::string_view::npos || eol > kMaxRequestLine)
      return {414, "uri_too_long", "the request line is longer than 4 KiB", {}};
    return {431, "headers_too_large", "the header is over 8 KiB or 64 fields", {}};
  }
  if (ec == http::error::body_limit)
    return {
        413, "body_too_large", "the body is larger than " + std::to_string(bodyLimit / 1024) + " KiB", {}};
  return {400, "bad_request", "the request cannot be read: " + ec.message(), {}};
}

}  // namespace server
