// The games server's request reading on any bytes: the HTTP parser with the server's limits, then the
// route, query and body checks, the strict JSON reader, the display-name check and the token check.
// Nothing crashes, and what is accepted keeps its promises: a refusal has a status and a code, an
// accepted score is within its range, an accepted name is NFC, 1 to 24 characters and checks again to
// itself, and no token this key did not sign passes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "server/Api.h"
#include "server/Catalog.h"
#include "server/Crypto.h"
#include "server/DisplayName.h"
#include "server/Json.h"
#include "server/RequestLimits.h"

namespace {

void CheckParsed(const server::Parsed& parsed) {
  if (!parsed.request) {
    RG_FUZZ_CHECK(parsed.error.status >= 400 && parsed.error.status < 600, "a refusal has an error status");
    RG_FUZZ_CHECK(!parsed.error.code.empty() && !parsed.error.message.empty(),
                  "a refusal has a code and a message");
    return;
  }
  const server::ApiRequest& r = *parsed.request;
  RG_FUZZ_CHECK(r.score >= 0 && r.score <= server::kMaxScore, "an accepted score is in range");
  RG_FUZZ_CHECK(r.limit >= 1 && r.limit <= 100 && r.count >= 0 && r.count <= 50, "limits in range");
  RG_FUZZ_CHECK(r.board >= 0 && r.board < static_cast<int>(server::kBoards.size()), "a known board");
  if (r.route == server::Route::SetName) {
    std::string why;
    const auto again = server::CheckName(r.name.name, why);
    RG_FUZZ_CHECK(again && again->name == r.name.name && again->key == r.name.key,
                  "a checked name checks again");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The bytes as a request on the wire.
  server::RequestParser parser;
  server::LimitParser(parser);
  parser.eager(true);
  boost::beast::error_code ec;
  std::size_t used = 0;
  while (used < size && !ec && !parser.is_done()) {
    const std::size_t n = parser.put(boost::asio::buffer(data + used, size - used), ec);
    if (n == 0) break;
    used += n;
  }
  if (ec && ec != boost::beast::http::error::need_more) {
    const server::ApiError e = server::ParserError(ec, text);
    RG_FUZZ_CHECK(e.status >= 400, "a parser error is refused");
  } else if (parser.is_header_done() && !server::CheckHeader(parser)) {
    if (parser.is_done()) {
      const auto& req = parser.get();
      CheckParsed(server::ParseApiRequest(req.method_string(), req.target(), req.body()));
    }
  }

  // The bytes as the parts of a request: a method, a target and a body split at the first newlines.
  const std::size_t a = text.find('\n');
  const std::size_t b = a == std::string_view::npos ? a : text.find('\n', a + 1);
  if (b != std::string_view::npos) {
    CheckParsed(
        server::ParseApiRequest(text.substr(0, a), text.substr(a + 1, b - a - 1), text.substr(b + 1)));
    CheckParsed(server::ParseApiRequest("PUT", "/v1/players/me", text.substr(b + 1)));
  }
  CheckParsed(server::ParseApiRequest("POST", "/v1/leaderboards/rg.leaderboard.easy/scores", text));

  std::string why;
  if (auto fields = server::ParseJsonObject(text, why)) {
    for (const auto& f : *fields)
      RG_FUZZ_CHECK(f.value.kind != server::JsonValue::Kind::Null || f.value.text.empty(),
                    "null holds no text");
  } else {
    RG_FUZZ_CHECK(!why.empty(), "a refused body says why");
  }
  if (auto name = server::CheckName(text, why))
    RG_FUZZ_CHECK(!name->name.empty() && name->name.size() <= 24 * 4, "a name of 1 to 24 characters");

  static const server::ServerKey key(std::array<std::uint8_t, 32>{1, 2, 3});
  RG_FUZZ_CHECK(!key.CheckToken(text, 0), "no token but one this key signed passes");
  return 0;
}
