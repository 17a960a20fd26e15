#pragma once
/// The limits of one request and the answers of a request that breaks them, shared by the server and
/// the fuzzer of its request reading.
#include <boost/beast/http.hpp>
#include <optional>
#include <string_view>

#include "server/Api.h"

namespace server {

inline constexpr std::size_t kMaxRequestLine = 4096;  ///< 414 beyond
inline constexpr std::size_t kMaxHeaderBytes = 8192;  ///< 431 beyond (the fields, without the request line)
inline constexpr std::size_t kMaxHeaderFields = 64;   ///< 431 beyond
inline constexpr std::size_t kMaxBodyBytes = 16384;   ///< 413 beyond
/// A score's submit carries its replay in base64: its body may be as long as that and the score.
inline constexpr std::size_t kMaxSubmitBodyBytes = kMaxReplayText + 1024;

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

/// Sets the parser's limits: the request line and the fields together, and the body.
void LimitParser(RequestParser& parser);
/// The body limit of a request to `target`: kMaxSubmitBodyBytes for a score's submit, else kMaxBodyBytes.
std::size_t BodyLimit(std::string_view target);
/// The refusal of a header the parser took but a limit of ours does not (line, fields, their bytes).
std::optional<ApiError> CheckHeader(const RequestParser& parser);
/// The answer to a parser error; `buffered` is what had arrived, to tell a long request line from
/// long fields.
ApiError ParserError(const boost::beast::error_code& ec, std::string_view buffered,
                     std::size_t bodyLimit = kMaxBodyBytes);

}  // namespace server
